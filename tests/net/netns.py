"""Private test networks made of network namespaces joined by veth pairs.

Everything a test creates lives inside namespaces named "twnet-<pid>-<role>"
(pid: the harness process, in hex), so nothing appears in the host namespace:
each veth pair is created with both ends directly inside their namespaces,
addresses are in 10.77.0.0/16 and no namespace has a default route.

Leftovers of earlier runs (namespaces whose harness pid is gone) are deleted
first. At the end, on SIGINT/SIGTERM or at exit, the processes the harness
started are ended by their pid and the namespaces are deleted (which removes
the veths). Needs root and iproute2's `ip netns`.
"""

import atexit
import os
import re
import signal
import subprocess
import time

PREFIX = "twnet"
SKIP = 77  # exit code CTest reads as "skipped"

# The node that the runs start (the page scripts, node's test runner) is the
# project's own when setup installed one into .node/ (scripts/node.sh): the
# system's may be too old for them.
_NODE_BIN = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".node", "bin"))
if os.access(os.path.join(_NODE_BIN, "node"), os.X_OK) and _NODE_BIN not in os.environ.get("PATH", "").split(":"):
    os.environ["PATH"] = _NODE_BIN + os.pathsep + os.environ.get("PATH", "")

_NAME = re.compile(r"^%s-([0-9a-f]+)-" % PREFIX)


def _ip(*args, check=True):
    return subprocess.run(["ip", *args], check=check, capture_output=True, text=True)


def unavailable_reason():
    """Why test networks cannot be made here, or None."""
    if os.geteuid() != 0:
        return "network namespaces need root"
    try:
        _ip("netns", "list")
    except (OSError, subprocess.CalledProcessError) as error:
        return "`ip netns` is not available: %s" % error
    probe = "%s-%x-check" % (PREFIX, os.getpid())
    try:
        _ip("netns", "add", probe)
    except subprocess.CalledProcessError as error:
        return "cannot create a network namespace: %s" % error.stderr.strip()
    _ip("netns", "del", probe, check=False)
    return None


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def remove_leftovers():
    """Deletes namespaces of earlier runs whose harness is gone."""
    listing = _ip("netns", "list", check=False).stdout
    for line in listing.splitlines():
        name = line.split()[0] if line.split() else ""
        match = _NAME.match(name)
        if match and not _alive(int(match.group(1), 16)):
            _ip("netns", "del", name, check=False)


class TestNet:
    """The namespaces, veths and processes of one harness run."""

    def __init__(self):
        self.run = "%x" % os.getpid()
        self.namespaces = []
        self.processes = []
        self._closed = False
        remove_leftovers()
        atexit.register(self.close)
        for sig in (signal.SIGINT, signal.SIGTERM):
            signal.signal(sig, self._on_signal)

    def _on_signal(self, signum, _frame):
        self.close()
        raise SystemExit(128 + signum)

    # --- building -----------------------------------------------------------
    def namespace(self, role):
        name = "%s-%s-%s" % (PREFIX, self.run, role)
        _ip("netns", "add", name)
        self.namespaces.append(name)
        _ip("-n", name, "link", "set", "lo", "up")
        return name

    def ifname(self, tag):
        """An interface name unique to this run (at most 15 characters)."""
        name = "%s%s" % (tag, self.run)
        assert len(name) <= 15, name
        return name

    def veth(self, ns_a, tag_a, ns_b, tag_b):
        """A veth pair with one end in each namespace; answers both names."""
        a, b = self.ifname(tag_a), self.ifname(tag_b)
        _ip("link", "add", a, "netns", ns_a, "type", "veth", "peer", "name", b, "netns", ns_b)
        return a, b

    def address(self, ns, ifname, cidr):
        assert cidr.startswith("10.77.") or cidr.startswith("169.254."), cidr
        _ip("-n", ns, "addr", "add", cidr, "dev", ifname)

    def up(self, ns, ifname):
        _ip("-n", ns, "link", "set", ifname, "up")

    # --- running ------------------------------------------------------------
    def command(self, ns, argv):
        return ["ip", "netns", "exec", ns, *argv]

    def spawn(self, ns, argv, **popen_args):
        """Starts argv inside ns (`ip netns exec` replaces itself with argv,
        so the recorded pid is the program's own)."""
        process = subprocess.Popen(self.command(ns, argv), **popen_args)
        self.processes.append(process)
        return process

    def run_in(self, ns, argv, **run_args):
        run_args.setdefault("capture_output", True)
        run_args.setdefault("text", True)
        return subprocess.run(self.command(ns, argv), **run_args)

    # --- ending -------------------------------------------------------------
    def close(self):
        if self._closed:
            return
        self._closed = True
        for process in self.processes:
            if process.poll() is None:
                try:
                    os.kill(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 2
        for process in self.processes:
            try:
                process.wait(max(0.01, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                try:
                    os.kill(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        for name in reversed(self.namespaces):
            _ip("netns", "del", name, check=False)
        self.namespaces = []
