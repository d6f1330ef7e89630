#!/usr/bin/python3
"""A simulated locator for the network tests (Python 3 standard library only).

It listens on 0.0.0.0:8880 UDP, like a locator, and speaks the device link's
AT text commands: plain ASCII "AT+<NAME>" or "AT+<NAME>=<arguments>", no line
terminator; a reply is "+OK<NAME>" followed by the command's content.

  AT+BLEDEVICE_INFO=?   ->  "+OKBLEDEVICE_INFO=" and 15 comma-separated fields
  AT+BLE_UPDATE=<url>   ->  downloads the firmware over HTTP in ranges and
                            reports "+OKBLE_UPDATE=<status>" datagrams

Commands live in one table (AT_COMMANDS, by name); frame commands (0x55 ...)
get their own table (FRAME_COMMANDS) when later work adds settings, restart,
reset and tag relays.

Every datagram received and sent, and each download step, is written to
standard output as one JSON line, for the harness:
  {"event": "rx", "from": "10.77.1.1:40000", "to": "10.77.1.255", "len": 19, "text": "AT+..."}
  {"event": "tx", "to": "10.77.1.1:40000", "from_port": 8880, "text": "+OK..."}
  {"event": "update", "status": "done", "size": n, "sha256": "...", "requests": k}

Faults, set by flags or at run time through the control socket (a UNIX
datagram socket given with --control; each datagram one JSON object such as
{"fault": "late", "ms": 1500}):
  none            answer at once from the 8880 socket
  silent          answer nothing
  late (ms)       answer after the delay
  wrong_sender    answer from another socket (another port)
Other control messages: {"ping": 1} answers {"pong": 1} on standard output.

--record-only makes it a plain listener that logs and never answers (used to
see what reaches the application's own namespace).
"""

import argparse
import hashlib
import http.client
import json
import os
import select
import socket
import struct
import sys
import threading
import urllib.parse

LOCATOR_PORT = 8880
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)
SIOCGIFNETMASK = 0x891B
CHANNEL_TABLE = "01:02:1a:50:51:19:1b:4f"

_print_lock = threading.Lock()


def log(**record):
    line = json.dumps(record, separators=(",", ":"))
    with _print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def as_text(data):
    try:
        return data.decode("ascii")
    except UnicodeDecodeError:
        return None


def interface_netmask(ifindex):
    """The netmask of the interface a datagram came in on, from the system."""
    import fcntl

    try:
        name = socket.if_indextoname(ifindex)
    except OSError:
        return "0.0.0.0"
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        request = struct.pack("256s", name.encode()[:15])
        try:
            answer = fcntl.ioctl(probe.fileno(), SIOCGIFNETMASK, request)
        except OSError:
            return "0.0.0.0"
    return socket.inet_ntoa(answer[20:24])


class Datagram:
    """One received datagram with where it came from and where it went."""

    def __init__(self, data, sender, local_ip, destination, ifindex):
        self.data = data
        self.sender = sender  # (ip, port)
        self.local_ip = local_ip  # our address on the interface it came in on
        self.destination = destination  # the header's destination (maybe a broadcast)
        self.ifindex = ifindex


