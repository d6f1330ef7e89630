#!/usr/bin/python3
"""Aggregate download throughput of the HTTP file service against nginx.

  bench/net/http_throughput.py --probe PATH/tarnwick-devices-probe [--clients 64] [--rounds 40] [--size-mb 2]

Both servers run in one private network namespace (only its loopback is up)
on the same machine in the same run, and serve the same file: the probe's
service (file registered with add_file) and nginx started from a temporary
configuration on 127.0.0.1 and a free port (sendfile on, no access log, one
worker per processor) and stopped by its pid. The load is `clients` curl
processes at once, each downloading the whole file `rounds` times over one
keep-alive connection; a run is timed from the start of the first curl to
the end of the last (wall time, curl's own start and work included, so it is
a figure of this machine as a whole, clients and server together). After a
warm-up of each, the servers take turns, `runs` runs each.

Prints what it measured: the file's size, the clients and downloads, the
bytes moved per run, every run's wall time, the best and the median run of
each server as MB/s (bytes moved / wall time, 1 MB = 10^6 bytes), the two
ratios (ours / nginx; aim: >= 0.7), the processors and the load average
before the bench and after it. The load average before says how much other
work ran (and so how far the figures can be trusted); the one after counts
the bench's own clients too. Needs root and `ip netns`.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "net"))

from netns import TestNet, unavailable_reason  # noqa: E402

NGINX_CONF = """
daemon off;
master_process on;
worker_processes auto;
pid {tmp}/nginx.pid;
error_log {tmp}/nginx-error.log warn;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path {tmp}/body;
  proxy_temp_path {tmp}/proxy;
  fastcgi_temp_path {tmp}/fastcgi;
  uwsgi_temp_path {tmp}/uwsgi;
  scgi_temp_path {tmp}/scgi;
  server {{
    listen 127.0.0.1:{port};
    root {tmp}/www;
  }}
}}
"""


def free_port(net, ns):
    """A port free on the namespace's loopback (asked of the system there)."""
    code = "import socket; s=socket.socket(); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])"
    return int(net.run_in(ns, ["/usr/bin/python3", "-c", code]).stdout)


def wait_listening(net, ns, port):
    code = ("import socket,sys,time\nfor _ in range(200):\n  try:\n    socket.create_connection(('127.0.0.1',%d),1).close();"
            " sys.exit(0)\n  except OSError: time.sleep(0.02)\nsys.exit(1)" % port)
    return net.run_in(ns, ["/usr/bin/python3", "-c", code]).returncode == 0


def load(net, ns, url, clients, rounds):
    """Seconds for `clients` curl processes, each fetching url `rounds` times."""
    argv = ["curl", "-s", "--noproxy", "*", "-o", "/dev/null"]
    for _ in range(rounds - 1):
        argv += [url, "-o", "/dev/null"]
    argv.append(url)
    began = time.monotonic()
    processes = [subprocess.Popen(net.command(ns, argv)) for _ in range(clients)]
    failed = sum(1 for p in processes if p.wait() != 0)
    seconds = time.monotonic() - began
    if failed:
        raise RuntimeError("%d curl clients failed on %s" % (failed, url))
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--clients", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--size-mb", type=float, default=2)
    parser.add_argument("--runs", type=int, default=3, help="timed runs of each server")
    options = parser.parse_args()
    reason = unavailable_reason()
    if reason:
        print("skipped: %s" % reason)
        return 0

    before = os.getloadavg()  # before anything of this bench runs
    net = TestNet()
    tmp = tempfile.mkdtemp(prefix="twnet-bench-")
    os.chmod(tmp, 0o755)  # nginx's workers drop to an unprivileged user
    nginx = probe = None
    try:
        ns = net.namespace("bench")
        os.makedirs(os.path.join(tmp, "www"))
        data = os.urandom(int(options.size_mb * 1024 * 1024))
        path = os.path.join(tmp, "www", "fw.bin")
        with open(path, "wb") as f:
            f.write(data)

        probe = net.spawn(ns, [options.probe], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        port = None
        while port is None:
            line = probe.stdout.readline().decode()
            if not line:
                raise RuntimeError("probe ended before its HTTP service started")
            if line.startswith("HTTP Server listening on "):
                port = int(line.rsplit(":", 1)[1])
        probe.stdin.write(json.dumps({"name": "add_file", "args": {"filename": "fw.bin", "path": path}, "id": 1}).encode() + b"\n")
        probe.stdin.flush()
        answer = probe.stdout.readline().decode()
        while answer and not answer.startswith("{"):  # the UDP start line may come late
            answer = probe.stdout.readline().decode()
        if '"ok":null' not in answer:
            raise RuntimeError("add_file failed: " + answer)

        nginx_port = free_port(net, ns)
        conf = os.path.join(tmp, "nginx.conf")
        with open(conf, "w") as f:
            f.write(NGINX_CONF.format(tmp=tmp, port=nginx_port))
        nginx = net.spawn(ns, [shutil.which("nginx") or "/usr/sbin/nginx", "-c", conf, "-p", tmp])
        if not wait_listening(net, ns, nginx_port):
            raise RuntimeError("nginx did not start: see %s/nginx-error.log" % tmp)

        ours_url = "http://127.0.0.1:%d/fw.bin" % port
        nginx_url = "http://127.0.0.1:%d/fw.bin" % nginx_port
        load(net, ns, ours_url, 8, 2)  # warm both up
        load(net, ns, nginx_url, 8, 2)
        ours, theirs = [], []
        for _ in range(options.runs):
            ours.append(load(net, ns, ours_url, options.clients, options.rounds))
            theirs.append(load(net, ns, nginx_url, options.clients, options.rounds))
        after = os.getloadavg()
        total = len(data) * options.clients * options.rounds
        print("file: %d bytes (%.1f MB), the same file from both servers, on loopback in one namespace" % (
            len(data), len(data) / 1e6))
        print("load: %d curl clients at once, each downloading the file %d times over one keep-alive connection" % (
            options.clients, options.rounds))
        print("bytes moved per run: %d (%.0f MB); %d runs per server, taking turns, after a warm-up" % (
            total, total / 1e6, options.runs))
        print("machine: %d processors; load average (1, 5, 15 min) %.1f %.1f %.1f before the bench, %.1f %.1f %.1f"
              " after it (its own clients count there)" % ((os.cpu_count(),) + before + after))
        rates = {}
        for name, times in (("tarnwick file service", ours), ("nginx", theirs)):
            best, median = min(times), statistics.median(times)
            rates[name] = (total / best / 1e6, total / median / 1e6)
            print("%-22s wall s per run: %s; best %.3f s = %.0f MB/s, median %.3f s = %.0f MB/s" % (
                name + ":", " ".join("%.3f" % t for t in times), best, rates[name][0], median, rates[name][1]))
        ours_rate, nginx_rate = rates["tarnwick file service"], rates["nginx"]
        print("ratio (ours / nginx): %.2f best to best, %.2f median to median" % (
            ours_rate[0] / nginx_rate[0], ours_rate[1] / nginx_rate[1]))
    finally:
        if nginx is not None and nginx.poll() is None:
            os.kill(nginx.pid, signal.SIGQUIT)  # graceful stop of the master and its workers
            try:
                nginx.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(nginx.pid, signal.SIGTERM)
                nginx.wait()
        if probe is not None and probe.poll() is None:
            probe.stdin.close()
            probe.wait(5)
        net.close()
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
