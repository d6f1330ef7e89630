#!/usr/bin/python3
"""Resident memory of the app's process across repeated floods of datagrams.

  bench/net/event_memory.py --app build/src/main/tarnwick-test [--floods 4] [--count 60000] [--size 700]
  bench/net/event_memory.py --app ... --check [--bound-mb 40]

The real app (its test build, driven through WebKitWebDriver) runs with its
own Xvfb inside a private network namespace whose only interface is its
loopback; event_memory_page.mjs, in the same namespace, sends `floods` floods
of `count` datagrams of `size` bytes to the app's socket on 127.0.0.1 and
waits until the page has received every one as a "udp" event. After each
flood it prints the resident memory (VmRSS) of the app's process and of its
web processes. The growth from the first flood to the last is what the
shell keeps of the events it has handed over; the first flood is left out
because it warms up the allocator, the script engines and the caches.

Then (without --check) a burst of --burst datagrams sent at once: the page's
rate, and how many were lost, dropped by the app's event queue, or dropped by
the socket's receive buffer in the kernel (as the namespace's /proc/net/udp
counts them).

With --check (the CTest test net_event_memory) the floods are smaller and the
exit code says whether the growth stayed below --bound-mb. Needs root, `ip
netns`, Xvfb, WebKitWebDriver and node; exit code 77 without them.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "net"))

from app_test import end_namespace_processes, skip_reason, start_display  # noqa: E402
from netns import SKIP, TestNet  # noqa: E402

PAGE = os.path.join(HERE, "event_memory_page.mjs")


class Namespace:
    """One namespace with its loopback only: nothing sent here leaves it."""

    def __init__(self):
        self.net = TestNet()
        self.app = self.net.namespace("mem")
        self.tmp = tempfile.mkdtemp(prefix="twnet-%s-" % self.net.run)

    def close(self):
        end_namespace_processes(self)
        self.net.close()
        subprocess.run(["rm", "-rf", self.tmp], check=False)


def run(app, floods, count, size, burst, rate, timeout):
    space = Namespace()
    try:
        display = start_display(space)
        config = {"display": display, "home": os.path.join(space.tmp, "home"), "floods": floods, "count": count,
                  "size": size, "burst": burst, "rate": rate}
        env = dict(os.environ, TARNWICK_TEST_BINARY=app)
        env.pop("TARNWICK_DISPLAY", None)
        page = space.net.spawn(space.app, ["node", PAGE, json.dumps(config)], env=env, stdout=subprocess.PIPE)
        space.page_pid = page.pid
        deadline = time.monotonic() + timeout
        report = None
        for raw in page.stdout:
            line = json.loads(raw)
            if "floods" in line:
                report = line
            elif "burst" in line:
                b = line["burst"]
                print("burst of %d datagrams at once: %d events in the page, %.0f events/s from the first to the last"
                      % (b["sent"], b["events"], b["events"] / b["seconds"] if b["seconds"] > 0 else float("nan")),
                      flush=True)
                lost = b["sent"] - b["events"]
                print("  lost: %d (%d dropped by the app's event queue, %s by the socket's receive buffer, %s"
                      " unaccounted); receive buffer booked by the kernel: %s bytes (twice what the socket asked for)"
                      % (lost, b["queueDropped"], b["socketDropped"],
                         lost - b["queueDropped"] - b["socketDropped"] if b["socketDropped"] is not None else "?",
                         b["receiveBufferBooked"]), flush=True)
            elif line["flood"] == 0:
                print("after start:  app %7.1f MB   web processes %7.1f MB" % (line["appKiB"] / 1024,
                                                                           line["webKiB"] / 1024), flush=True)
            else:
                print("after flood %d: app %7.1f MB   web processes %7.1f MB   (%d events, %.1f s)" % (
                    line["flood"], line["appKiB"] / 1024, line["webKiB"] / 1024, line["events"], line["seconds"]),
                    flush=True)
            if time.monotonic() > deadline:
                raise RuntimeError("the floods did not end within %d s" % timeout)
        page.wait()
        return report or {"error": "event_memory_page.mjs gave no report (exit %s)" % page.returncode}
    finally:
        space.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True, help="the test build of the app (tarnwick-test)")
    parser.add_argument("--floods", type=int)
    parser.add_argument("--count", type=int)
    parser.add_argument("--size", type=int, default=700)
    parser.add_argument("--rate", type=int, help="datagrams a second (default: as fast as the page takes them)")
    parser.add_argument("--burst", type=int, default=10000,
                        help="datagrams sent at once after the floods, for the page's rate (0: none)")
    parser.add_argument("--check", action="store_true", help="smaller floods; fail when the growth passes --bound-mb")
    parser.add_argument("--bound-mb", type=float, default=60)
    options = parser.parse_args()
    floods = options.floods or 4
    count = options.count or (15000 if options.check else 60000)
    reason = skip_reason(options.app)
    if reason:
        print("SKIP: needs root, `ip netns`, Xvfb, WebKitWebDriver and node (%s)" % reason)
        return SKIP
    if floods < 2:
        parser.error("--floods must be at least 2")

    print("%d floods of %d datagrams of %d bytes (about %.0f MB of event text each)%s" % (
        floods, count, options.size, count * (options.size * 4 + 40) / 1e6,
        ", %d a second" % options.rate if options.rate else ""), flush=True)
    report = run(options.app, floods, count, options.size, 0 if options.check else options.burst, options.rate,
                 timeout=1800)
    if "error" in report:
        print("FAIL  the floods did not run to their end: %s" % report["error"])
        return 1
    first, last = report["floods"][0], report["floods"][-1]
    growth = (last["appKiB"] - first["appKiB"]) / 1024
    per_flood = growth / (len(report["floods"]) - 1)
    print("app process: %+.1f MB from flood 1 to flood %d (%+.1f MB a flood); %d datagrams lost and sent again" % (
        growth, last["flood"], per_flood, report["lost"]))
    if options.check:
        if growth >= options.bound_mb:
            print("FAIL  the app's resident memory grew %.1f MB over %d floods (bound %.0f MB)" % (
                growth, last["flood"] - 1, options.bound_mb))
            return 1
        print("passed: growth %.1f MB below %.0f MB" % (growth, options.bound_mb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