class Locator:
    def __init__(self, options):
        self.options = options
        self.fault = options.fault
        self.late_ms = options.late_ms
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.socket.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        self.socket.bind(("0.0.0.0", options.port))
        self.other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the wrong sender
        self.other.bind(("0.0.0.0", 0))
        self.control = None
        if options.control:
            try:
                os.unlink(options.control)
            except FileNotFoundError:
                pass
            self.control = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
            self.control.bind(options.control)

    # --- transport ----------------------------------------------------------
    def receive(self):
        data, ancillary, _flags, sender = self.socket.recvmsg(65535, socket.CMSG_SPACE(12))
        local_ip = destination = "0.0.0.0"
        ifindex = 0
        for level, kind, payload in ancillary:
            if level == socket.IPPROTO_IP and kind == IP_PKTINFO and len(payload) >= 12:
                ifindex = struct.unpack("i", payload[:4])[0]
                local_ip = socket.inet_ntoa(payload[4:8])
                destination = socket.inet_ntoa(payload[8:12])
        return Datagram(data, sender, local_ip, destination, ifindex)

    def reply(self, to, data):
        """Answers `to`, honouring the current fault."""
        fault, delay = self.fault, self.late_ms / 1000.0
        if fault == "silent":
            log(event="dropped_reply", to="%s:%d" % to, text=as_text(data))
            return
        sender = self.other if fault == "wrong_sender" else self.socket

        def send():
            sender.sendto(data, to)
            log(event="tx", to="%s:%d" % to, from_port=sender.getsockname()[1], text=as_text(data))

        if fault == "late":
            threading.Timer(delay, send).start()
        else:
            send()

    def report(self, to, data):
        """Progress reports go out at once from the locator's own socket."""
        self.socket.sendto(data, to)
        log(event="tx", to="%s:%d" % to, from_port=self.options.port, text=as_text(data))

    # --- commands -----------------------------------------------------------
    def info_fields(self, datagram):
        o = self.options
        return [
            o.model,  # 1 model
            datagram.local_ip,  # 2 the address it reports
            o.mac,  # 3 MAC text
            "1",  # 4 not read by the application
            o.version,  # 5 firmware version
            o.dhcp,  # 6 DHCP flag ("0": DHCP on)
            o.scan_code,  # 7 scan channel code (LX430-TOP-M2)
            o.heartbeat_ip,  # 8 heartbeat server IP
            str(o.heartbeat_port),  # 9 heartbeat server port
            str(o.heartbeat_interval),  # 10 heartbeat interval
            interface_netmask(datagram.ifindex),  # 11 subnet mask
            o.gateway,  # 12 default gateway
            CHANNEL_TABLE,  # 13 channel table
            str(o.channel_mask),  # 14 channel mask
            "0",  # 15 not read by the application
        ]

    def on_info(self, datagram, argument):
        if argument != "?":
            return
        text = "+OKBLEDEVICE_INFO=" + ",".join(self.info_fields(datagram))
        self.reply(datagram.sender, text.encode())

    def on_update(self, datagram, argument):
        threading.Thread(target=self.download, args=(datagram.sender, argument), daemon=True).start()

    def download(self, to, url):
        def progress(status):
            self.report(to, ("+OKBLE_UPDATE=" + status).encode())

        try:
            parts = urllib.parse.urlsplit(url)
            if parts.scheme != "http" or not parts.hostname:
                raise ValueError("not an http URL")
            connection = http.client.HTTPConnection(parts.hostname, parts.port or 80, timeout=10)
            path = parts.path or "/"
            connection.request("HEAD", path)
            head = connection.getresponse()
            head.read()
            if head.status != 200:
                raise ValueError("HEAD answered %d" % head.status)
            size = int(head.getheader("Content-Length"))
            progress("START")
            firmware = bytearray()
            block = self.options.block_size
            requests = 1
            next_report = 10
            while len(firmware) < size:
                start = len(firmware)
                end = min(start + block, size)
                if self.options.range_form == "plain":
                    value, first = "%d-%d" % (start, end), start  # exclusive end
                else:
                    value, first = "bytes=0-%d" % end, 0  # read as "the first <end> bytes"
                connection.request("GET", path, headers={"Range": value})
                answer = connection.getresponse()
                body = answer.read()
                requests += 1
                expected_range = "bytes %d-%d/%d" % (first, end, size)
                if answer.status != 206 or answer.getheader("Content-Range") != expected_range:
                    raise ValueError("range %s answered %d %s" % (value, answer.status, answer.getheader("Content-Range")))
                if len(body) != end - first:
                    raise ValueError("range %s gave %d bytes" % (value, len(body)))
                firmware += body[start - first:]
                percent = len(firmware) * 100 // size
                if percent >= next_report and len(firmware) < size:
                    progress("%d%%" % percent)
                    next_report = (percent // 10 + 1) * 10
            connection.close()
            digest = hashlib.sha256(firmware).hexdigest()
            log(event="update", status="done", size=size, sha256=digest, requests=requests, url=url)
            progress("SUCCESS")
        except (OSError, ValueError, http.client.HTTPException) as error:
            log(event="update", status="failed", error=str(error), url=url)
            progress("FAIL")

    # --- dispatch -----------------------------------------------------------
    def handle(self, datagram):
        text = as_text(datagram.data)
        if text is None or not text.startswith("AT+"):
            handler = FRAME_COMMANDS.get(datagram.data[10]) if len(datagram.data) >= 12 and datagram.data[0] == 0x55 else None
            if handler:
                handler(self, datagram)
            return
        name, _, argument = text[3:].partition("=")
        handler = AT_COMMANDS.get(name)
        if handler:
            handler(self, datagram, argument)

    def on_control(self, message):
        if "fault" in message:
            self.fault = message["fault"]
            self.late_ms = int(message.get("ms", self.late_ms))
            log(event="fault", fault=self.fault, ms=self.late_ms)
        if "ping" in message:
            log(event="pong", pong=message["ping"])

    def serve(self):
        log(event="ready", port=self.options.port, mac=self.options.mac)
        sockets = [self.socket] + ([self.control] if self.control else [])
        while True:
            readable, _, _ = select.select(sockets, [], [])
            if self.control in readable:
                raw = self.control.recv(65535)
                try:
                    self.on_control(json.loads(raw))
                except ValueError:
                    log(event="bad_control", raw=raw.decode("utf-8", "replace"))
            if self.socket in readable:
                datagram = self.receive()
                log(
                    event="rx",
                    **{"from": "%s:%d" % datagram.sender},
                    to=datagram.destination,
                    local=datagram.local_ip,
                    len=len(datagram.data),
                    text=as_text(datagram.data),
                )
                if not self.options.record_only:
                    self.handle(datagram)


AT_COMMANDS = {
    "BLEDEVICE_INFO": Locator.on_info,
    "BLE_UPDATE": Locator.on_update,
}

FRAME_COMMANDS = {}  # command byte -> handler(locator, datagram)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=LOCATOR_PORT)
    parser.add_argument("--mac", default="a1:b2:c3:d4:e5:f6")
    parser.add_argument("--model", default="LX210-M2")
    parser.add_argument("--version", default="1.0.7")
    parser.add_argument("--dhcp", default="1")
    parser.add_argument("--scan-code", default="26")
    parser.add_argument("--heartbeat-ip", default="0.0.0.0")
    parser.add_argument("--heartbeat-port", type=int, default=0)
    parser.add_argument("--heartbeat-interval", type=int, default=0)
    parser.add_argument("--gateway", default="0.0.0.0")
    parser.add_argument("--channel-mask", type=int, default=13)
    parser.add_argument("--block-size", type=int, default=1024)
    parser.add_argument("--range-form", choices=["plain", "bytes"], default="plain",
                        help="plain: 'start-end' with an exclusive end; bytes: 'bytes=0-end' (first end bytes)")
    parser.add_argument("--fault", choices=["none", "silent", "late", "wrong_sender"], default="none")
    parser.add_argument("--late-ms", type=int, default=1500)
    parser.add_argument("--control", help="path of a UNIX datagram socket for run-time faults")
    parser.add_argument("--record-only", action="store_true")
    Locator(parser.parse_args()).serve()


if __name__ == "__main__":
    main()
