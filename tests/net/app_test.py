#!/usr/bin/python3
"""The real application in the test network: discovery, a direct query and a
firmware upgrade through its window, against two simulated locators.

  app_test.py --app PATH/tarnwick-test

Builds the usual topology (harness.Topology), starts an Xvfb display and a
simulated locator on each network, then runs app_page.mjs inside the app's
namespace: it starts WebKitWebDriver there, which starts the app, and drives
the page's window.__tarnwick. This script judges the page's report, the app's
console output and the locators' logs, and removes everything at the end.
Exit code 0: passed; 1: failed; 77: skipped (no root, `ip netns`, Xvfb,
WebKitWebDriver or node).
"""

import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import app_actions  # noqa: E402
import app_devices  # noqa: E402
from harness import HERE, Checker, Sim, StartFailure, Topology, ip_number, mask_number, start_all  # noqa: E402
from netns import SKIP, unavailable_reason  # noqa: E402

PAGE = os.path.join(HERE, "app_page.mjs")
INFO = b"AT+BLEDEVICE_INFO=?"
INFO_LIST = "[" + ", ".join(str(b) for b in INFO) + "]"
LOCATORS = {"10.77.1.2": "a1:b2:c3:d4:e5:21", "10.77.2.2": "a1:b2:c3:d4:e5:22"}
# The page script reports each step it reaches on standard error; it is
# ended when none comes for this long. Its own waits (the app's start, each
# script in the page) have shorter limits, so it reports a hang itself first.
PAGE_STALL = 300


def skip_reason(app):
    reason = unavailable_reason()
    if reason:
        return reason
    for program in ("Xvfb", "WebKitWebDriver", "node"):
        if not shutil.which(program):
            return "%s is not installed" % program
    return None


def text(data):
    return bytes(data).decode("latin-1")


