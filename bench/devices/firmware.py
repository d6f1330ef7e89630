#!/usr/bin/python3
"""Benchmark: a firmware update of many locators at once.

  firmware.py --app build/src/main/tarnwick-test [--count 20] [--size-mb 2]

Inside the test namespaces (tests/net), COUNT simulated locators, half on
each network, each on an address of its own. The real app lists them, then
the page selects every row and chooses Device Firmware Upgrade...; the file
dialog answers with a random file of SIZE MB. Prints the time from the menu
choice until every locator has downloaded the file byte for byte (sha256),
and the longest block of the page's main thread meanwhile (a 4 ms timer's
longest gap) while the progress reports flow back.
"""
import argparse
import hashlib
import json
import os
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "net"))

from app_test import end_namespace_processes, skip_reason, start_display  # noqa: E402
from harness import Sim, Topology  # noqa: E402

PAGE = os.path.join(HERE, "firmware_page.mjs")


def run_once(app, count, size):
    topology = Topology()
    try:
        sims = []
        for i in range(count):
            ns, iface, net = (topology.loc1, topology.loc1_if, 1) if i % 2 == 0 else (topology.loc2, topology.loc2_if, 2)
            ip = "10.77.%d.%d" % (net, 100 + i)
            topology.net.address(ns, iface, ip + "/24")
            mac = "a1:b2:c3:d4:%02x:%02x" % (net, i)
            sims.append(Sim(topology, ns, "fw%d" % i, "--bind", ip, "--mac", mac, "--block-size", "65536"))
        firmware = random.Random(3).randbytes(size)
        path = os.path.join(topology.tmp, "fw.bin")
        with open(path, "wb") as f:
            f.write(firmware)
        answers = os.path.join(topology.tmp, "answers.json")
        with open(answers, "w") as f:
            json.dump([path], f)
        display = start_display(topology)
        config = {"display": display, "home": os.path.join(topology.tmp, "home"), "rows": count, "timeoutMs": 120000}
        env = dict(os.environ, TARNWICK_TEST_BINARY=app, TARNWICK_TEST_DIALOGS=answers)
        page = topology.net.spawn(topology.app, ["node", PAGE, json.dumps(config)], env=env, stdout=subprocess.PIPE)
        topology.page_pid = page.pid
        out, _ = page.communicate(timeout=180)
        result = json.loads(out.decode().strip().splitlines()[-1])
        digest = hashlib.sha256(firmware).hexdigest()
        done = [s.records("update") for s in sims]
        result["identical"] = sum(1 for d in done if d and d[0].get("sha256") == digest)
        result["lastDone"] = max((d[0]["t"] for d in done if d and "t" in d[0]), default=None)
        return result
    finally:
        end_namespace_processes(topology)
        topology.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--size-mb", type=float, default=2)
    parser.add_argument("--runs", type=int, default=2)
    options = parser.parse_args()
    reason = skip_reason(options.app)
    if reason:
        print("skipped: %s" % reason)
        return 0
    size = int(options.size_mb * 1024 * 1024)
    for run in range(options.runs):
        r = run_once(options.app, options.count, size)
        if "error" in r:
            print("run %d: %s" % (run + 1, r["error"]))
            continue
        print("run %d: %d locators, %d byte-identical downloads of %d bytes; menu to every download done %.0f ms; "
              "every row SUCCESS after %.0f ms; longest main-thread block %.0f ms"
              % (run + 1, options.count, r["identical"], size,
                 (r["lastDone"] * 1000 - r["chosenAt"]) if r.get("lastDone") else -1,
                 (r["allSuccessAt"] - r["chosenAt"]) if r.get("allSuccessAt") else -1, r["maxGapMs"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
