"""Pieces the network scenarios share: the test topology, a driver for the
devices probe, the simulated locators and a checker that collects failures."""

import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

from netns import TestNet

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
# Upper bound of every wait for something that must happen (a program's
# start, a reply, a download's end). A wait ends as soon as it happens, or as
# soon as the program that was to make it progress has ended: the checks look
# at what happened, never at how soon, so a loaded two-core machine only
# makes them slower.
WAIT = 120
SIM = os.path.join(HERE, "sim_locator.py")
CLIENTS = os.path.join(HERE, "clients.py")


def ip_number(dotted):
    a, b, c, d = (int(x) for x in dotted.split("."))
    return a << 24 | b << 16 | c << 8 | d


def mask_number(prefix):
    return (0xFFFFFFFF << (32 - prefix)) & 0xFFFFFFFF if prefix else 0


class Topology:
    """The application's namespace on two networks, one locator namespace on
    each, and a third network whose interface stays down.

      app: lo (127.0.0.1/8)
           d<run>  10.77.3.1/24            down (its peer is in `dead`)
           a1<run> 10.77.1.1/24, 10.77.1.50/24, 169.254.7.1/16   <-> loc1: 10.77.1.2/24
           a2<run> 10.77.2.1/24, 10.77.2.9/32                     <-> loc2: 10.77.2.2/24
    """

    def __init__(self):
        self.net = TestNet()
        self.tmp = tempfile.mkdtemp(prefix="twnet-%s-" % self.net.run)
        net = self.net
        self.app = net.namespace("app")
        self.loc1 = net.namespace("loc1")
        self.loc2 = net.namespace("loc2")
        self.dead = net.namespace("dead")
        down, dead_end = net.veth(self.app, "d", self.dead, "x")
        net.address(self.app, down, "10.77.3.1/24")
        a1, l1 = net.veth(self.app, "a1", self.loc1, "l1")
        for cidr in ("10.77.1.1/24", "10.77.1.50/24", "169.254.7.1/16"):
            net.address(self.app, a1, cidr)
        net.address(self.loc1, l1, "10.77.1.2/24")
        self.loc1_if = l1
        a2, l2 = net.veth(self.app, "a2", self.loc2, "l2")
        net.address(self.app, a2, "10.77.2.1/24")
        net.address(self.app, a2, "10.77.2.9/32")
        net.address(self.loc2, l2, "10.77.2.2/24")
        self.loc2_if = l2
        for ns, ifname in ((self.app, a1), (self.loc1, l1), (self.app, a2), (self.loc2, l2), (self.dead, dead_end)):
            net.up(ns, ifname)

    def system_networks(self):
        """The app namespace's IPv4 addresses in the system's order, as
        `ip -4 addr` lists them (the same kernel listing getifaddrs reads)."""
        out = self.net.run_in(self.app, ["ip", "-4", "-o", "addr", "show"]).stdout
        found = []
        for line in out.splitlines():
            address, prefix = line.split()[3].split("/")
            found.append((address, int(prefix)))
        return found

    def close(self):
        self.net.close()
        subprocess.run(["rm", "-rf", self.tmp], check=False)


class Reader(threading.Thread):
    """Reads a pipe line by line into a callback, then calls `on_end`."""

    def __init__(self, stream, on_line, on_end=lambda: None):
        super().__init__(daemon=True)
        self.stream, self.on_line, self.on_end = stream, on_line, on_end
        self.start()

    def run(self):
        try:
            for raw in self.stream:
                self.on_line(raw.decode("utf-8", "replace").rstrip("\n"))
        finally:
            self.on_end()


class StartFailure(RuntimeError):
    """A program of the test (a simulated locator, the app) that never came
    up: one failure of the run, whose later checks would mean nothing."""


class Watched:
    """Output of a started program, waited on by its progress: a wait ends
    when its condition holds, when the program's output has ended (it can
    make no more progress), or after its bound."""

    def _watch(self, process, on_stdout, on_stderr):
        self.lock = threading.Condition()
        self.streams_open = 2

        def ended():
            with self.lock:
                self.streams_open -= 1
                self.lock.notify_all()

        Reader(process.stdout, on_stdout, ended)
        Reader(process.stderr, on_stderr, ended)

    def wait(self, predicate, timeout=WAIT):
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                value = predicate()
                left = deadline - time.monotonic()
                if value or left <= 0 or self.streams_open == 0:
                    return value
                self.lock.wait(left)


