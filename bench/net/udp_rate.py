#!/usr/bin/python3
"""Datagrams per second from the UDP socket to emitted "udp" events.

  bench/net/udp_rate.py --probe PATH/tarnwick-devices-probe [--count 100000] [--senders 4] [--size 64]

The probe runs in a private network namespace (only its loopback up); sender
processes in the same namespace send `count` datagrams in all to the probe's
socket on 127.0.0.1, as fast as they can. Two figures:
- receive path: the probe counts emits instead of printing them
  (--count-events); events divided by the time from the first to the last emit;
- end to end: the probe prints one JSON line per event and this script reads
  them; events divided by the time from the first to the last line read.
Datagrams the kernel dropped because the receiver fell behind are reported as
lost. Needs root and `ip netns`.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "net"))

from netns import TestNet, unavailable_reason  # noqa: E402

SENDER = r"""
import socket, sys
port, count, size = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
data = bytes(size)
for _ in range(count):
    s.sendto(data, ("127.0.0.1", port))
"""


def start_probe(net, ns, path, *flags):
    probe = net.spawn(ns, [path, "--no-http", *flags], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    while True:
        line = probe.stdout.readline().decode()
        if not line:
            raise RuntimeError("probe ended before its socket was bound")
        m = re.fullmatch(r"udp socket bound to port (\d+)\n", line)
        if m:
            return probe, int(m.group(1))


def run_senders(net, ns, port, each, options, wait=True):
    senders = [net.spawn(ns, ["/usr/bin/python3", "-c", SENDER, str(port), str(each), str(options.size)])
               for _ in range(options.senders)]
    if wait:
        for sender in senders:
            sender.wait()
    return senders


def count_lines(probe, total, senders):
    """Reads the probe's event lines until `total` or until 2 s pass without
    any after the senders ended; answers (lines, first-to-last seconds)."""
    fd = probe.stdout.fileno()
    os.set_blocking(fd, False)
    seen, first, last = 0, None, None
    idle_since = time.monotonic()
    while seen < total:
        try:
            chunk = os.read(fd, 1 << 20)
        except BlockingIOError:
            chunk = b""
        now = time.monotonic()
        if chunk:
            lines = chunk.count(b"\n")
            if lines:
                first = first or now
                last = now
                seen += lines
                idle_since = now
        elif now - idle_since > 2 and all(s.poll() is not None for s in senders):
            break
        else:
            time.sleep(0.0005)
    for sender in senders:
        sender.wait()
    return seen, (last - first) if first and last else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--senders", type=int, default=4)
    parser.add_argument("--size", type=int, default=64)
    options = parser.parse_args()
    reason = unavailable_reason()
    if reason:
        print("skipped: %s" % reason)
        return 0

    net = TestNet()
    try:
        ns = net.namespace("bench")
        each = options.count // options.senders
        total = each * options.senders
        print("%d datagrams of %d bytes from %d senders on loopback" % (total, options.size, options.senders))

        # Receive path alone.
        probe, port = start_probe(net, ns, options.probe, "--count-events")
        run_senders(net, ns, port, each, options)
        time.sleep(0.5)
        probe.stdin.write(b'{"name":"event_stats","id":1}\n')
        probe.stdin.flush()
        stats = json.loads(probe.stdout.readline())["ok"]
        seconds = (stats["last_us"] - stats["first_us"]) / 1e6
        print("receive path: %8.0f events/s  (%d events over %.3f s, %d lost)" % (
            stats["count"] / seconds if seconds > 0 else float("nan"), stats["count"], seconds, total - stats["count"]))
        probe.stdin.close()
        probe.wait(5)

        # End to end, through the probe's printed lines.
        probe, port = start_probe(net, ns, options.probe)
        senders = run_senders(net, ns, port, each, options, wait=False)
        seen, seconds = count_lines(probe, total, senders)
        print("end to end:   %8.0f events/s  (%d events over %.3f s, %d lost)" % (
            seen / seconds if seconds > 0 else float("nan"), seen, seconds, total - seen))
        probe.stdin.close()
        probe.wait(5)
    finally:
        net.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
