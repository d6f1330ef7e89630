#!/usr/bin/python3
"""Network scenarios for the UDP channel and the HTTP file service.

  run_net_tests.py --probe PATH/tarnwick-devices-probe --group udp|http|update|load

Each group builds its own private topology (harness.Topology) inside network
namespaces, runs the real services through the devices probe, and removes
everything at the end. Exit code 0: passed; 1: failed; 77: skipped (no root
or no `ip netns`).
"""

import argparse
import hashlib
import json
import os
import random
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (WAIT, Checker, Probe, Sim, Topology, clients, curl, header, ip_number, mask_number,  # noqa: E402
                     text_of)

INFO = list(b"AT+BLEDEVICE_INFO=?")
CALL_TEXT = "[" + ", ".join(str(b) for b in INFO) + "]"


def start_probe(check, topology, path, flags=()):
    probe = Probe(topology, path, flags=flags)
    ports = probe.started()
    check.expect(ports is not None, "probe reports both services", "stdout %r stderr %r" % (probe.stdout, probe.stderr))
    return probe, ports or (None, None)


def expected_networks(topology):
    """The system's IPv4 list without loopback and link-local addresses."""
    return [(a, p) for a, p in topology.system_networks() if not a.startswith("127.") and not a.startswith("169.254.")]


