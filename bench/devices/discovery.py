#!/usr/bin/python3
"""Benchmark: many locators answering one discovery broadcast.

  discovery.py --app build/src/main/tarnwick-test [--count 500] [--runs 3]

Inside the test namespaces (tests/net), one simulated host answers the
app's info request with COUNT replies, each with its own MAC, as fast as it
can send them. The real app (under its own Xvfb) opens Devices with a real
click; the page reports when its list held COUNT rows and the longest time
its main thread was blocked meanwhile (a 4 ms timer's longest gap). Prints:
time from the click to the full list, from the last reply sent to the full
list, and the longest block. Needs root, `ip netns`, Xvfb, WebKitWebDriver.
"""
import argparse
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "net"))

from app_test import end_namespace_processes, skip_reason, start_display  # noqa: E402
from harness import Sim, Topology  # noqa: E402

PAGE = os.path.join(HERE, "discovery_page.mjs")


def run_once(app, count):
    topology = Topology()
    try:
        sim = Sim(topology, topology.loc1, "bench", "--rogue", str(count), "--seed", "5")
        display = start_display(topology)
        config = {"display": display, "home": os.path.join(topology.tmp, "home"), "rows": count, "timeoutMs": 30000}
        env = dict(os.environ, TARNWICK_TEST_BINARY=app)
        page = topology.net.spawn(topology.app, ["node", PAGE, json.dumps(config)], env=env, stdout=subprocess.PIPE)
        topology.page_pid = page.pid
        out, _ = page.communicate(timeout=90)
        result = json.loads(out.decode().strip().splitlines()[-1])
        sent = [r for r in sim.records("rogue")]
        result["replies"] = sum(r["count"] for r in sent)
        result["lastSentAt"] = sent[0]["t"] * 1000 if sent else None
        return result
    finally:
        end_namespace_processes(topology)
        topology.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    reason = skip_reason(options.app)
    if reason:
        print("skipped: %s" % reason)
        return 0
    for run in range(options.runs):
        r = run_once(options.app, options.count)
        if "error" in r or r.get("fullAt") is None:
            print("run %d: no full list (%s rows) %s" % (run + 1, r.get("rows"), r.get("error", "")))
            continue
        print("run %d: %d locators: click to full list %.0f ms, last reply to full list %.0f ms, "
              "longest main-thread block meanwhile %.0f ms"
              % (run + 1, r["rows"], r["fullAt"] - r["clickAt"], r["fullAt"] - r["lastSentAt"], r["maxGapMs"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
