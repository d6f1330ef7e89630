"""The Devices view of the real application against simulated locators of
every model on two networks (the `devices` scenario of app_test.py).

Each simulated locator has an address of its own (--bind) in the locator
namespaces and a scripted info reply; the page script (app_devices_page.mjs,
run by app_page.mjs) opens Devices with real clicks, reads the list's cells,
leaves the view and comes back, and presses Refresh. The checks here compare
the cells with what each reply must show and the locators' own logs with the
discovery broadcasts' timing.
"""

import json

from harness import Sim, start_all

INFO = "AT+BLEDEVICE_INFO=?"
TABLE = "01:02:1a:50:51:19:1b:4f"
MARKUP = "<img src=x onerror=window.__owned=1>"


def fields(model, mac, dhcp="1", top="26", hb=("0.0.0.0", "0", "0"), mask="13", version="2.1.0", gateway="10.77.0.254"):
    return [model, "{ip}", mac, "1", version, dhcp, top, hb[0], hb[1], hb[2], "{mask}", gateway, TABLE, mask, "0"]


# (namespace key, own address, MAC, reply fields, the nine middle cells shown)
LOCATORS = [
    ("loc1", "10.77.1.2", "a1:b2:c3:d4:e5:21",
     fields("LX210-M2", "a1:b2:c3:d4:e5:21", dhcp="0", hb=("10.77.1.77", "9000", "5")),
     ["LX210-M2", "2.1.0", "2401,2426,2480", "10.77.1.2", "YES", "255.255.255.0", "10.77.0.254", "10.77.1.77:9000", "5"]),
    ("loc1", "10.77.1.3", "a1:b2:c3:d4:e5:23",
     fields("LX430-TOP-M2", "a1:b2:c3:d4:e5:23", top="26"),
     ["LX430-TOP-M2", "2.1.0", "2426", "10.77.1.3", "NO", "255.255.255.0", "10.77.0.254", "", ""]),
    ("loc1", "10.77.1.4", "a1:b2:c3:d4:e5:24",
     fields("LX430-TOP-M2", "a1:b2:c3:d4:e5:24", dhcp="2", top="5", hb=("", "9000", "5")),
     ["LX430-TOP-M2", "2.1.0", "5", "10.77.1.4", "NO", "255.255.255.0", "10.77.0.254", "", ""]),
    ("loc1", "10.77.1.5", "a1:b2:c3:d4:e5:25",
     fields(MARKUP, "a1:b2:c3:d4:e5:25", version="<b>1</b>&amp;"),
     [MARKUP, "<b>1</b>&amp;", "0", "10.77.1.5", "NO", "255.255.255.0", "10.77.0.254", "", ""]),
    ("loc2", "10.77.2.2", "a1:b2:c3:d4:e5:22",
     fields("LX320-M2", "a1:b2:c3:d4:e5:22", mask="0", dhcp="0"),
     ["LX320-M2", "2.1.0", "0", "10.77.2.2", "YES", "255.255.255.0", "10.77.0.254", "", ""]),
    ("loc2", "10.77.2.3", "a1:b2:c3:d4:e5:26",
     ["LX320-K", "{ip}", "a1:b2:c3:d4:e5:26", "1", "0.9"],  # too few fields
     ["LX320-K", "0.9", "0", "10.77.2.3", "NO", "", "", "", ""]),
    ("loc2", "10.77.2.4", "a1:b2:c3:d4:e5:27",
     fields("LX320-V", "a1:b2:c3:d4:e5:27", hb=("10.77.2.80", "7000", "30")) + ["extra", "more"],
     ["LX320-V", "2.1.0", "0", "10.77.2.4", "NO", "255.255.255.0", "10.77.0.254", "10.77.2.80:7000", "30"]),
    ("loc2", "10.77.2.5", "a1:b2:c3:d4:e5:28",
     fields("LX210-M2", "a1:b2:c3:d4:e5:28", mask="0"),
     ["LX210-M2", "2.1.0", "", "10.77.2.5", "NO", "255.255.255.0", "10.77.0.254", "", ""]),
    ("loc2", "10.77.2.6", "",  # a reply without a MAC makes a row with an empty one
     fields("LX210-M2", "", mask="255"),
     ["LX210-M2", "2.1.0", "2401,2402,2425,2426,2427,2479,2480,2481", "10.77.2.6", "NO", "255.255.255.0",
      "10.77.0.254", "", ""]),
]


