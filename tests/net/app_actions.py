"""The locator menu and the tag menu of the real application against
simulated locators (the `actions` scenario of app_test.py).

Three locators on the first network (the third hears discovery but answers
no command) and one on the second, with three tags behind it that
acknowledge a height with success, never, and failure. The page script
(app_actions_page.mjs) restarts, sets channels, network, heartbeat, updates
the firmware of two locators from a file the test dialog answers with,
factory-resets one, then lists the tags and sends them a height (with a
Configure queued behind it and cancelled). The checks compare each row's
Status with the locators' logs of what they received, and the measured boxes
of the channel dialog, Configure's value buttons and the title bar in Tags
mode with what the installer must be able to see.
"""

import hashlib
import json
import os
import random

from harness import Sim, start_all

A, B, C, D = "a1:b2:c3:d4:e5:31", "a1:b2:c3:d4:e5:32", "a1:b2:c3:d4:e5:33", "a1:b2:c3:d4:e5:34"
E = "a1:b2:c3:d4:e5:35"  # a second locator hearing the first tag: its acknowledgements come twice
# Replies late within the 1000 ms wait (which counts) and well past it, from
# another port, or to another command (none of which count). The delays keep
# clear of the limit so that a loaded machine does not move them across it.
REPLIES = {
    "a1:b2:c3:d4:e5:41": ("10.77.1.11", ["--fault", "late", "--late-ms", "500"], "Restarting"),
    "a1:b2:c3:d4:e5:42": ("10.77.1.12", ["--fault", "late", "--late-ms", "1600"], "Restart timeout"),
    "a1:b2:c3:d4:e5:43": ("10.77.1.13", ["--fault", "wrong_sender"], "Restart timeout"),
    "a1:b2:c3:d4:e5:44": ("10.77.1.14", ["--fault", "other_command"], "Restart timeout"),
    # Answers its first info request from .15 and every later one from .16:
    # the restart must reach it at .16.
    "a1:b2:c3:d4:e5:45": ("10.77.1.15", ["--move-to", "10.77.1.16"], "Restarting"),
}
TAGS = [
    {"mac": "c1:00:00:00:00:01", "channel": 2402, "ack": "success"},
    {"mac": "c1:00:00:00:00:02", "channel": 2402, "ack": "never"},
    {"mac": "c1:00:00:00:00:03", "channel": 2402, "ack": "failure"},
    {"mac": "c1:00:00:00:00:04", "channel": 2402, "ack": "success", "miss": [1]},
    {"mac": "c1:00:00:00:00:05", "channel": 2402, "ack": "second"},
    {"mac": "c1:00:00:00:00:06", "channel": 2402, "ack": "wrong_id"},
]
OUTCOMES = ["Success", "Timeout", "Failed", "Success", "Success", "Timeout"]
# 450 bytes of custom data to the first tag and to the one that never hears chunk 1.
CUSTOM = bytes(range(256)) + bytes(range(194))
CUSTOM_TAGS = ["c1:00:00:00:00:01", "c1:00:00:00:00:04"]
CUSTOM_OUTCOMES = ["Success", "Timeout"]
# A Configure of the tag that never acknowledges the height, ordered while the
# height runs and cancelled while it waits: channel 2480 (80), rate 10 (74),
# power 3 (1), a payload that must never go out.
QUEUED_TAG = TAGS[5]["mac"]
QUEUED_PART = "50004a01"
CHANNELS = ["2401", "2402", "2425", "2426", "2427", "2479", "2480", "2481"]