# --- UDP ---------------------------------------------------------------------
def group_udp(check, topology, probe_path):
    probe, (udp_port, _) = start_probe(check, topology, probe_path)
    sim1 = Sim(topology, topology.loc1, "sim1", "--mac", "a1:b2:c3:d4:e5:01", "--model", "LX210-M2")
    sim2 = Sim(topology, topology.loc2, "sim2", "--mac", "a1:b2:c3:d4:e5:02", "--model", "LX430-TOP-M2")
    listener = Sim(topology, topology.app, "applistener", "--record-only")

    check.section("local networks in the system's order, loopback and link-local dropped")
    networks = expected_networks(topology)
    check.equal(networks, [("10.77.3.1", 24), ("10.77.1.1", 24), ("10.77.1.50", 24), ("10.77.2.1", 24),
                           ("10.77.2.9", 32)], "the topology's own listing")
    status, listed = probe.call("list_networks")
    check.equal([(n["address"], n["prefix_len"]) for n in listed or []], networks, "list_networks")

    check.section("directed broadcast to every network, one line before each send")
    check.equal(probe.call("broadcast_udp", {"data": INFO}), ("ok", None), "broadcast_udp answers null")
    targets = ["10.77.3.255:8880", "10.77.1.255:8880", "10.77.1.255:8880", "10.77.2.255:8880", "10.77.2.9:8880"]
    expected_lines = ["sending 19 bytes to %s - %s" % (t, CALL_TEXT) for t in targets]
    probe.wait(lambda: len([l for l in probe.stdout if l.startswith("sending ")]) >= len(targets))
    check.equal([l for l in probe.stdout if l.startswith("sending ")], expected_lines, "console lines")
    replies = probe.wait_events(3, lambda p: text_of(p).startswith("+OKBLEDEVICE_INFO="))
    by_addr = sorted(p["addr"] for _, p in replies)
    check.equal(by_addr, ["10.77.1.2:8880", "10.77.1.2:8880", "10.77.2.2:8880"],
                "info replies: twice from the network with two local addresses, once from the other")
    sim1.wait(lambda: len(sim1.records("rx")) >= 2)
    sim2.wait(lambda: len(sim2.records("rx")) >= 1)
    check.equal([r["to"] for r in sim1.records("rx")], ["10.77.1.255", "10.77.1.255"], "locator 1 heard its network's broadcasts")
    check.equal([r["to"] for r in sim2.records("rx")], ["10.77.2.255"], "locator 2 heard its network's broadcast")
    for _, payload in replies:
        fields = text_of(payload)[len("+OKBLEDEVICE_INFO="):].split(",")
        check.equal(len(fields), 15, "info reply has 15 fields")
        if payload["addr"].startswith("10.77.2.2"):
            check.equal(fields[:3], ["LX430-TOP-M2", "10.77.2.2", "a1:b2:c3:d4:e5:02"], "locator 2's fields")
            check.equal(fields[10], "255.255.255.0", "locator 2's subnet mask from its interface")
    listener.wait(lambda: "10.77.2.9" in [r["to"] for r in listener.records("rx")])
    time.sleep(0.2)
    heard = sorted(set(r["to"] for r in listener.records("rx")))
    print("      heard in the application's namespace: %s" % ", ".join(heard))
    check.expect(all(not t.startswith(("127.", "169.254.")) and t != "255.255.255.255" for t in heard),
                 "nothing reaches loopback, link-local or the limited broadcast", str(heard))
    check.expect("10.77.2.9" in heard, "the /32 network's target is the address itself", str(heard))

    check.section("send_udp")
    before = len(probe.udp_events())
    check.equal(probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": INFO}), ("ok", None), "send_udp to a literal address")
    got = probe.wait_events(before + 1)
    check.equal(got[-1][1]["addr"] if len(got) > before else None, "10.77.1.2:8880", "the locator answers the sending socket")
    for addr in ["10.77.1.2", "10.77.1.2:", "10.77.1.2:65536", "256.1.1.1:8880", "10.77.1.2:8880 ", "[::1]:8880", ""]:
        check.equal(probe.call("send_udp", {"addr": addr, "data": INFO}), ("err", "Error sending udp data"),
                    "send_udp %r" % addr)
    check.equal(probe.call("send_udp", {"addr": "localhost:%d" % udp_port, "data": [72, 78]}), ("ok", None),
                "send_udp to a host name, looked up")
    got = probe.wait_events(1, lambda p: p["data"] == [72, 78])
    check.equal([p["addr"] for _, p in got[-1:]], ["127.0.0.1:%d" % udp_port], "the name's IPv4 address got it")
    check.equal(probe.call("send_udp", {"addr": "localhost", "data": INFO}), ("err", "Error sending udp data"),
                "send_udp to a host name without a port")
    check.equal(probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": list(range(256)) * 256}),
                ("err", "Error sending udp data"), "a datagram above 65,507 bytes")
    rx = len(sim1.records("rx"))
    check.equal(probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": []}), ("ok", None), "send_udp with empty data")
    sim1.wait(lambda: len(sim1.records("rx")) > rx)
    check.equal([r["len"] for r in sim1.records("rx")[rx:]], [0], "the empty datagram arrives")

    check.section("udp events for an empty and a 65,507-byte datagram")
    sender = clients(topology, topology.loc1, "send", "--to", "10.77.1.1:%d" % udp_port, "--hex", "")
    src = "10.77.1.2:%d" % sender["local_port"]
    got = probe.wait_events(1, lambda p: p["addr"] == src)
    check.equal([p for _, p in got], [{"addr": src, "data": []}], "empty datagram event")
    sender = clients(topology, topology.loc1, "send", "--to", "10.77.1.1:%d" % udp_port, "--size", "65507")
    src = "10.77.1.2:%d" % sender["local_port"]
    got = probe.wait_events(1, lambda p: p["addr"] == src)
    check.expect(len(got) == 1 and got[0][1]["data"] == [i % 251 for i in range(65507)], "65,507-byte datagram arrives whole")

    check.section("locator faults")
    sim1.control(fault="wrong_sender")
    before, sent = len(probe.udp_events()), len(sim1.records("tx"))
    probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": INFO})
    got = probe.wait_events(before + 1)[before:]
    sim1.wait(lambda: len(sim1.records("tx")) > sent)
    other_port = sim1.records("tx")[-1]["from_port"]
    check.equal([p["addr"] for _, p in got], ["10.77.1.2:%d" % other_port],
                "a reply from another port is still an event, with that port")
    sim1.control(fault="late", ms=400)
    sent_at = time.monotonic()
    count = len(probe.udp_events(lambda p: p["addr"] == "10.77.1.2:8880"))
    probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": INFO})
    got = probe.wait_events(count + 1, lambda p: p["addr"] == "10.77.1.2:8880", timeout=WAIT)
    check.expect(len(got) == count + 1 and got[-1][0] - sent_at >= 0.35, "a late reply arrives after its delay")
    sim1.control(fault="silent")
    count = len(probe.udp_events())
    probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": INFO})
    time.sleep(0.4)
    check.equal(len(probe.udp_events()), count, "a silent locator gives no event")
    sim1.control(fault="none")
    probe.close()

    check.section("services absent after a failed bind")
    absent = Probe(topology, probe_path, flags=("--udp-bind", "10.77.250.1:0", "--http-bind", "10.77.250.1:0"))
    check.expect(absent.started() is not None, "absent probe reports its failures")
    check.expect("error binding udp socket: Cannot assign requested address" in absent.stderr, "udp bind failure line", str(absent.stderr))
    check.expect("Error binding to port: Cannot assign requested address" in absent.stderr, "http bind failure line", str(absent.stderr))
    check.equal(absent.call("send_udp", {"addr": "10.77.1.2:8880", "data": INFO}), ("err", "UDP socket not bound"), "send_udp")
    check.equal(absent.call("send_udp", {"addr": "no port", "data": INFO}), ("err", "UDP socket not bound"), "send_udp, bad address")
    check.equal(absent.call("broadcast_udp", {"data": INFO}), ("err", "UDP socket not bound"), "broadcast_udp")
    check.equal(absent.call("get_http_info"), ("err", "HTTP server is not listening"), "get_http_info")
    path = os.path.join(topology.tmp, "absent.bin")
    with open(path, "wb") as f:
        f.write(b"x")
    check.equal(absent.call("add_file", {"filename": "a.bin", "path": path}), ("ok", None), "add_file still stores")
    check.equal([l for l in absent.stdout if l.startswith("sending ")], [], "no broadcast line")
    check.equal(absent.udp_events(), [], "no udp event")
    absent.close()


# --- HTTP --------------------------------------------------------------------
def write_file(topology, name, data):
    path = os.path.join(topology.tmp, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def group_http(check, topology, probe_path):
    probe, (_, port) = start_probe(check, topology, probe_path)
    base = "http://10.77.1.1:%d" % port
    fw = bytes(random.Random(1).randrange(256) for _ in range(4096))
    check.equal(probe.call("add_file", {"filename": "fw4096.bin", "path": write_file(topology, "fw4096.bin", fw)}),
                ("ok", None), "add_file")
    loc = topology.loc1  # requests come from a locator's namespace, as a device's would

    check.section("every worked range reading, from curl")
    table = [
        ("0-1024", 206, 0, 1024, "bytes 0-1024/4096"),
        ("1024-2048", 206, 1024, 2048, "bytes 1024-2048/4096"),
        ("100-", 206, 100, 4096, "bytes 100-4096/4096"),
        ("-500", 206, 0, 500, "bytes 0-500/4096"),
        ("bytes=0-1023", 206, 0, 1023, "bytes 0-1023/4096"),
        ("5-5", 206, 5, 5, "bytes 5-5/4096"),
        ("abc", 200, 0, 4096, None),
        (None, 200, 0, 4096, None),
    ]
    for value, status, start, end, content_range in table:
        args = ["-H", "Range: %s" % value] if value is not None else []
        got_status, headers, body = curl(topology, loc, base + "/fw4096.bin", *args)
        what = "range %r" % value
        check.equal(got_status, status, what + " status")
        check.equal(body, fw[start:end], what + " body")
        check.equal(header(headers, "Content-Length"), str(end - start), what + " Content-Length")
        check.equal(header(headers, "Content-Range"), content_range, what + " Content-Range")
        check.equal(header(headers, "Accept-Ranges"), "bytes", what + " Accept-Ranges")
        check.equal(header(headers, "Access-Control-Allow-Origin"), "*", what + " CORS")
        check.equal(header(headers, "Content-Type"), None, what + " no Content-Type")

    check.section("refused ranges send nothing of the file")
    for value in ("10-5", "0-5000"):
        status, headers, body = curl(topology, loc, base + "/fw4096.bin", "-H", "Range: %s" % value)
        check.equal((status, body), (416, b""), "range %r" % value)

    check.section("HEAD, 404, 405, OPTIONS, paths")
    _, get_headers, _ = curl(topology, loc, base + "/fw4096.bin", "-H", "Range: 100-")
    status, headers, _ = curl(topology, loc, base + "/fw4096.bin", "-I", "-H", "Range: 100-")
    check.equal((status, headers), (206, get_headers), "HEAD has GET's status and headers")
    raw = clients(topology, loc, "raw", "--to", "10.77.1.1:%d" % port,
                  "--request", "HEAD /fw4096.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    check.expect(raw["response"].endswith("\r\n\r\n"), "HEAD sends no body", raw["response"][-80:])
    status, headers, body = curl(topology, loc, base + "/never-added.bin")
    check.equal((status, body, header(headers, "Access-Control-Allow-Origin")), (404, b"", "*"), "unknown name")
    for path in ("/", "/a/b", "/fw4096.bin/"):
        status, headers, _ = curl(topology, loc, base + path)
        check.equal((status, header(headers, "Access-Control-Allow-Origin")), (404, "*"), "path %r" % path)
    status, headers, _ = curl(topology, loc, base + "/fw4096.bin", "-X", "POST")
    check.equal((status, header(headers, "Access-Control-Allow-Origin")), (405, "*"), "POST")
    status, headers, body = curl(topology, loc, base + "/anything/at/all", "-X", "OPTIONS", "-H", "Origin: http://page",
                                 "-H", "Access-Control-Request-Method: GET")
    check.equal((status, body), (200, b""), "OPTIONS")
    for name in ("Access-Control-Allow-Origin", "Access-Control-Allow-Methods", "Access-Control-Allow-Headers"):
        check.equal(header(headers, name), "*", "OPTIONS " + name)
    check.equal(header(headers, "Vary"), None, "OPTIONS has no Vary")

    check.section("percent-decoded names")
    check.equal(probe.call("add_file", {"filename": "fw é.bin", "path": write_file(topology, "e.bin", b"accent")}),
                ("ok", None), "add_file with a space and an accent")
    check.equal(curl(topology, loc, base + "/fw%20%C3%A9.bin")[::2], (200, b"accent"), "decoded name")
    check.equal(curl(topology, loc, base + "/%FF")[0], 400, "a name that is not UTF-8")

    check.section("a file replaced during a download")
    old = random.Random(2).randbytes(2 << 20)
    new = random.Random(3).randbytes(2 << 20)
    check.equal(probe.call("add_file", {"filename": "big.bin", "path": write_file(topology, "old.bin", old)}), ("ok", None), "add old")
    slow = topology.net.spawn(loc, [harness.PYTHON, harness.CLIENTS, "slow-get", "--url", base + "/big.bin"],
                              stdin=harness.subprocess.PIPE, stdout=harness.subprocess.PIPE)
    started = slow.stdout.readline()
    check.expect(b"started" in started, "slow download started")
    check.equal(probe.call("add_file", {"filename": "big.bin", "path": write_file(topology, "new.bin", new)}), ("ok", None), "add new")
    status, _, body = curl(topology, loc, base + "/big.bin")
    check.expect(status == 200 and body == new, "a download after the replacement gets the new bytes")
    out, _ = slow.communicate(b"go\n", timeout=WAIT)
    finished = json.loads(out.decode().strip().splitlines()[-1])
    check.equal((finished["size"], finished["sha256"]), (len(old), hashlib.sha256(old).hexdigest()),
                "the download under way finishes with the old bytes")

    check.section("get_http_info numbers")
    status, info = probe.call("get_http_info")
    expected = {"port": port, "local_addrs": [{"ip": ip_number(a), "subnet_mask": mask_number(p)}
                                              for a, p in expected_networks(topology)]}
    check.equal((status, info), ("ok", expected), "get_http_info")
    check.equal(info["local_addrs"][0] if info else None, {"ip": 172819201, "subnet_mask": 4294967040},
                "10.77.3.1/24 as numbers")
    probe.close()


# --- firmware update -----------------------------------------------------------
def group_update(check, topology, probe_path):
    probe, (_, port) = start_probe(check, topology, probe_path)
    sims = {
        "10.77.1.2:8880": Sim(topology, topology.loc1, "upd1", "--mac", "a1:b2:c3:d4:e5:11"),
        "10.77.2.2:8880": Sim(topology, topology.loc2, "upd2", "--mac", "a1:b2:c3:d4:e5:12", "--range-form", "bytes",
                              "--block-size", "16384"),
    }
    firmware = random.Random(4).randbytes(256 * 1024)
    name = "%024x.bin" % random.Random(5).getrandbits(96)
    path = write_file(topology, "firmware.bin", firmware)

    check.section("the page's steps: discover, add_file, get_http_info, BLE_UPDATE per locator")
    probe.call("broadcast_udp", {"data": INFO})
    def answered():
        return sorted(set(p["addr"] for _, p in probe.udp_events(lambda p: text_of(p).startswith("+OKBLEDEVICE_INFO="))))

    probe.wait(lambda: answered() == sorted(sims))
    addrs = answered()
    check.equal(addrs, sorted(sims), "both locators answered discovery")
    check.equal(probe.call("add_file", {"filename": name, "path": path}), ("ok", None), "add_file")
    status, info = probe.call("get_http_info")
    check.equal(status, "ok", "get_http_info")
    urls = {}
    for addr in addrs:
        host = ip_number(addr.split(":")[0])
        entry = next(e for e in info["local_addrs"] if host & e["subnet_mask"] == e["ip"] & e["subnet_mask"])
        local = ".".join(str(entry["ip"] >> s & 255) for s in (24, 16, 8, 0))
        urls[addr] = "http://%s:%d/%s" % (local, info["port"], name)
        probe.send("send_udp", {"addr": addr, "data": list(("AT+BLE_UPDATE=" + urls[addr]).encode())})
    check.equal(urls["10.77.1.2:8880"], "http://10.77.1.1:%d/%s" % (port, name), "URL on network 1")
    check.equal(urls["10.77.2.2:8880"], "http://10.77.2.1:%d/%s" % (port, name), "URL on network 2")

    def progress(addr):
        return [text_of(p)[len("+OKBLE_UPDATE="):] for _, p in probe.udp_events(
            lambda p: p["addr"] == addr and text_of(p).startswith("+OKBLE_UPDATE="))]

    for addr, sim in sims.items():
        probe.wait(lambda: "SUCCESS" in progress(addr) or "FAIL" in progress(addr), timeout=WAIT)
        reports = progress(addr)
        check.expect(reports[:1] == ["START"] and reports[-1:] == ["SUCCESS"], "progress reports of %s" % addr, str(reports))
        check.expect(any(r.endswith("%") for r in reports), "percentages reported by %s" % addr, str(reports))
        sim.wait(lambda: sim.records("update"))
        done = sim.records("update")
        check.expect(len(done) == 1 and done[0]["status"] == "done" and done[0]["sha256"] == hashlib.sha256(firmware).hexdigest(),
                     "%s downloaded every byte" % addr, str(done))

    check.section("an update from a name that was never added fails on the device")
    bad = "http://10.77.1.1:%d/%s" % (port, "0" * 24 + ".bin")
    probe.call("send_udp", {"addr": "10.77.1.2:8880", "data": list(("AT+BLE_UPDATE=" + bad).encode())})
    probe.wait(lambda: progress("10.77.1.2:8880")[-1:] == ["FAIL"], timeout=WAIT)
    check.equal(progress("10.77.1.2:8880")[-1:], ["FAIL"], "failure report")
    probe.close()


# --- load and faults -----------------------------------------------------------
def group_load(check, topology, probe_path):
    probe, (udp_port, port) = start_probe(check, topology, probe_path)
    firmware = random.Random(6).randbytes(2 << 20)
    path = write_file(topology, "fw2m.bin", firmware)
    check.equal(probe.call("add_file", {"filename": "fw2m.bin", "path": path}), ("ok", None), "add_file 2 MB")

    check.section("64 concurrent clients, whole and in ranges, with stalling and dropping clients")
    result = clients(topology, topology.app, "http-load", "--url", "http://127.0.0.1:%d/fw2m.bin" % port,
                     "--file", path, "--clients", "64", "--stallers", "6", "--droppers", "6", timeout=80)
    check.equal(result["errors"], [], "every byte right for every client")
    print("      64 clients: %.1f MB in %.2f s" % (result["bytes"] / 1e6, result["seconds"]))

    check.section("a burst of 2,000 datagrams from four senders, after malformed ones")
    burst = clients(topology, topology.app, "udp-burst", "--to", "127.0.0.1:%d" % udp_port, "--senders", "4",
                    "--count", "500", "--malformed")
    wanted = {"b%d-%d" % (s, i) for s in range(4) for i in range(500)}

    def seen():
        return {text_of(p) for _, p in probe.udp_events(lambda p: len(p["data"]) < 16)} & wanted

    probe.wait(lambda: len(seen()) == len(wanted), timeout=WAIT)
    check.equal(len(seen()), len(wanted), "no datagram of the burst lost")
    odd = probe.udp_events(lambda p: p["addr"].startswith("127.0.0.1:") and text_of(p) not in wanted)
    check.equal(len(odd), burst["odd"], "each malformed datagram is an event too")

    check.section("the receive loop survives unreachable peers")
    for _ in range(3):
        check.equal(probe.call("send_udp", {"addr": "127.0.0.1:9", "data": [1]}), ("ok", None), "send to a closed port")
    sender = clients(topology, topology.app, "send", "--to", "127.0.0.1:%d" % udp_port, "--hex", "414243")
    got = probe.wait_events(1, lambda p: p["addr"] == "127.0.0.1:%d" % sender["local_port"])
    check.equal(len(got), 1, "events still arrive afterwards")
    probe.close()


# --- many slow clients under a desktop's descriptor limit ------------------------
def group_crowd(check, topology, probe_path):
    # Soft and hard limit 1024: raising the soft limit cannot help here, so
    # the service itself must make room.
    probe, (_, port) = start_probe(check, topology, "/usr/bin/prlimit", flags=("--nofile=1024", probe_path))
    firmware = random.Random(8).randbytes(64 * 1024)
    path = write_file(topology, "fw64k.bin", firmware)
    check.equal(probe.call("add_file", {"filename": "fw64k.bin", "path": path}), ("ok", None), "add_file")

    check.section("1,100 clients trickling their requests; new clients are still served")
    result = clients(topology, topology.loc1, "trickle", "--url", "http://10.77.1.1:%d/fw64k.bin" % port,
                     "--file", path, "--connections", "1100", "--fresh", "5", "--fresh-timeout", "30",
                     "--wait", "50", timeout=100)
    print("      all trickling clients connected after %.1f s; fresh downloads took %s s; %d trickling ended early"
          % (result["all_open_seconds"], ", ".join("%.2f" % f["seconds"] for f in result["fresh"]),
             result["ended_early"]))
    for i, fresh in enumerate(result["fresh"]):
        check.equal((fresh.get("status"), fresh.get("whole"), fresh.get("error")), (200, True, None),
                    "fresh download %d while the trickling clients hold their connections" % (i + 1))
    check.expect(result["ended_early"] >= 1100 - 1024, "the service ended the longest-waiting ones to make room",
                 str(result["ended_early"]))

    check.section("a request's header has a deadline of its own")
    check.equal(result["still_open"], 0, "every trickling connection was ended")
    # The header deadline is 10 s; the idle time that used to apply is 60 s.
    check.expect(result["longest"] is not None and result["longest"] < 45, "none lasted anywhere near a minute",
                 str(result["longest"]))
    check.equal(probe.call("get_http_info")[0], "ok", "the service still answers")
    probe.close()


GROUPS = {"udp": group_udp, "http": group_http, "update": group_update, "load": group_load, "crowd": group_crowd}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--group", choices=sorted(GROUPS), action="append")
    options = parser.parse_args()
    harness.skip_if_unavailable()
    status = 0
    for group in options.group or sorted(GROUPS):
        started = time.monotonic()
        check = Checker(group)
        topology = Topology()
        try:
            GROUPS[group](check, topology, options.probe)
        except harness.StartFailure as error:  # one failure: nothing after it could be checked
            check.expect(False, "the simulated locators started", str(error))
        except Exception as error:  # a broken step fails the group, with its cause
            import traceback

            traceback.print_exc()
            check.expect(False, "group %s ran to its end" % group, repr(error))
        finally:
            topology.close()
        status |= check.finish(started)
    return status


if __name__ == "__main__":
    sys.exit(main())
