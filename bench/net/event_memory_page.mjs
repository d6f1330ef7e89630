// The page side of the event-memory benchmark (run by event_memory.py inside
// its own network namespace): starts the real app through WebKitWebDriver,
// counts the "udp" events its page receives, sends floods of datagrams to
// the app's socket on the namespace's loopback and reads the resident memory
// of the app's process (and of its web processes) after each flood.
//
//   node event_memory_page.mjs '{"display": ":5", "home": "...", "floods": 4, "count": 60000, "size": 700}'
//
// Each flood hands the page exactly `count` events: at most `window` of them
// are on their way at once (so the app's bounded queue never drops one), and
// datagrams the kernel lost are made up for (and counted) when the page's
// count stops moving; `rate` sends them at about that many a second instead.
// Then, with `burst`, that many datagrams at once (few enough for the app's
// queue): the page's rate from their first event to their last, and where
// any that did not reach the page went: dropped by the app's event queue
// (its lines on standard error) or by the socket's receive buffer in the
// kernel (the drops column of /proc/net/udp, which shows the sockets of this
// script's own namespace). Prints one JSON line per flood on standard output,
// then a last line with the whole report.
import { spawnSync } from "node:child_process";
import { createSocket } from "node:dgram";
import { readFileSync, readdirSync, readlinkSync, realpathSync } from "node:fs";
import { appBinary, startApp } from "../../tests/e2e/harness.mjs";

const config = JSON.parse(process.argv[2]);
const floods = config.floods ?? 4;
const count = config.count ?? 60000;
const size = config.size ?? 700;
const window = config.window ?? 4000;
const burst = config.burst ?? 0;
// With a rate, datagrams go at about that many a second (in steps of 20 ms),
// so that the page often waits between them, as with devices reporting.
const step = config.rate ? Math.max(1, Math.round(config.rate / 50)) : Infinity;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Processes of this network namespace whose program is `exe` (by real path).
function processesOf(exe) {
  const ownNet = readlinkSync("/proc/self/ns/net");
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readlinkSync(`/proc/${name}/ns/net`) !== ownNet) continue;
      if (readlinkSync(`/proc/${name}/exe`) === exe) found.push(Number(name));
    } catch {
      // gone, or not ours to read
    }
  }
  return found;
}

function rssKiB(pid) {
  const match = readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
  return match ? Number(match[1]) : 0;
}

// The web processes are the app's children named WebKitWebProcess.
function webProcesses(appPid) {
  const pids = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const status = readFileSync(`/proc/${name}/status`, "utf8");
      if (/^Name:\s+WebKitWebProces/m.test(status) && new RegExp(`^PPid:\\s+${appPid}$`, "m").test(status)) {
        pids.push(Number(name));
      }
    } catch {
      // gone
    }
  }
  return pids;
}

// Drops the kernel counted for the UDP socket bound to `port`, and its
// receive buffer as booked (twice what the socket asked for), from this
// namespace's socket tables.
function socketFigures(port) {
  const hexPort = `:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  const row = readFileSync("/proc/net/udp", "utf8")
    .split("\n")
    .slice(1)
    .map((line) => line.trim().split(/\s+/))
    .find((fields) => fields[1]?.endsWith(hexPort));
  const ss = spawnSync("ss", ["-u", "-a", "-m", "-n", "sport", "=", `:${port}`], { encoding: "utf8" }).stdout ?? "";
  const booked = ss.match(/skmem:\(r\d+,rb(\d+),/);
  return { drops: row ? Number(row[row.length - 1]) : NaN, booked: booked ? Number(booked[1]) : NaN };
}

// Events the app's queue dropped so far, from its lines on standard error.
const queueDrops = (output) =>
  [...output.join("").matchAll(/^(\d+) events for the page dropped:/gm)].reduce((sum, m) => sum + Number(m[1]), 0);

const report = { floods: [], lost: 0 };
let app;
let sender;
try {
  app = await startApp({ display: config.display, home: config.home });
  let port;
  await app.waitFor(() => {
    const match = app.output.join("").match(/udp socket bound to port (\d+)/);
    port = match ? Number(match[1]) : undefined;
    return port !== undefined;
  }, "the app's udp port");
  const exe = realpathSync(appBinary);
  const [appPid, ...others] = processesOf(exe);
  if (appPid === undefined || others.length > 0)
    throw new Error(`expected one app process, found ${[appPid, ...others]}`);
  const memory = () => {
    const web = webProcesses(appPid);
    return { appKiB: rssKiB(appPid), webKiB: web.reduce((sum, pid) => sum + rssKiB(pid), 0) };
  };

  await app.run(`async () => {
    const flood = (window.__flood = { count: 0, first: 0, last: 0 });
    await window.__tarnwick.listen("udp", () => {
      flood.last = performance.now();
      if (flood.count++ === 0) flood.first = flood.last;
    });
  }`);
  const received = () => app.run("async () => window.__flood.count");

  sender = createSocket("udp4");
  await new Promise((resolve) => sender.bind(0, "127.0.0.1", resolve));
  const send = (data) =>
    new Promise((resolve, reject) => sender.send(data, port, "127.0.0.1", (e) => (e ? reject(e) : resolve())));

  report.start = memory();
  process.stdout.write(JSON.stringify({ flood: 0, ...report.start }) + "\n");
  let sent = 0;
  for (let flood = 1; flood <= floods; flood++) {
    const began = Date.now();
    const target = flood * count;
    let seen = await received();
    let stalledSince = Date.now();
    while (seen < target) {
      // Keep at most `window` events on their way to the page.
      const room = Math.min(window - (sent - seen), target - sent, step);
      for (let i = 0; i < room; i++) {
        const data = Buffer.alloc(size, 0x61 + (sent % 26));
        data.writeUInt32BE(sent, 0);
        await send(data);
        sent++;
      }
      await sleep(20);
      const now = await received();
      if (now !== seen) {
        seen = now;
        stalledSince = Date.now();
      } else if (sent > seen && Date.now() - stalledSince > 3000) {
        // Nothing more arrives: the kernel dropped the rest; send them again.
        report.lost += sent - seen;
        sent = seen;
        stalledSince = Date.now();
      }
    }
    const figures = { flood, events: seen, seconds: (Date.now() - began) / 1000, ...memory() };
    report.floods.push(figures);
    process.stdout.write(JSON.stringify(figures) + "\n");
  }
  if (burst > 0) {
    await app.run("async () => Object.assign(window.__flood, { count: 0, first: 0, last: 0 })");
    const before = { socket: socketFigures(port), queue: queueDrops(app.output) };
    const data = Buffer.alloc(size, 0x62);
    for (let i = 0; i < burst; i++) await send(data);
    // Done when the count has stood still for a second after the sends.
    let seen = -1;
    for (let now = await received(); now !== seen; now = await received()) {
      seen = now;
      await sleep(1000);
    }
    const times = await app.run("async () => ({ first: window.__flood.first, last: window.__flood.last })");
    const after = { socket: socketFigures(port), queue: queueDrops(app.output) };
    report.burst = {
      sent: burst,
      events: seen,
      queueDropped: after.queue - before.queue,
      socketDropped: after.socket.drops - before.socket.drops,
      receiveBufferBooked: after.socket.booked,
      seconds: (times.last - times.first) / 1000,
    };
    process.stdout.write(JSON.stringify({ burst: report.burst }) + "\n");
  }
} catch (error) {
  report.error = String(error?.stack ?? error);
} finally {
  sender?.close();
  if (app) await app.close().catch(() => {});
}
process.stdout.write(JSON.stringify(report) + "\n", () => process.exit(0));
