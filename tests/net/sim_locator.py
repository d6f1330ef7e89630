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
  other_command   answer every command but discovery with another command's reply
Other control messages: {"ping": 1} answers {"pong": 1} on standard output;
{"source": "10.77.1.9"} moves the locator's own address (--bind) there, so it
answers from a new address (the harness adds that address first).

Several locators share one namespace with --bind IP: each hears broadcasts on
its 0.0.0.0:8880 socket (SO_REUSEADDR lets them all bind it) and answers, and
hears its unicast commands, on a socket bound to IP:8880.

Settings commands: AT+SET_BLECHANNEL (the mask is logged), AT+BLESAVE_CFG,
AT+BLE_RESET (then deaf for --restart-ms, after which it answers again),
AT+BLE_FACTORY, and the frames 131, 133 and 137, answered as
--frame-answer says (accepted, refused, empty, wrong_cmd, none); every
frame is logged with its bytes ({"event": "frame", ...}).

Simulated tags behind the locator (--tags, a JSON list of {"mac", "channel",
"ack"}): a tag hears a tag relay only while the locator scans its channel
(AT+BLESCAN_START= with channel - 2399, or 1 for all channels) and answers
each chunk addressed to it with an acknowledgement report: "success",
"failure", "never", "second" (only from its second copy of a chunk),
"wrong_id", "wrong_chunk", "late" (after 6 s); "miss" lists chunk indices it
never hears. Each heard chunk is logged ({"event": "tag_chunk", ...}) with its
payload part. --tag-report-ms makes every tag send a status report that often.

