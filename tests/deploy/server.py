#!/usr/bin/env python3
"""A simulated deployment server for the tests, on loopback only.

It answers the five requests of a deployment (login, upload, status,
uninstall, install) with tokens and CORS answers (preflights included), plays
the failure scenarios the tests choose, and records every request and every
uploaded body. Standard library only.

    python3 tests/deploy/server.py [--password PW] [--host ADDRESS]

prints one line {"port": P, "refused_port": R} on standard output once it
listens (R is a loopback port with nothing listening) and serves until its
standard input closes or it is ended. The tests steer it on the same port:

    POST /__control/scenario {"scenario": NAME, "polls": K,
                              "status": S, "location": BASE,
                              "cache": C}                      choose a scenario
    GET  /__control/requests                                   the recorded requests
    GET  /__control/upload                                     the last uploaded body
    GET  /__control/huge                                       bytes of huge answers sent
    GET  /__control/tokens                                     the tokens given out, in order
    POST /__control/release                                    let held requests go on
    POST /__control/reset                                      forget the records

Scenarios: "ok" (the service runs and is gone K status polls after the
uninstall), "not-installed", "never-stops", "empty-token", "non-json",
"upload-413", "upload-500", "uninstall-500", "install-500",
"hang:<path>" (requests to that path, their preflights included, are taken
and never answered), "redirect:<path>" (requests to that path are answered
with status S, 307 by default, and a Location of BASE followed by the path;
their preflights are answered as usual), "huge:<path>" (requests to that
path get a 512 MiB answer of spaces with no Content-Length, written at most
a chunk of 64 KiB a millisecond until the client goes away), "hold:<path>"
(requests to that path wait until /__control/release, then are answered as
in "ok") and "crlf-token" (the login's token holds a line break, so it can
be no header value).

C marks every status answer as a cache may keep it: "max-age"
(Cache-Control: max-age=600) or "last-modified" (only a Last-Modified a
year old, which a cache takes as fresh for weeks); none by default.
"""

import argparse
import email.utils
import ipaddress
import json
import secrets
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOOPBACK = "127.0.0.1"
HUGE_ANSWER_BYTES = 512 * 1024 * 1024
HUGE_CHUNK = b" " * 65536
# A pause after each chunk of a huge answer: at most about 64 MB a second, so
# that what was written once the client went away counts the client's reading
# rather than how fast loopback is (the web view's network process reads on
# for a while after the page has cancelled the body).
HUGE_CHUNK_PAUSE_S = 0.001
# Besides loopback, only addresses of the test namespaces may be served.
TEST_NETWORK = ipaddress.ip_network("10.77.0.0/16")


class State:
    def __init__(self, password):
        self.lock = threading.Lock()
        self.password = password
        self.scenario = "ok"
        self.polls = 2
        self.redirect_status = 307
        self.redirect_location = ""
        self.huge_sent = 0
        self.cache = ""
        self.released = threading.Event()
        self.issued = []
        self.tokens = set()
        self.requests = []
        self.upload = b""
        self.installed = True
        self.running = True
        self.polls_left = 0
        self.stopping = threading.Event()

    def choose(self, scenario, polls, status=307, location="", cache=""):
        with self.lock:
            self.scenario = scenario
            self.polls = polls
            self.redirect_status = status
            self.redirect_location = location
            self.cache = cache
            self.released.clear()
            self.installed = scenario != "not-installed"
            self.running = self.installed
            self.polls_left = 0

    def reset(self):
        with self.lock:
            self.requests = []
            self.upload = b""
            self.huge_sent = 0
            self.issued = []