def start_locators(topology):
    sims = {}
    for key, ip, mac, reply, _shown in LOCATORS:
        ns = getattr(topology, key)
        if ip not in ("10.77.1.2", "10.77.2.2"):
            topology.net.address(ns, getattr(topology, key + "_if"), ip + "/24")
        sims[ip] = Sim(topology, ns, "dev-" + ip.replace(".", "-"), "--bind", ip, "--mac", mac or "00:00:00:00:00:00",
                       "--fields", json.dumps(reply), wait=False)
    start_all(sims.values())  # side by side: each one's start is waited for by its ready line
    return sims


def page_config():
    return {"scenario": "devices", "macs": [mac for _k, _ip, mac, _f, _s in LOCATORS]}


def clusters(times, gap=1.0):
    """Start times of the bursts in a sorted list of times (the app sends one
    datagram per local address of a network: one poll is a short burst)."""
    starts = []
    for t in sorted(times):
        if not starts or t - last > gap:
            starts.append(t)
        last = t
    return starts


def check_rows(check, rows, what):
    by_mac = {}
    for row in rows:
        by_mac.setdefault(row["left"][0], []).append(row)
    for _key, ip, mac, _reply, shown in LOCATORS:
        found = by_mac.get(mac, [])
        if not check.equal(len(found), 1, "%s: one row for %r (%s)" % (what, mac, ip)):
            continue
        row = found[0]
        check.equal(row["middle"], shown, "%s: the cells of %s" % (what, ip))
        check.equal(row["right"][0], "", "%s: empty Status of %s" % (what, ip))
        check.expect(len(row["right"][1]) == 19 and row["right"][1][4] == "-", "%s: Datetime of %s" % (what, ip),
                     row["right"][1])
    check.equal(len(rows), len(LOCATORS), "%s: no other rows" % what)


def check_devices(check, report, sims):
    steps = report.get("steps", {})
    shown = steps.get("shown")
    if not check.expect(shown is not None, "the Devices view was shown", json.dumps(steps)[:400]):
        return
    check.section("Devices lists every simulated locator of both networks with its fields")
    check.equal(shown["classes"], ["device-management-table", "project", "qz-table"], "the list's classes while shown")
    check_rows(check, shown["rows"], "first discovery")
    check.equal(shown["owned"], False, "no markup from a reply ran")
    check.equal(shown["markup"], 0, "no element made from a reply's text")
    check.equal(steps.get("hidden", {}).get("hasZ0"), True, "another item hides the list")
    selected = steps.get("selected", {})
    check.equal(selected.get("selected"), [selected.get("id")], "a locator selected before Devices")
    check.equal(steps.get("hidden", {}).get("selected"), [], "back on the drawing, nothing stays selected")
    check.equal(steps.get("hidden", {}).get("floorEditor"), True, "back on the drawing, the floor editor shows")

    check.section("broadcasts at 0, 5 and 10 s while shown, none while hidden, again when shown")
    t_shown, t_hidden = shown["at"] / 1000, steps["hidden"]["at"] / 1000
    t_back, t_refresh = steps["back"]["at"] / 1000, steps["refresh"]["at"] / 1000
    for ip, sim in sims.items():
        heard = [r["t"] for r in sim.records("rx") if r["text"] == INFO and r["to"] != ip]
        polls = clusters(heard)
        while_shown = [t - t_shown for t in polls if t_shown - 0.5 <= t < t_hidden]
        check.expect(len(while_shown) == 3 and while_shown[0] < 3.0
                     and all(4.5 <= b - a <= 7.5 for a, b in zip(while_shown, while_shown[1:])),
                     "%s heard the polls at about 0, 5 and 10 s" % ip, str(["%.2f" % t for t in while_shown]))
        check.equal([t for t in polls if t_hidden + 0.5 < t < t_back], [], "%s heard nothing while hidden" % ip)
        again = [t - t_back for t in polls if t_back <= t < t_refresh]
        check.expect(len(again) >= 1 and again[0] < 3.0, "%s heard a poll at once when Devices came back" % ip,
                     str(again))
        after = [t - t_refresh for t in polls if t >= t_refresh]
        check.expect(len(after) >= 1 and after[0] < 3.0, "%s heard a poll at once after Refresh" % ip, str(after))
        senders = {r["from"] for r in sim.records("rx") if r["text"] == INFO}
        check.expect(len(senders) >= 1 and all(s.startswith("10.77.") for s in senders),
                     "%s heard the app from the test networks" % ip, str(senders))

    check.section("Refresh empties the list and fills it again")
    check.equal(steps["refresh"]["rowsRightAfter"], 0, "no row right after Refresh")
    check_rows(check, steps["refresh"]["rows"], "after Refresh")