def start_display(topology):
    """Xvfb inside the app's namespace on a display number no other X server
    holds. The number is claimed by Xvfb's lock file in /tmp, which every
    namespace shares (its abstract socket is the namespace's own, so
    -displayfd would not see displays of other namespaces)."""
    first = random.randrange(400, 900)
    for number in range(first, first + 50):
        lock, socket_path = "/tmp/.X%d-lock" % number, "/tmp/.X11-unix/X%d" % number
        if os.path.exists(lock) or os.path.exists(socket_path):
            continue
        xvfb = topology.net.spawn(topology.app, ["Xvfb", ":%d" % number, "-nolisten", "tcp",
                                                 "-screen", "0", "1280x800x24"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while xvfb.poll() is None and time.monotonic() < deadline:
            try:
                with open(lock) as f:
                    ours = int(f.read().strip() or 0) == xvfb.pid
            except (OSError, ValueError):
                ours = False
            if ours and os.path.exists(socket_path):
                return ":%d" % number
            time.sleep(0.02)
        if xvfb.poll() is None:
            raise RuntimeError("Xvfb :%d did not come up" % number)
        # Lost the number to another server started meanwhile: next one.
    raise RuntimeError("no free display number for Xvfb")


def _status(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            return dict(line.split(":\t", 1) for line in f.read().splitlines() if ":\t" in line)
    except OSError:
        return {}


def end_namespace_processes(topology):
    """Ends what still runs in our namespaces besides the processes the
    topology ends itself. All of it was started by this run: Xvfb's keymap
    helpers, and WebKitWebDriver, the app and its web processes when the page
    script was cut short (those are named: only the node script's
    descendants should be gone by now)."""
    recorded = {p.pid for p in topology.net.processes}
    page = getattr(topology, "page_pid", None)
    left, named = [], []
    for ns in topology.net.namespaces:
        listing = subprocess.run(["ip", "netns", "pids", ns], capture_output=True, text=True).stdout
        for pid in (int(p) for p in listing.split()):
            if pid in recorded:
                continue
            left.append(pid)
            ancestor = pid
            while ancestor > 1 and ancestor not in recorded:
                ancestor = int(_status(ancestor).get("PPid", 0))
            if ancestor == page or ancestor not in recorded:
                named.append("%d %s" % (pid, _status(pid).get("Name")))
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in left:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        if sig == signal.SIGTERM and left:
            time.sleep(0.3)
    if named:
        print("      ended processes left in the test namespaces: %s" % ", ".join(named))


def run_page(topology, display, app, scenario, env_extra=None):
    """Runs app_page.mjs for a scenario and answers its report. It runs as
    long as it makes progress: every line it writes on standard error (passed
    on to ours) is a step reached; PAGE_STALL seconds without one end it."""
    home = os.path.join(topology.tmp, "home")  # the app's data folders, removed with the topology
    config = dict(scenario, display=display, home=home)
    env = dict(os.environ, TARNWICK_TEST_BINARY=app, **(env_extra or {}))
    env.pop("TARNWICK_DISPLAY", None)
    page = topology.net.spawn(topology.app, ["node", PAGE, json.dumps(config)], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    topology.page_pid = page.pid
    progress = {"at": time.monotonic()}

    def pass_on():
        for raw in page.stderr:
            progress["at"] = time.monotonic()
            sys.stderr.write(raw.decode("utf-8", "replace"))
            sys.stderr.flush()

    chunks = []
    readers = [threading.Thread(target=pass_on, daemon=True),
               threading.Thread(target=lambda: chunks.append(page.stdout.read()), daemon=True)]
    for reader in readers:
        reader.start()
    while page.poll() is None:
        if time.monotonic() - progress["at"] > PAGE_STALL:
            page.kill()
            page.wait()
            raise RuntimeError("app_page.mjs made no progress for %d s" % PAGE_STALL)
        time.sleep(0.2)
    for reader in readers:
        reader.join()
    lines = b"".join(chunks).decode("utf-8", "replace").strip().splitlines()
    if not lines:
        raise RuntimeError("app_page.mjs gave no report (exit %s)" % page.returncode)
    return json.loads(lines[-1])


def check_broadcast(check, step, output_lines, networks, sims, udp_port):
    check.section("broadcast_udp: both locators answer, one console line before each send")
    check.equal(step["answer"], {"ok": None}, "broadcast_udp answers null")
    # Two local addresses on the first locator's network: it hears the
    # broadcast twice and answers twice.
    addrs = sorted(e["addr"] for e in step["events"])
    check.equal(addrs, ["10.77.1.2:8880", "10.77.1.2:8880", "10.77.2.2:8880"], "senders of the udp events")
    for event in step["events"]:
        reply = text(event["data"])
        ip = event["addr"].split(":")[0]
        if not check.expect(reply.startswith("+OKBLEDEVICE_INFO="), "an info reply from %s" % ip, reply):
            continue
        fields = reply[len("+OKBLEDEVICE_INFO="):].split(",")
        check.equal(len(fields), 15, "fields of %s's reply" % ip)
        check.equal(fields[1:3], [ip, LOCATORS.get(ip)], "address and MAC in %s's reply" % ip)

    targets = []
    for address, prefix in networks:
        host = ip_number(address) | (~mask_number(prefix) & 0xFFFFFFFF)
        targets.append("%d.%d.%d.%d:8880" % (host >> 24, host >> 16 & 255, host >> 8 & 255, host & 255))
    sends = [l for l in output_lines if l.startswith("sending ")]
    check.equal(sends, ["sending %d bytes to %s - %s" % (len(INFO), t, INFO_LIST) for t in targets],
                "console lines of the broadcast, in the system's order")
    check.expect(not any(re.search(r" to (127\.|169\.254\.)", l) for l in sends), "no send to loopback or link-local")
    for ip, sim in sims.items():
        broadcast = ip.rsplit(".", 1)[0] + ".255"
        heard = [r["to"] for r in sim.records("rx") if r["text"] == INFO.decode() and r["to"] != ip]
        check.equal(heard, [broadcast] * sum(1 for l in sends if " to %s:8880 " % broadcast in l),
                    "%s heard one datagram per console line naming %s" % (ip, broadcast))
        senders = {r["from"].split(":")[1] for r in sim.records("rx")}
        check.equal(senders, {str(udp_port)}, "%s heard the app's one socket (the printed port)" % ip)


def check_direct(check, step):
    check.section("send_udp to one locator; an address without a port")
    check.equal(step["answer"], {"ok": None}, "send_udp answers null")
    got = [(e["addr"], text(e["data"])[:18]) for e in step["events"]]
    check.equal(got, [("10.77.1.2:8880", "+OKBLEDEVICE_INFO=")], "the one answer, from the locator's port")
    check.equal(step["noPort"], {"err": "Error sending udp data"}, "send_udp to 10.77.1.2")


def check_update(check, step, sims, firmware, name, http_port, networks):
    check.section("firmware upgrade through add_file, get_http_info and AT+BLE_UPDATE")
    check.equal(step["addFile"], {"ok": None}, "add_file answers null")
    info = step["httpInfo"].get("ok")
    if not check.expect(info is not None, "get_http_info answers", str(step["httpInfo"])):
        return
    check.equal(list(info), ["port", "local_addrs"], "HttpInfo keys in order")
    check.equal(info["port"], http_port, "port is the one the server printed")
    check.equal(info["local_addrs"], [{"ip": ip_number(a), "subnet_mask": mask_number(p)} for a, p in networks],
                "local_addrs: the app's networks in the system's order")
    check.expect({"ip": 172818689, "subnet_mask": 4294967040} in info["local_addrs"],
                 "10.77.1.1/24 is ip 172818689 (first octet high) with mask 4294967040", str(info["local_addrs"]))
    check.expect({"ip": 172818953, "subnet_mask": 4294967295} in info["local_addrs"],
                 "10.77.2.9/32 is ip 172818953 with mask 4294967295", str(info["local_addrs"]))

    digest = hashlib.sha256(firmware).hexdigest()
    for ip, local in (("10.77.1.2", "10.77.1.1"), ("10.77.2.2", "10.77.2.1")):
        url = "http://%s:%d/%s" % (local, http_port, name)
        check.equal(step["urls"].get(ip), url, "download address for %s, on its own network" % ip)
        check.equal(step["sends"].get(ip), {"ok": None}, "send_udp of AT+BLE_UPDATE to %s" % ip)
        sim = sims[ip]
        sim.wait(lambda: sim.records("update"))
        done = sim.records("update")
        check.equal([(d["status"], d.get("url"), d.get("size"), d.get("sha256")) for d in done],
                    [("done", url, len(firmware), digest)], "%s downloaded exactly the file" % ip)
        blocks = -(-len(firmware) // 1024)
        check.equal([d.get("requests") for d in done], [1 + blocks], "%s fetched HEAD and %d ranges" % (ip, blocks))
        reports = [text(e["data"]) for e in step["events"] if e["addr"] == ip + ":8880"]
        sent = [r["text"] for r in sim.records("tx") if r["text"] and r["text"].startswith("+OKBLE_UPDATE=")]
        check.equal(reports, sent, "the page got every progress report of %s, in order" % ip)
        values = [r[len("+OKBLE_UPDATE="):] for r in reports]
        percents = [int(v[:-1]) for v in values[1:-1] if re.fullmatch(r"\d+%", v)]
        check.expect(values[:1] == ["START"] and values[-1:] == ["SUCCESS"] and len(percents) == len(values) - 2
                     and percents == sorted(set(percents)) and percents[-1:] == [90],
                     "%s reports START, rising percentages up to 90%% and SUCCESS" % ip, str(values))


def check_console(check, output_lines, http_port):
    check.section("the app's console")
    udp = [l for l in output_lines if re.fullmatch(r"udp socket bound to port \d+", l)]
    check.equal(len(udp), 1, "one 'udp socket bound to port ' line")
    http = [l for l in output_lines if l.startswith("HTTP Server listening on ")]
    check.equal(http, ["HTTP Server listening on 0.0.0.0:%d" % http_port], "the HTTP server's line")


def app_started(check, report):
    """One check for the app's start: when it never came, the scenario's
    checks are not run (each of them would fail for that one cause)."""
    if check.expect(report.get("started"), "the app started in the test network", report.get("error", "")):
        return True
    if report.get("output"):
        print("      the app's console (with WebKitWebDriver's):\n        "
              + "\n        ".join(report["output"].splitlines()[-40:]))
    return False


def run_devices(check, topology, app):
    sims = app_devices.start_locators(topology)
    display = start_display(topology)
    check.section("the Devices view of the app in the test network (display %s)" % display)
    # The scenario waits 11 s, 7 s and 2.5 s between its steps by design.
    report = run_page(topology, display, app, app_devices.page_config())
    if not app_started(check, report):
        return
    check.expect("error" not in report, "the page's steps ran to their end", report.get("error", ""))
    app_devices.check_devices(check, report, sims)
    if check.failures:
        print("      the app's console (with WebKitWebDriver's):\n        "
              + "\n        ".join(report.get("output", "").splitlines()[-60:]))


def run_actions(check, topology, app):
    sims, firmware, answers = app_actions.start_locators(topology)
    display = start_display(topology)
    check.section("the locator and tag menus of the app in the test network (display %s)" % display)
    # Restarts, a firmware download and a height's three 5 s attempts run in turn.
    report = run_page(topology, display, app, app_actions.page_config(), env_extra={"TARNWICK_TEST_DIALOGS": answers})
    if not app_started(check, report):
        return
    check.expect("error" not in report, "the page's steps ran to their end", report.get("error", ""))
    app_actions.check_actions(check, report, sims, firmware)
    if check.failures:
        print("      the app's console (with WebKitWebDriver's):\n        "
              + "\n        ".join(l for l in report.get("output", "").splitlines()[-80:] if not l.startswith("sending ")))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True, help="the test build of the app (tarnwick-test)")
    parser.add_argument("--scenario", choices=["services", "devices", "actions"], default="services",
                        help="services: the native commands through the bridge; devices: the Devices view; "
                             "actions: the locator and tag menus")
    options = parser.parse_args()
    reason = skip_reason(options.app)
    if reason:
        print("SKIP: the app's network test needs root, `ip netns`, Xvfb, WebKitWebDriver and node (%s)" % reason)
        return SKIP

    if not os.access(options.app, os.X_OK):
        print("FAIL  no test build of the app at %s" % options.app)
        return 1

    started = time.monotonic()
    check = Checker("net_app" if options.scenario == "services" else "net_app_" + options.scenario)
    topology = Topology()
    try:
        if options.scenario == "devices":
            run_devices(check, topology, options.app)
            return check.finish(started)
        if options.scenario == "actions":
            run_actions(check, topology, options.app)
            return check.finish(started)
        sims = {ip: Sim(topology, ns, "app%d" % i, "--mac", LOCATORS[ip], wait=False)
                for i, (ip, ns) in enumerate((("10.77.1.2", topology.loc1), ("10.77.2.2", topology.loc2)))}
        start_all(sims.values())
        display = start_display(topology)
        rng = random.Random(7)
        firmware = rng.randbytes(200 * 1024 + 333)  # a short last block
        name = "%024x.bin" % rng.getrandbits(96)  # the page's kind of name
        path = os.path.join(topology.tmp, "firmware.bin")
        with open(path, "wb") as f:
            f.write(firmware)
        networks = [(a, p) for a, p in topology.system_networks() if not a.startswith(("127.", "169.254."))]
        check.equal(networks, [("10.77.3.1", 24), ("10.77.1.1", 24), ("10.77.1.50", 24), ("10.77.2.1", 24),
                               ("10.77.2.9", 32)], "the topology's own listing")

        check.section("the app in the test network, driven through WebKitWebDriver (display %s)" % display)
        config = {"locators": sorted(LOCATORS), "firmware": path, "fileName": name}
        report = run_page(topology, display, options.app, config)
        if not app_started(check, report):
            return check.finish(started)
        lines = report.get("output", "").splitlines()
        check.expect("error" not in report, "the page's steps ran to their end", report.get("error", ""))
        ports = [int(m.group(1)) for m in (re.fullmatch(r"HTTP Server listening on 0\.0\.0\.0:(\d+)", l) for l in lines) if m]
        http_port = ports[0] if ports else None
        ports = [int(m.group(1)) for m in (re.fullmatch(r"udp socket bound to port (\d+)", l) for l in lines) if m]
        udp_port = ports[0] if ports else None
        steps = report.get("steps", {})
        check_console(check, lines, http_port)
        if "broadcast" in steps:
            check_broadcast(check, steps["broadcast"], lines, networks, sims, udp_port)
        if "direct" in steps:
            check_direct(check, steps["direct"])
        if "update" in steps:
            check_update(check, steps["update"], sims, firmware, name, http_port, networks)
        if check.failures:
            print("      the app's console (with WebKitWebDriver's):\n        " + "\n        ".join(lines))
    except StartFailure as error:  # one failure: nothing after it could be checked
        check.expect(False, "the simulated locators started", str(error))
    except Exception as error:  # a broken step fails the test, with its cause
        import traceback

        traceback.print_exc()
        check.expect(False, "%s ran to its end" % check.group, repr(error))
    finally:
        end_namespace_processes(topology)
        topology.close()
    return check.finish(started)


if __name__ == "__main__":
    sys.exit(main())