class Probe(Watched):
    """tarnwick-devices-probe in a namespace: calls, events, console lines."""

    def __init__(self, topology, path, ns=None, flags=()):
        self.topology = topology
        self.process = topology.net.spawn(ns or topology.app, [path, *flags], stdin=subprocess.PIPE,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.replies = {}
        self.events = []
        self.stdout = []  # console lines (not JSON)
        self.stderr = []
        self.next_id = 1
        self._watch(self.process, self._on_stdout, self._on_stderr)

    def _on_stdout(self, line):
        with self.lock:
            if line.startswith("{"):
                record = json.loads(line)
                if "event" in record:
                    self.events.append((time.monotonic(), record))
                else:
                    self.replies[record["id"]] = record
            else:
                self.stdout.append(line)
            self.lock.notify_all()

    def _on_stderr(self, line):
        with self.lock:
            self.stderr.append(line)
            self.lock.notify_all()

    def started(self, timeout=WAIT):
        """(udp port or None, http port or None) once both services reported."""

        def ports():
            udp = http = None
            for line in self.stdout:
                m = re.fullmatch(r"udp socket bound to port (\d+)", line)
                udp = int(m.group(1)) if m else udp
                m = re.fullmatch(r"HTTP Server listening on 0\.0\.0\.0:(\d+)", line)
                http = int(m.group(1)) if m else http
            udp_done = udp is not None or any(l.startswith("error binding udp socket: ") for l in self.stderr)
            http_done = http is not None or any(l.startswith("Error binding to port: ") for l in self.stderr)
            return (udp, http) if udp_done and http_done else None

        return self.wait(ports, timeout)

    def send(self, name, args=None):
        with self.lock:
            call_id = self.next_id
            self.next_id += 1
        line = json.dumps({"name": name, "args": args if args is not None else {}, "id": call_id})
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        return call_id

    def result(self, call_id, timeout=WAIT):
        reply = self.wait(lambda: self.replies.get(call_id), timeout)
        if not reply:
            return ("timeout", None)
        return ("ok", reply["ok"]) if "ok" in reply else ("err", reply["err"])

    def call(self, name, args=None, timeout=WAIT):
        return self.result(self.send(name, args), timeout)

    def udp_events(self, predicate=lambda payload: True):
        with self.lock:
            return [(t, r["payload"]) for t, r in self.events if r["event"] == "udp" and predicate(r["payload"])]

    def wait_events(self, count, predicate=lambda payload: True, timeout=WAIT):
        self.wait(lambda: len(self.udp_events(predicate)) >= count, timeout)
        return self.udp_events(predicate)

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass


def text_of(payload):
    return bytes(payload["data"]).decode("utf-8", "replace")


class Sim(Watched):
    """A simulated locator (or, with --record-only, a listener) in a namespace.

    Started with wait=False, it is waited for later by `started()`, so that
    many can start side by side (see start_all)."""

    def __init__(self, topology, ns, name, *flags, wait=True):
        self.topology = topology
        self.name = name
        self.control_path = os.path.join(topology.tmp, name + ".ctl")
        argv = [PYTHON, SIM, "--control", self.control_path, *flags]
        self.process = topology.net.spawn(ns, argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.log = []
        self.errors = []
        self._watch(self.process, self._on_line, self.errors.append)
        if wait:
            self.started()

    def started(self):
        """Waits for the locator's "ready" line while it runs; a locator that
        ended or never got there is a StartFailure."""
        if self.wait(lambda: any(r["event"] == "ready" for r in self.log)):
            return self
        state = "ended with exit code %s" % self.process.poll() if self.process.poll() is not None \
            else "printed no ready line within %d s" % WAIT
        raise StartFailure("simulated locator %s did not start: it %s; its errors: %s"
                           % (self.name, state, self.errors[-5:]))

    def _on_line(self, line):
        with self.lock:
            self.log.append(json.loads(line))
            self.lock.notify_all()

    def records(self, event):
        with self.lock:
            return [r for r in self.log if r["event"] == event]

    def control(self, **message):
        import socket

        key = "fault" if "fault" in message else "pong"
        count = len(self.records(key))
        with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as s:
            s.sendto(json.dumps(message).encode(), self.control_path)
        self.wait(lambda: len(self.records(key)) > count)


def start_all(sims):
    """Waits for simulated locators started side by side (wait=False); the
    first that did not start is a StartFailure."""
    for sim in sims:
        sim.started()
    return sims


class Checker:
    """Collects failed expectations so one run reports all of them."""

    def __init__(self, group):
        self.group = group
        self.failures = []
        self.count = 0
        self.started = time.monotonic()

    def expect(self, condition, what, detail=""):
        self.count += 1
        if not condition:
            self.failures.append("%s%s" % (what, (": %s" % detail) if detail else ""))
            print("FAIL  %s" % self.failures[-1], flush=True)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, what, "got %r, expected %r" % (actual, expected))

    def section(self, title):
        print("----  %s  (+%.2f s)" % (title, time.monotonic() - self.started), flush=True)

    def finish(self, started):
        seconds = time.monotonic() - started
        if self.failures:
            print("%s: %d of %d checks failed (%.1f s)" % (self.group, len(self.failures), self.count, seconds))
            return 1
        print("%s: all %d checks passed (%.1f s)" % (self.group, self.count, seconds))
        return 0


def clients(topology, ns, *args, timeout=WAIT, stdin=None):
    """Runs clients.py in a namespace and answers its last JSON line."""
    done = topology.net.run_in(ns, [PYTHON, CLIENTS, *args], timeout=timeout, input=stdin)
    if done.returncode != 0:
        raise RuntimeError("clients.py %s failed: %s" % (args[0], done.stderr))
    return json.loads(done.stdout.strip().splitlines()[-1])


def curl(topology, ns, url, *args):
    """One curl request in a namespace: (status, headers as a list of
    (name, value), body bytes). Headers keep their order and case."""
    head = os.path.join(topology.tmp, "curl.head")
    body = os.path.join(topology.tmp, "curl.body")
    for path in (head, body):
        if os.path.exists(path):
            os.unlink(path)
    done = topology.net.run_in(ns, ["curl", "-s", "--noproxy", "*", "-D", head, "-o", body, *args, url],
                               text=False, timeout=WAIT)
    if done.returncode not in (0, 18):  # 18: body shorter than Content-Length (HEAD via -X)
        raise RuntimeError("curl failed (%d): %s" % (done.returncode, done.stderr))
    with open(head, "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if ":" in line]
    data = b""
    if os.path.exists(body):
        with open(body, "rb") as f:
            data = f.read()
    return status, headers, data


def header(headers, name):
    values = [v for n, v in headers if n.lower() == name.lower()]
    return values[0] if values else None


def skip_if_unavailable():
    from netns import SKIP, unavailable_reason

    reason = unavailable_reason()
    if reason:
        print("SKIP: network scenario tests need root and `ip netns` (%s)" % reason)
        sys.exit(SKIP)