def start_locators(topology):
    net = topology.net
    for ip in ["10.77.1.3", "10.77.1.4", "10.77.1.16"] + [ip for ip, _f, _s in REPLIES.values()]:
        net.address(topology.loc1, topology.loc1_if, ip + "/24")
    net.address(topology.loc2, topology.loc2_if, "10.77.2.3/24")
    sims = {
        A: Sim(topology, topology.loc1, "act-a", "--bind", "10.77.1.2", "--mac", A, "--restart-ms", "2000", wait=False),
        B: Sim(topology, topology.loc1, "act-b", "--bind", "10.77.1.3", "--mac", B, "--model", "LX430-TOP-M2",
               "--kind", "5", "--restart-ms", "2000", wait=False),
        C: Sim(topology, topology.loc1, "act-c", "--bind", "10.77.1.4", "--mac", C, "--silent-commands", wait=False),
        D: Sim(topology, topology.loc2, "act-d", "--bind", "10.77.2.2", "--mac", D, "--tags", json.dumps(TAGS),
               "--tag-report-ms", "1000", wait=False),
        E: Sim(topology, topology.loc2, "act-e", "--bind", "10.77.2.3", "--mac", E, "--tags", json.dumps(TAGS[:1]),
               wait=False),
    }
    for mac, (ip, flags, _status) in REPLIES.items():
        sims[mac] = Sim(topology, topology.loc1, "act-" + mac[-2:], "--bind", ip, "--mac", mac, *flags, wait=False)
    start_all(sims.values())  # side by side: each one's start is waited for by its ready line
    firmware = random.Random(11).randbytes(96 * 1024 + 77)
    path = os.path.join(topology.tmp, "locator-firmware.bin")
    with open(path, "wb") as f:
        f.write(firmware)
    answers = os.path.join(topology.tmp, "dialog-answers.json")
    with open(answers, "w") as f:
        json.dump([path], f)
    return sims, firmware, answers


def page_config():
    return {"scenario": "actions", "macs": [A, B, C, D, E], "replies": sorted(REPLIES),
            "replyOutcomes": [REPLIES[m][2] for m in sorted(REPLIES)], "tags": [t["mac"] for t in TAGS],
            "tagOutcomes": OUTCOMES, "custom": CUSTOM.hex(" "), "customTags": CUSTOM_TAGS,
            "customOutcomes": CUSTOM_OUTCOMES, "queuedTags": [QUEUED_TAG]}


def statuses(rows, macs):
    return [(rows or {}).get(mac, {}).get("status") for mac in macs]


def overlap(a, b):
    """Whether two boxes overlap (touching edges do not)."""
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


def check_channel_boxes(check, boxes):
    check.equal([b.get("channel") for b in boxes], CHANNELS, "the channel dialog: eight boxes in the offered order")
    check.equal({b.get("grid") for b in boxes}, {"checkbox-grid"}, "the boxes lie in the dialog's grid")
    for b in boxes:
        box, label = b.get("box") or {}, b.get("label")
        if not check.expect(label is not None and b.get("visible"), "the %s box has a visible label" % b.get("channel"),
                            str(b)):
            continue
        check.equal(b.get("text"), b.get("channel"), "the label reads its channel")
        middle = (label["top"] + label["bottom"]) / 2
        check.expect(label["width"] > 0 and label["height"] > 0 and label["left"] >= box["right"]
                     and box["top"] <= middle <= box["bottom"],
                     "the %s label sits right of its box, on its line" % b.get("channel"), str(b))
    labels = [b["label"] for b in boxes if b.get("label")]
    check.expect(not any(overlap(x, y) for i, x in enumerate(labels) for y in labels[i + 1:]),
                 "no label runs into another", str(labels))
    columns = sorted({round(b["box"]["left"]) for b in boxes if b.get("box")})
    rows = sorted({round(b["box"]["top"]) for b in boxes if b.get("box")})
    check.equal((len(columns), len(rows)), (4, 2), "four columns in two rows")


def check_device_bar(check, bar):
    frame, kinds, scan = bar.get("bar") or {}, bar.get("type") or {}, bar.get("scan") or {}
    check.expect(bar.get("scanShown") and bar.get("typeKey") == "sidebar-item-beacons",
                 "Tags mode shows the scan-channel menu", str(bar))
    for name, box in (("device-type", kinds), ("scan-channel", scan)):
        check.expect(box and box["top"] >= frame["top"] and box["bottom"] <= frame["bottom"] and box["height"] > 0,
                     "the %s button lies inside the 36 px title bar" % name, "%s in %s" % (box, frame))
    check.expect(kinds and scan and scan["left"] >= kinds["right"]
                 and abs((scan["top"] + scan["bottom"]) - (kinds["top"] + kinds["bottom"])) < 2,
                 "the two menus sit side by side on one line", "%s, %s" % (kinds, scan))