Scripted info replies: --fields takes a JSON list of the reply's fields (any
count, markup and empty ones included); "{ip}" and "{mask}" in a field stand
for the address it reports and the interface's netmask. --rogue N answers
each info request with N replies carrying random MACs.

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
import time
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
        self.own = None  # IP:8880 with --bind: answers and unicast commands
        if options.bind:
            self.own = self.bound_socket(options.bind)
        self.other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the wrong sender
        self.other.bind(("0.0.0.0", 0))
        self.deaf_until = 0.0
        self.info_replies = 0
        self.scan = None
        self.tags = options.tags or []
        self.heard = {}
        self.report_to = None
        if self.tags and options.tag_report_ms:
            threading.Thread(target=self.tag_reports, daemon=True).start()
        self.control = None
        if options.control:
            try:
                os.unlink(options.control)
            except FileNotFoundError:
                pass
            self.control = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
            self.control.bind(options.control)

    def bound_socket(self, ip):
        own = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        own.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        own.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        own.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        own.bind((ip, self.options.port))
        return own

    @property
    def sender_socket(self):
        return self.own if self.own is not None else self.socket

    # --- transport ----------------------------------------------------------
    def receive(self, sock=None):
        data, ancillary, _flags, sender = (sock or self.socket).recvmsg(65535, socket.CMSG_SPACE(12))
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
        sender = self.other if fault == "wrong_sender" else self.sender_socket

        def send():
            sender.sendto(data, to)
            log(event="tx", to="%s:%d" % to, from_port=sender.getsockname()[1], text=as_text(data))

        if fault == "late":
            threading.Timer(delay, send).start()
        else:
            send()

    def report(self, to, data):
        """Progress reports go out at once from the locator's own socket."""
        self.sender_socket.sendto(data, to)
        log(event="tx", to="%s:%d" % to, from_port=self.options.port, text=as_text(data))

    # --- commands -----------------------------------------------------------
    def info_fields(self, datagram):
        o = self.options
        if o.fields is not None:
            mask = interface_netmask(datagram.ifindex)
            return [str(f).replace("{ip}", self.reported_ip(datagram)).replace("{mask}", mask) for f in o.fields]
        return [
            o.model,  # 1 model
            self.reported_ip(datagram),  # 2 the address it reports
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

    def reported_ip(self, datagram):
        return self.own.getsockname()[0] if self.own is not None else datagram.local_ip

    def on_info(self, datagram, argument):
        if argument != "?":
            return
        if self.options.rogue:
            # The same random MACs at every request: a flood of rows, not a new one each time.
            rng = __import__("random").Random(self.options.seed)
            for _ in range(self.options.rogue):
                mac = ":".join("%02x" % rng.randrange(256) for _ in range(6))
                fields = ["LX210-M2", self.reported_ip(datagram), mac, "1", "9.9.9", "1", "1", "", "", "", "", "", "", "0", ""]
                self.sender_socket.sendto(("+OKBLEDEVICE_INFO=" + ",".join(fields)).encode(), datagram.sender)
            log(event="rogue", to="%s:%d" % datagram.sender, count=self.options.rogue, t=time.time())
            return
        text = "+OKBLEDEVICE_INFO=" + ",".join(self.info_fields(datagram))
        self.reply(datagram.sender, text.encode())
        self.info_replies += 1
        if self.options.move_to and self.info_replies == self.options.move_after and self.own is not None:
            self.on_control({"source": self.options.move_to})

    def on_ok(self, datagram, name):
        self.reply(datagram.sender, ("+OK" + name).encode())

    def on_channel(self, datagram, argument):
        parts = argument.split(",")
        log(event="channel", table=parts[0] if parts else "", mask=parts[1] if len(parts) > 1 else "",
            last=parts[2] if len(parts) > 2 else "")
        if len(parts) > 1 and parts[1].isdigit():
            self.options.channel_mask = int(parts[1])  # later info replies show the new channels
        self.on_ok(datagram, "SET_BLECHANNEL")

    def on_save(self, datagram, _argument):
        log(event="save")
        self.on_ok(datagram, "BLESAVE_CFG")

    def on_reset(self, datagram, _argument):
        self.on_ok(datagram, "BLE_RESET")
        self.deaf_until = time.monotonic() + self.options.restart_ms / 1000.0
        log(event="restart", ms=self.options.restart_ms)

    def on_factory(self, datagram, _argument):
        log(event="factory")
        self.on_ok(datagram, "BLE_FACTORY")

    def on_scan(self, datagram, argument):
        try:
            self.scan = int(argument)
        except ValueError:
            self.scan = None
        log(event="scan", value=argument)

    def frame(self, cmd, data):
        mac = bytes.fromhex(self.options.mac.replace(":", ""))
        body = bytes([0x55]) + struct.pack(">H", 12 + len(data)) + bytes([self.options.kind]) + mac + bytes([cmd]) + bytes(data)
        check = 0
        for b in body:
            check ^= b
        return body + bytes([check])

    def on_settings_frame(self, datagram):
        data = datagram.data
        cmd = data[10]
        log(event="frame", cmd=cmd, kind=data[3], mac=data[4:10].hex(), data=list(data[11:-1]))
        answer = self.options.frame_answer
        if answer == "none":
            return
        payload = {"accepted": [1], "refused": [0], "empty": []}.get(answer, [1])
        settings = list(data[11:-1])
        if cmd == 137 and payload == [1] and len(settings) == 8:
            # A heartbeat it took shows in its later info replies, as on a
            # real locator (whole seconds).
            o = self.options
            o.heartbeat_ip = ".".join(str(b) for b in settings[:4])
            o.heartbeat_port = settings[4] << 8 | settings[5]
            o.heartbeat_interval = settings[6] << 8 | settings[7]
        reply_cmd = cmd if answer != "wrong_cmd" else (133 if cmd != 133 else 137)
        self.reply(datagram.sender, self.frame(reply_cmd, payload))

    def on_tag_relay(self, datagram):
        chunk = bytes(datagram.data[11:-1])
        if len(chunk) < 28:
            return
        command_id, index, count = chunk[17], chunk[18], chunk[19]
        length = chunk[25] << 8 | chunk[26]
        part = chunk[27:27 + length]
        m = chunk[27 + length]
        macs = [chunk[28 + length + 6 * i:34 + length + 6 * i].hex(":") for i in range(m)]
        log(event="relay", id=command_id, index=index, count=count, macs=len(macs), scan=self.scan, part=part.hex())
        for tag in self.tags:
            if tag["mac"] not in macs or index in tag.get("miss", []):
                continue
            if self.scan not in (1, tag["channel"] - 2399):
                log(event="tag_deaf", tag=tag["mac"], scan=self.scan)
                continue
            key = (tag["mac"], command_id, index)
            self.heard[key] = self.heard.get(key, 0) + 1
            log(event="tag_chunk", tag=tag["mac"], id=command_id, index=index, count=count, part=part.hex(),
                copy=self.heard[key])
            mode = tag.get("ack", "success")
            if mode == "never" or (mode == "second" and self.heard[key] < 2):
                continue
            ack_id = (command_id + 1) & 255 if mode == "wrong_id" else command_id
            ack_chunk = index + 1 if mode == "wrong_chunk" else index
            result = 1 if mode == "failure" else 0
            report = bytes.fromhex(tag["mac"].replace(":", "")) + bytes([3, ack_id, ack_chunk, result, 0])
            frame = self.frame(130, report)
            if mode == "late":
                threading.Timer(6.0, self.sender_socket.sendto, (frame, datagram.sender)).start()
            else:
                self.sender_socket.sendto(frame, datagram.sender)
            self.report_to = datagram.sender

    def tag_reports(self):
        while True:
            time.sleep(self.options.tag_report_ms / 1000.0)
            if self.report_to is None:
                continue
            for tag in self.tags:
                channel_index = [2401, 2402, 2426, 2480, 2481].index(tag["channel"]) if tag["channel"] in (2401, 2402, 2426, 2480, 2481) else 7
                report = bytes.fromhex(tag["mac"].replace(":", "")) + bytes([0, channel_index | 0x10, 0x90, 74, 0])
                try:
                    self.sender_socket.sendto(self.frame(130, report), self.report_to)
                except OSError:
                    pass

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
            log(event="update", status="done", size=size, sha256=digest, requests=requests, url=url, t=time.time())
            progress("SUCCESS")
        except (OSError, ValueError, http.client.HTTPException) as error:
            log(event="update", status="failed", error=str(error), url=url)
            progress("FAIL")

    # --- dispatch -----------------------------------------------------------
    def handle(self, datagram):
        if time.monotonic() < self.deaf_until:
            log(event="deaf", **{"from": "%s:%d" % datagram.sender})
            return
        self.report_to = datagram.sender  # tag reports go to whoever spoke last
        text = as_text(datagram.data)
        if self.options.silent_commands and text != "AT+BLEDEVICE_INFO=?":
            log(event="ignored", text=text)
            return
        if self.fault == "other_command" and text is not None and text.startswith("AT+") and not text.startswith("AT+BLEDEVICE_INFO="):
            self.reply(datagram.sender, b"+OKBLEDEVICE_INFO=" + self.options.model.encode())
            return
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
        if "source" in message and self.own is not None:
            self.own.close()
            self.own = self.bound_socket(message["source"])
            self.sockets[1] = self.own
            log(event="source", source=message["source"])
        if "ping" in message:
            log(event="pong", pong=message["ping"])

    def serve(self):
        log(event="ready", port=self.options.port, mac=self.options.mac)
        self.sockets = [self.socket, self.own] + ([self.control] if self.control else [])
        while True:
            readable, _, _ = select.select([x for x in self.sockets if x is not None], [], [])
            if self.control in readable:
                raw = self.control.recv(65535)
                try:
                    self.on_control(json.loads(raw))
                except ValueError:
                    log(event="bad_control", raw=raw.decode("utf-8", "replace"))
            for sock in (self.socket, self.own):
                if sock is None or sock not in readable:
                    continue
                datagram = self.receive(sock)
                log(
                    event="rx",
                    **{"from": "%s:%d" % datagram.sender},
                    to=datagram.destination,
                    local=datagram.local_ip,
                    len=len(datagram.data),
                    text=as_text(datagram.data),
                    data=list(datagram.data) if as_text(datagram.data) is None else None,
                    t=time.time(),
                )
                if not self.options.record_only:
                    self.handle(datagram)


AT_COMMANDS = {
    "BLEDEVICE_INFO": Locator.on_info,
    "BLE_UPDATE": Locator.on_update,
    "SET_BLECHANNEL": Locator.on_channel,
    "BLESAVE_CFG": Locator.on_save,
    "BLE_RESET": Locator.on_reset,
    "BLE_FACTORY": Locator.on_factory,
    "BLESCAN_START": Locator.on_scan,
}

FRAME_COMMANDS = {  # command byte -> handler(locator, datagram)
    131: Locator.on_settings_frame,
    133: Locator.on_settings_frame,
    137: Locator.on_settings_frame,
    140: Locator.on_tag_relay,
}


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
    parser.add_argument("--fault", choices=["none", "silent", "late", "wrong_sender", "other_command"], default="none")
    parser.add_argument("--late-ms", type=int, default=1500)
    parser.add_argument("--control", help="path of a UNIX datagram socket for run-time faults")
    parser.add_argument("--record-only", action="store_true")
    parser.add_argument("--bind", help="the locator's own address (several locators in one namespace)")
    parser.add_argument("--fields", type=json.loads, help="JSON list: the info reply's fields as they stand")
    parser.add_argument("--rogue", type=int, default=0, help="answer info requests with this many random MACs")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--kind", type=int, default=4, help="the kind byte of its answer frames")
    parser.add_argument("--restart-ms", type=int, default=2000)
    parser.add_argument("--frame-answer", choices=["accepted", "refused", "empty", "wrong_cmd", "none"],
                        default="accepted")
    parser.add_argument("--tags", type=json.loads, help="JSON list of simulated tags")
    parser.add_argument("--tag-report-ms", type=int, default=0)
    parser.add_argument("--silent-commands", action="store_true", help="answer discovery only")
    parser.add_argument("--move-to", help="after --move-after info replies, answer from this address (--bind)")
    parser.add_argument("--move-after", type=int, default=1)
    Locator(parser.parse_args()).serve()


if __name__ == "__main__":
    main()
