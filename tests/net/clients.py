#!/usr/bin/python3
"""Traffic makers the network tests run inside a namespace (standard library only).

  clients.py send --to A:P --hex HEX | --size N      one datagram
  clients.py udp-burst --to A:P --senders S --count N [--malformed]
  clients.py http-load --url URL --file PATH --clients C [--stallers K] [--droppers K]
  clients.py slow-get --url URL                        (see slow_get)
  clients.py trickle --url URL --connections N --fresh K  (see trickle)
  clients.py raw --to A:P --request TEXT               one request, the whole answer

Each prints one JSON line with what it saw.
"""

import argparse
import hashlib
import http.client
import json
import random
import resource
import selectors
import socket
import struct
import sys
import threading
import time
import urllib.parse


def emit(**record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def endpoint(text):
    host, _, port = text.rpartition(":")
    return host, int(port)


# --- UDP -----------------------------------------------------------------------
def send(options):
    data = bytes.fromhex(options.hex) if options.hex is not None else bytes(i % 251 for i in range(options.size))
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("0.0.0.0", 0))
        s.sendto(data, endpoint(options.to))
        emit(sent=len(data), local_port=s.getsockname()[1])


def udp_burst(options):
    """`senders` sockets, each sending `count` distinct datagrams "b<s>-<i>",
    all at once; with --malformed, first some odd datagrams from other sockets."""
    target = endpoint(options.to)
    odd = 0
    if options.malformed:
        rng = random.Random(7)
        odd_datagrams = [b"", bytes(65507), bytes(rng.randrange(256) for _ in range(1500)), b"\xff\xfe\x00AT+",
                         b"\x55\x00\x0c", b"AT+" + b"\x80" * 100]
        for data in odd_datagrams:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:  # closed right after sending
                s.sendto(data, target)
                odd += 1
    sockets = []
    for _ in range(options.senders):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("0.0.0.0", 0))
        sockets.append(s)
    start = threading.Barrier(options.senders)

    def run(index):
        start.wait()
        for i in range(options.count):
            sockets[index].sendto(b"b%d-%d" % (index, i), target)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(options.senders)]
    began = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    emit(sent=options.senders * options.count, odd=odd, seconds=time.monotonic() - began,
         ports=[s.getsockname()[1] for s in sockets])


