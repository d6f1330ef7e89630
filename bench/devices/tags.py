#!/usr/bin/python3
"""Benchmark: the tag list fed by many tags reporting once a second each.

  tags.py --app build/src/main/tarnwick-test [--count 1000] [--seconds 10]

Inside the test namespaces (tests/net), one simulated locator forwards a
status report of each of COUNT tags every second. The real app shows the tag
list (real clicks on Devices and the device-type menu); the page reports when
its list held COUNT rows and the longest block of its main thread (a 4 ms
timer's longest gap) over SECONDS of reports.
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

PAGE = os.path.join(HERE, "tags_page.mjs")


def run_once(app, count, seconds):
    topology = Topology()
    try:
        tags = [{"mac": "c2:00:00:00:%02x:%02x" % (i >> 8, i & 255), "channel": 2402} for i in range(count)]
        Sim(topology, topology.loc1, "tags", "--bind", "10.77.1.2", "--tags", json.dumps(tags), "--tag-report-ms", "1000")
        display = start_display(topology)
        config = {"display": display, "home": os.path.join(topology.tmp, "home"), "rows": count, "seconds": seconds}
        env = dict(os.environ, TARNWICK_TEST_BINARY=app)
        page = topology.net.spawn(topology.app, ["node", PAGE, json.dumps(config)], env=env, stdout=subprocess.PIPE)
        topology.page_pid = page.pid
        out, _ = page.communicate(timeout=120 + seconds)
        return json.loads(out.decode().strip().splitlines()[-1])
    finally:
        end_namespace_processes(topology)
        topology.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--runs", type=int, default=2)
    options = parser.parse_args()
    reason = skip_reason(options.app)
    if reason:
        print("skipped: %s" % reason)
        return 0
    for run in range(options.runs):
        r = run_once(options.app, options.count, options.seconds)
        if "error" in r:
            print("run %d: %s" % (run + 1, r["error"]))
            continue
        print("run %d: %d tags, full list after %s ms; longest main-thread block %.0f ms over %d s of reports "
              "(median of the per-second longest blocks %.0f ms)"
              % (run + 1, r["rows"], r.get("fullAfterMs"), r["maxGapMs"], options.seconds, r["medianSecondMaxMs"]))
        print("   long blocks (ms after start, ms):", r.get("long"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