def check_configure_arrows(check, arrows):
    check.equal([a.get("id") for a in arrows], ["selected-channel", "selected-frequency", "selected-power"],
                "Configure's three value buttons")
    for a in arrows:
        arrow, trigger = a.get("arrow") or {}, a.get("trigger") or {}
        check.expect(arrow and (round(arrow["width"]), round(arrow["height"])) == (13, 13)
                     and trigger["left"] <= arrow["left"] and arrow["right"] <= trigger["right"]
                     and trigger["top"] <= arrow["top"] and arrow["bottom"] <= trigger["bottom"],
                     "the down-arrow of %s is 13 x 13 px inside its button" % a.get("id"), str(a))


def check_actions(check, report, sims, firmware):
    steps = report.get("steps", {})
    check.section("locator menu: restart, channels, network, heartbeat, firmware, factory reset")
    check.equal(sorted((steps.get("discovered") or {}).keys()), sorted([A, B, C, D, E] + list(REPLIES)),
                "every locator listed")
    check.equal(statuses(steps.get("replies"), sorted(REPLIES)), [REPLIES[m][2] for m in sorted(REPLIES)],
                "restart replies: late by 500 ms counts; 1600 ms, another port or another command does not; "
                "a locator that moved is reached at its new address")
    moved = sims["a1:b2:c3:d4:e5:45"]
    check.equal([r["to"] for r in moved.records("rx") if r["text"] == "AT+BLE_RESET"], ["10.77.1.16"],
                "the moved locator got its restart at the new address")
    check.equal(statuses(steps.get("restart"), [A, B, C]), ["Restarting", "Restarting", "Restart timeout"],
                "restart of three, one silent")
    check.equal(((steps.get("restart") or {}).get(C) or {}).get("cls"), "danger", "the time-out in the danger colour")
    check.equal(statuses(steps.get("restarted"), [A, B]), ["Restarted", "Restarted"],
                "the two that restarted are marked at their next info reply")
    for mac in (A, B):
        check.equal(len(sims[mac].records("restart")), 1, "%s restarted once" % mac)

    channel = sims[A].records("channel")
    check.equal([(r["table"], r["mask"], r["last"]) for r in channel], [("01:02:1a:50:51:19:1b:4f", "5", "14")],
                "A got the channel command with mask 5 (2401 and 2426)")
    check.equal(len(sims[A].records("save")), 1, "A was told to save its configuration")
    check.equal(statuses(steps.get("channel"), [A]), ["Configured successfully"], "A configured")
    check_channel_boxes(check, steps.get("channelBoxes") or [])
    check.equal(((steps.get("channel") or {}).get(A) or {}).get("cells", [None] * 3)[2], "2401,2426",
                "A's Scan Channel shows the chosen set")

    check.equal(steps.get("networkRefusal"), "IP is invalid", "an invalid IP is refused in the dialog")
    frames_b = [(r["cmd"], r["kind"], r["mac"], r["data"]) for r in sims[B].records("frame")]
    check.equal(frames_b, [(133, 5, B.replace(":", ""), [10, 77, 1, 33, 255, 255, 255, 0, 10, 77, 1, 254, 1])],
                "B got one network frame with its kind, MAC and the 13 bytes")
    check.equal(statuses(steps.get("network"), [B]), ["Configured successfully"], "B configured")

    frames_a = [(r["cmd"], r["data"]) for r in sims[A].records("frame")]
    check.equal(frames_a, [(137, [10, 0, 0, 5, 0x23, 0x28, 0, 12])], "A got the heartbeat bytes of 10.0.0.5:9000 every 12.5 s")
    cells_a = ((steps.get("heartbeat") or {}).get(A) or {}).get("cells", [])
    # As typed, or as A reports it once the next discovery reply came in.
    shown = ["10.0.0.5:9000", "12"] if cells_a[7:9] == ["10.0.0.5:9000", "12"] else ["10.0.0.5:9000", "12.5"]
    check.equal(cells_a[7:9], shown, "A shows the heartbeat as typed (or as it then reports it)")

    digest = hashlib.sha256(firmware).hexdigest()
    for mac, local in ((A, "10.77.1.1"), (D, "10.77.2.1")):
        done = sims[mac].records("update")
        check.equal([(u["status"], u.get("sha256"), u.get("url", "").split("/")[2].split(":")[0]) for u in done],
                    [("done", digest, local)], "%s downloaded the chosen file from its own network" % mac)
    urls = {u.get("url", "").rsplit("/", 1)[-1] for mac in (A, D) for u in sims[mac].records("update")}
    check.equal(len(urls), 1, "one file name for both")
    check.equal(statuses(steps.get("firmware"), [A, D]), ["SUCCESS", "SUCCESS"], "the progress shown as sent")

    clip = steps.get("clipboard")
    if isinstance(clip, dict) and "skipped" in clip:
        print("      clipboard not read back (%s)" % clip)
    else:
        check.equal(clip, B.replace(":", ""), "Copy MAC put the selected MAC without ':' on the clipboard")
    check.equal(len(sims[B].records("factory")), 1, "B was reset")
    check.equal(statuses(steps.get("reset"), [B]), ["Reset successfully"], "B marked reset")
    check.equal(sims[C].records("frame") + sims[C].records("channel"), [], "the silent locator was sent no setting")

    check.section("tag list: reports, a height to three tags")
    tags = [t["mac"] for t in TAGS]
    rows = steps.get("tags") or {}
    check.equal(sorted(rows), sorted(tags), "the three tags listed from their reports")
    for mac in tags:
        check.equal((rows.get(mac) or {}).get("cells", [None])[0], "2402", "%s on 2402" % mac)
    check_device_bar(check, steps.get("deviceBar") or {})
    check_configure_arrows(check, steps.get("configureArrows") or [])
    check.equal(steps.get("configureShown"), ["2426", "10", "3"], "Configure shows the chosen channel and the tag's rate and power")
    configured = [r for r in sims[D].records("tag_chunk") if r["part"] == "1a004a01"]
    check.equal([r["tag"] for r in configured][:1], [tags[0]], "the tag heard channel code 26, rate 10 (74), power 3 (1)")
    check.equal(statuses(steps.get("configure"), tags[:1]), ["Success"], "Configure acknowledged")
    check.equal(statuses(steps.get("height"), tags), OUTCOMES,
                "success, silence, failure, a missed chunk of another command, second copy only, wrong id")
    check.equal(steps.get("queuedConfigure"),
                {"before": "Sending command", "queued": "In queue", "dialogWhileQueued": True,
                 "afterCancel": "Sending command", "dialogAfterCancel": False},
                "a Configure behind the height shows In queue with its dialog open; Cancel restores the row")
    relayed = [r for mac in (D, E) for r in sims[mac].records("relay")]
    check.expect(relayed and all("part" in r for r in relayed), "the locators logged every relayed chunk", str(relayed[:1]))
    check.equal([r for r in relayed if r.get("part") == QUEUED_PART], [],
                "the cancelled Configure never went out")
    chunks = [(r["tag"], r["part"]) for r in sims[D].records("tag_chunk")]
    check.equal(sorted(set((t, p) for t, p in chunks if p == "000f")), sorted((t, "000f") for t in tags),
                "every tag heard the height 15")
    check.equal(steps.get("customSeen"), ["1/3", "2/3", "Success"], "the first tag's progress through 450 bytes")
    check.equal(statuses(steps.get("custom"), CUSTOM_TAGS), CUSTOM_OUTCOMES,
                "450 bytes: the tag that missed chunk 1 timed out")
    heard = {}
    for r in sims[D].records("tag_chunk"):
        if r["part"] != "000f" and r["tag"] in CUSTOM_TAGS:
            heard.setdefault(r["tag"], {})[r["index"]] = r["part"]
    first = heard.get(CUSTOM_TAGS[0], {})
    check.equal(bytes.fromhex("".join(first.get(i, "") for i in range(3))), CUSTOM,
                "the first tag put the 450 bytes together from three chunks")
    # Every chunk names both tags; the second's answer to chunk 2 is awaited no more.
    check.equal(sorted(heard.get(CUSTOM_TAGS[1], {})), [0, 2], "the second tag heard chunks 0 and 2 only")
    scans = [r["value"] for r in sims[D].records("scan")]
    check.expect("3" in scans and scans[0] == "1", "scan at all channels, then the switch to 2402 (3)", str(scans))