# --- HTTP ----------------------------------------------------------------------
def http_load(options):
    """`clients` threads each download the file whole, then in ranges, and
    compare every byte; `stallers` open a download and stop reading;
    `droppers` read part of the body and reset the connection."""
    parts = urllib.parse.urlsplit(options.url)
    host, port, path = parts.hostname, parts.port, parts.path
    with open(options.file, "rb") as f:
        expected = f.read()
    size = len(expected)
    errors = []
    lock = threading.Lock()

    def fail(text):
        with lock:
            errors.append(text)

    stalled = []
    for _ in range(options.stallers):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect((host, port))
        s.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path.encode())
        s.recv(100)
        stalled.append(s)

    def dropper():
        s = socket.socket()
        s.connect((host, port))
        s.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path.encode())
        got = 0
        while got < 16384:
            chunk = s.recv(4096)
            if not chunk:
                break
            got += len(chunk)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        s.close()  # reset mid-body

    def client(index):
        rng = random.Random(index)
        try:
            connection = http.client.HTTPConnection(host, port, timeout=30)
            connection.request("GET", path)
            answer = connection.getresponse()
            body = answer.read()
            if answer.status != 200 or body != expected:
                fail("client %d: whole download %d, %d bytes" % (index, answer.status, len(body)))
            cases = [(0, 1024), (size - 1, size), (size // 3, size // 2)]
            cases += [tuple(sorted((rng.randrange(size + 1), rng.randrange(size + 1)))) for _ in range(5)]
            for start, end in cases:
                connection.request("GET", path, headers={"Range": "%d-%d" % (start, end)})
                answer = connection.getresponse()
                body = answer.read()
                if answer.status != 206 or body != expected[start:end] or \
                        answer.getheader("Content-Range") != "bytes %d-%d/%d" % (start, end, size):
                    fail("client %d: range %d-%d gave %d, %d bytes" % (index, start, end, answer.status, len(body)))
            connection.request("GET", path, headers={"Range": "bytes=0-1023"})
            answer = connection.getresponse()
            if answer.read() != expected[:1023]:
                fail("client %d: bytes=0-1023" % index)
            connection.close()
        except (OSError, http.client.HTTPException) as error:
            fail("client %d: %s" % (index, error))

    droppers = [threading.Thread(target=dropper) for _ in range(options.droppers)]
    clients = [threading.Thread(target=client, args=(i,)) for i in range(options.clients)]
    began = time.monotonic()
    for t in droppers + clients:
        t.start()
    for t in droppers + clients:
        t.join()
    seconds = time.monotonic() - began
    # The stalled downloads are still open; the server keeps answering others.
    after = http.client.HTTPConnection(host, port, timeout=10)
    after.request("GET", path, headers={"Range": "0-10"})
    answer = after.getresponse()
    if answer.read() != expected[:10]:
        fail("request after the load failed")
    for s in stalled:
        s.close()
    emit(errors=errors, seconds=seconds, clients=options.clients, bytes=options.clients * size)


def slow_get(options):
    """Starts a download and reads 1000 bytes of its body, prints
    {"started": true}, waits for a line on standard input, then reads the
    rest and prints the body's size and sha256."""
    parts = urllib.parse.urlsplit(options.url)
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect((parts.hostname, parts.port))
    s.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % parts.path.encode())
    data = b""
    while b"\r\n\r\n" not in data or len(data.split(b"\r\n\r\n", 1)[1]) < 1000:
        data += s.recv(1000)
    emit(started=True)
    sys.stdin.readline()
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    emit(status=head.split(b"\r\n")[0].decode(), size=len(body), sha256=hashlib.sha256(body).hexdigest())


def trickle(options):
    """Opens `connections` connections that each send the start of a request
    and then one more header byte every half second, as a slow or hostile
    client would; once all are open, `fresh` ordinary clients download the
    file one after the other (each must be answered while the trickling ones
    hold their connections). Then waits until the server has ended every
    trickling connection, at most `wait` seconds, and prints how long each
    lasted."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    parts = urllib.parse.urlsplit(options.url)
    host, port, path = parts.hostname, parts.port, parts.path
    selector = selectors.DefaultSelector()
    opened = {}  # socket -> time it connected
    lasted = []  # seconds each trickling connection stayed open
    for _ in range(options.connections):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex((host, port))
        opened[s] = time.monotonic()
        selector.register(s, selectors.EVENT_WRITE)
    started = {}

    def step():
        """Sends what each connection is due to send; notes the ended ones."""
        now = time.monotonic()
        for key, events in selector.select(timeout=0):
            s = key.fileobj
            if events & selectors.EVENT_READ:
                try:
                    data = s.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    lasted.append(now - opened.pop(s))
                    selector.unregister(s)
                    s.close()
                    continue
            if events & selectors.EVENT_WRITE and s not in started:
                try:
                    s.send(b"GET %s HTTP/1.1\r\nHost: x\r\nX-Slow: " % path.encode())
                    started[s] = now
                    selector.modify(s, selectors.EVENT_READ)
                except OSError:
                    pass
        for s, last in list(started.items()):
            if s in opened and now - last >= 0.5:
                try:
                    s.send(b"a")
                    started[s] = now
                except OSError:
                    pass

    began = time.monotonic()
    while len(started) + len(lasted) < options.connections and time.monotonic() - began < 60:
        step()
        time.sleep(0.01)
    all_open = time.monotonic() - began
    fresh = []
    with open(options.file, "rb") as f:
        expected = f.read()
    for _ in range(options.fresh):
        done = threading.Event()
        result = {}

        def download():
            t0 = time.monotonic()
            try:
                connection = http.client.HTTPConnection(host, port, timeout=options.fresh_timeout)
                connection.request("GET", path)
                answer = connection.getresponse()
                body = answer.read()
                result.update(status=answer.status, whole=body == expected)
            except (OSError, http.client.HTTPException) as error:
                result.update(error=str(error))
            result["seconds"] = time.monotonic() - t0
            done.set()

        threading.Thread(target=download, daemon=True).start()
        while not done.is_set():  # the trickling clients keep trickling meanwhile
            step()
            time.sleep(0.01)
        fresh.append(result)
    ended_early = len(lasted)
    while opened and time.monotonic() - began < options.wait:
        step()
        time.sleep(0.01)
    emit(connections=options.connections, all_open_seconds=all_open, fresh=fresh, ended_early=ended_early,
         still_open=len(opened), longest=max(lasted) if lasted else None, ended=len(lasted))


def raw(options):
    """Sends one request text as it is and prints the whole answer (read to
    the end of the connection) as text."""
    host, port = endpoint(options.to)
    with socket.create_connection((host, port), timeout=10) as s:
        s.sendall(options.request.encode().decode("unicode_escape").encode("latin-1"))
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
    emit(response=answer.decode("latin-1"))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="what", required=True)
    p = sub.add_parser("send")
    p.add_argument("--to", required=True)
    p.add_argument("--hex")
    p.add_argument("--size", type=int, default=0)
    p = sub.add_parser("udp-burst")
    p.add_argument("--to", required=True)
    p.add_argument("--senders", type=int, default=4)
    p.add_argument("--count", type=int, default=500)
    p.add_argument("--malformed", action="store_true")
    p = sub.add_parser("http-load")
    p.add_argument("--url", required=True)
    p.add_argument("--file", required=True)
    p.add_argument("--clients", type=int, default=64)
    p.add_argument("--stallers", type=int, default=0)
    p.add_argument("--droppers", type=int, default=0)
    p = sub.add_parser("raw")
    p.add_argument("--to", required=True)
    p.add_argument("--request", required=True, help="request text; \\r\\n escapes allowed")
    p = sub.add_parser("slow-get")
    p.add_argument("--url", required=True)
    p = sub.add_parser("trickle")
    p.add_argument("--url", required=True)
    p.add_argument("--file", required=True)
    p.add_argument("--connections", type=int, default=1100)
    p.add_argument("--fresh", type=int, default=5)
    p.add_argument("--fresh-timeout", type=float, default=30)
    p.add_argument("--wait", type=float, default=50)
    options = parser.parse_args()
    {"send": send, "udp-burst": udp_burst, "http-load": http_load, "slow-get": slow_get, "trickle": trickle,
     "raw": raw}[options.what](options)


if __name__ == "__main__":
    main()