class Handler(BaseHTTPRequestHandler):
    server_version = "SimZrv/1"
    protocol_version = "HTTP/1.1"

    @property
    def state(self):
        return self.server.state

    def log_message(self, *args):
        pass

    # ---- answers -----------------------------------------------------------

    def cors(self):
        origin = self.headers.get("Origin")
        self.send_header("Access-Control-Allow-Origin", origin if origin else "*")
        self.send_header("Vary", "Origin")

    def answer(self, status, body=b"", content_type="application/json", headers=()):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.cors()
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "origin": self.headers.get("Origin"),
            "contentType": self.headers.get("Content-Type"),
            "authorization": self.headers.get("Authorization"),
            "length": len(body),
        }
        if self.command == "POST" and self.path == "/api/auth":
            # What the page sent, kept only to check the request's shape.
            try:
                entry["json"] = json.loads(body)
            except ValueError:
                entry["json"] = None
        with self.state.lock:
            self.state.requests.append(entry)

    def hangs(self):
        scenario = self.state.scenario
        if scenario.startswith("hang:") and self.path == scenario[len("hang:"):]:
            # Take the request and never answer; the connection stays open
            # until the server stops.
            self.state.stopping.wait()
            self.close_connection = True
            return True
        if scenario.startswith("hold:") and self.path == scenario[len("hold:"):]:
            while not self.state.released.wait(0.05):
                if self.state.stopping.is_set():
                    self.close_connection = True
                    return True
        return False

    def cache_headers(self):
        """What marks a status answer as one a cache may keep."""
        if self.state.cache == "max-age":
            return [("Cache-Control", "max-age=600")]
        if self.state.cache == "last-modified":
            a_year_ago = email.utils.formatdate(time.time() - 365 * 24 * 3600, usegmt=True)
            return [("Last-Modified", a_year_ago)]
        return []

    def diverts(self):
        """Plays "redirect:<path>" and "huge:<path>"; True when it answered."""
        scenario = self.state.scenario
        kind, _, path = scenario.partition(":")
        if path != self.path or kind not in ("redirect", "huge"):
            return False
        if kind == "redirect":
            self.send_response(self.state.redirect_status)
            self.cors()
            self.send_header("Location", self.state.redirect_location + self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return True
        # No length: the answer ends when the connection does.
        self.close_connection = True
        self.send_response(200)
        self.cors()
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        self.end_headers()
        sent = 0
        try:
            while sent < HUGE_ANSWER_BYTES:
                self.wfile.write(HUGE_CHUNK)
                time.sleep(HUGE_CHUNK_PAUSE_S)
                sent += len(HUGE_CHUNK)
                with self.state.lock:
                    self.state.huge_sent += len(HUGE_CHUNK)
        except OSError:
            pass
        return True

    def authorized(self):
        given = self.headers.get("Authorization", "")
        token = given[len("Bearer "):] if given.startswith("Bearer ") else None
        with self.state.lock:
            return token in self.state.tokens

    # ---- methods ------------------------------------------------------------

    def do_OPTIONS(self):
        self.record(b"")
        if self.hangs():
            return
        self.send_response(204)
        self.cors()
        self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "Content-Type, Authorization")
        self.send_header("Access-Control-Max-Age", "0")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        if self.path.startswith("/__control/"):
            return self.control()
        self.record(b"")
        if self.hangs() or self.diverts():
            return
        if self.path != "/api/status/master":
            return self.answer(404, {"error": "not found"})
        if not self.authorized():
            return self.answer(401, {"error": "unauthorized"})
        state = self.state
        with state.lock:
            if state.scenario == "never-stops":
                status = "RUNNING"
            elif state.running:
                status = "RUNNING"
            elif not state.installed:
                if state.polls_left > 0:
                    state.polls_left -= 1
                    status = "RUNNING"
                else:
                    status = "NOT_INSTALLED"
            else:
                status = "RUNNING"
        self.answer(200, {"status": status}, headers=self.cache_headers())

    def do_POST(self):
        if self.path.startswith("/__control/"):
            return self.control()
        body = self.body()
        self.record(body)
        if self.hangs() or self.diverts():
            return
        if self.path != "/api/auth":
            return self.answer(404, {"error": "not found"})
        scenario = self.state.scenario
        if scenario == "non-json":
            return self.answer(200, "<html><body>gateway</body></html>", "text/html")
        try:
            password = json.loads(body).get("password")
        except (ValueError, AttributeError):
            password = None
        if password != self.state.password:
            return self.answer(401, {"error": "wrong password"})
        if scenario == "empty-token":
            return self.answer(200, {"token": ""})
        token = secrets.token_hex(16)
        if scenario == "crlf-token":
            token = f"{token}\r\nX-Token: {secrets.token_hex(8)}"
        with self.state.lock:
            self.state.tokens.add(token)
            self.state.issued.append(token)
        self.answer(200, {"token": token})

    def do_PUT(self):
        body = self.body()
        self.record(body)
        if self.hangs() or self.diverts():
            return
        if self.path not in ("/api/tw", "/api/uninstall/master", "/api/install/master"):
            return self.answer(404, {"error": "not found"})
        if not self.authorized():
            return self.answer(401, {"error": "unauthorized"})
        state = self.state
        scenario = state.scenario
        if self.path == "/api/tw":
            if scenario in ("upload-413", "upload-500"):
                return self.answer(int(scenario[-3:]), {"error": "upload refused"})
            with state.lock:
                state.upload = body
            return self.answer(200, {"size": len(body)})
        if self.path == "/api/uninstall/master":
            if scenario == "uninstall-500":
                return self.answer(500, {"error": "uninstall failed"})
            with state.lock:
                state.running = False
                state.installed = False
                state.polls_left = state.polls
            return self.answer(200, {})
        if scenario == "install-500":
            return self.answer(500, {"error": "install failed"})
        with state.lock:
            state.installed = True
            state.running = True
        self.answer(200, {})

    def control(self):
        state = self.state
        name = self.path[len("/__control/"):]
        if self.command == "GET" and name == "requests":
            with state.lock:
                return self.answer(200, list(state.requests))
        if self.command == "GET" and name == "tokens":
            with state.lock:
                return self.answer(200, list(state.issued))
        if self.command == "POST" and name == "release":
            self.body()
            state.released.set()
            return self.answer(200, {})
        if self.command == "GET" and name == "huge":
            with state.lock:
                return self.answer(200, {"sent": state.huge_sent})
        if self.command == "GET" and name == "upload":
            with state.lock:
                return self.answer(200, state.upload, "application/octet-stream")
        if self.command == "POST" and name == "scenario":
            order = json.loads(self.body() or b"{}")
            state.choose(
                order.get("scenario", "ok"),
                int(order.get("polls", 2)),
                int(order.get("status", 307)),
                str(order.get("location", "")),
                str(order.get("cache", "")),
            )
            return self.answer(200, {})
        if self.command == "POST" and name == "reset":
            self.body()
            state.reset()
            return self.answer(200, {})
        self.answer(404, {"error": "no such control"})


def refused_port(host):
    """A port of `host` that nothing listens on (bound, then closed)."""
    with socket.socket() as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--password", default="pw")
    parser.add_argument("--host", default=LOOPBACK, help="127.0.0.1, or an address in 10.77.0.0/16")
    args = parser.parse_args()
    host = ipaddress.ip_address(args.host)
    if not (host.is_loopback or host in TEST_NETWORK):
        parser.error("the simulated server listens only on loopback or in the test network")
    server = ThreadingHTTPServer((args.host, 0), Handler)
    server.daemon_threads = True
    server.state = State(args.password)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    print(json.dumps({"port": server.server_address[1], "refused_port": refused_port(args.host)}), flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    server.state.stopping.set()
    server.shutdown()


if __name__ == "__main__":
    main()
