#!/usr/bin/python3
"""Aggregate download throughput of the HTTP file service against nginx.

  bench/net/http_throughput.py --probe PATH/tarnwick-devices-probe [--clients 64] [--rounds 40] [--size-mb 2]

Both servers run in one private network namespace (only its loopback is up)
on the same machine in the same run, and serve the same file: the probe's
service (file registered with add_file) and nginx started from a temporary
configuration on 127.0.0.1 and a free port (sendfile on, no access log, one
worker per processor) and stopped by its pid. The load is `clients` curl
processes at once, each downloading the whole file `rounds` times over one
keep-alive connection. Each server is measured three times, alternating; the
best time of each counts. Prints MB/s for both and the ratio (aim: >= 0.7).
Needs root and `ip netns`.
"""

import argparse
import json
import os
import shutil
import signal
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
    options = parser.parse_args()
    reason = unavailable_reason()
    if reason:
        print("skipped: %s" % reason)
        return 0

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
        for _ in range(3):
            ours.append(load(net, ns, ours_url, options.clients, options.rounds))
            theirs.append(load(net, ns, nginx_url, options.clients, options.rounds))
        total = len(data) * options.clients * options.rounds
        ours_rate = total / min(ours) / 1e6
        nginx_rate = total / min(theirs) / 1e6
        print("file %.1f MB, %d clients x %d downloads each (%.0f MB per run), %d processors" % (
            len(data) / 1e6, options.clients, options.rounds, total / 1e6, os.cpu_count()))
        print("tarnwick file service: %8.0f MB/s   (runs: %s s)" % (ours_rate, ", ".join("%.2f" % t for t in ours)))
        print("nginx:                 %8.0f MB/s   (runs: %s s)" % (nginx_rate, ", ".join("%.2f" % t for t in theirs)))
        print("ratio (ours / nginx):  %8.2f" % (ours_rate / nginx_rate))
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
