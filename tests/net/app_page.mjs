// Runs inside the application's network namespace (started by app_test.py):
// starts the real app through WebKitWebDriver and plays the page's part of
// discovery, a direct query and a firmware upgrade through window.__tarnwick.
// It checks nothing itself: it prints one JSON report on standard output
// (what each call answered, the "udp" events of each step, the app's console
// output) and app_test.py judges it together with the locators' own logs.
//
//   node app_page.mjs '{"display": ":5", "home": "/tmp/.../home", "locators": ["10.77.1.2", "10.77.2.2"],
//                      "firmware": "/tmp/.../fw.bin", "fileName": "<id>.bin"}'
//
// TARNWICK_TEST_BINARY names the app; APP_PAGE_ECHO=1 copies the app's
// console to standard error as it comes (for a run that hangs).
import { WAIT_LIMIT_MS, startApp } from "../e2e/harness.mjs";
import { runActions } from "./app_actions_page.mjs";
import { runDevices } from "./app_devices_page.mjs";

const config = JSON.parse(process.argv[2]);
const LOCATOR_PORT = 8880;
const INFO = [..."AT+BLEDEVICE_INFO=?"].map((c) => c.charCodeAt(0));
const bytesOf = (text) => [...Buffer.from(text, "latin1")];
const textOf = (data) => Buffer.from(data).toString("latin1");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A window whose main loop is stuck answers no WebDriver request at all, not
// even with the script time-out: every request here has its own limit. The
// limits only stop what hangs: each is the real-window tests' generous one.
// The start has three steps, each waited for by its own progress
// (WebKitWebDriver answering, the session with the app's window, the page
// loaded), so it may take up to three of them.
const START_LIMIT_MS = 3 * WAIT_LIMIT_MS;
const within = (promise, ms, what) =>
  Promise.race([
    promise,
    new Promise((_, failed) => setTimeout(() => failed(new Error(`no answer within ${ms} ms: ${what}`)), ms).unref()),
  ]);
const log = (line) => process.stderr.write(`app_page: ${line}\n`);

// The way the page picks the local address for a locator: the first local
// network that holds the locator's address.
const ipNumber = (dotted) => dotted.split(".").reduce((n, octet) => n * 256 + Number(octet), 0);
const dotted = (n) => [24, 16, 8, 0].map((s) => Math.floor(n / 2 ** s) % 256).join(".");
const sameSubnet = (a, b, mask) => (a & mask) >>> 0 === (b & mask) >>> 0;

const report = { steps: {}, output: "" };
let app;
try {
  app = await within(startApp({ display: config.display, home: config.home }), START_LIMIT_MS, "the app's start");
  const run = (body, ...args) => within(app.run(body, ...args), WAIT_LIMIT_MS, "a script in the page");
  const invoke = (name, args) => within(app.invoke(name, args), WAIT_LIMIT_MS, `invoke ${name}`);
  // The scenario's checks mean something only from here on.
  report.started = true;
  log("session started");
  if (process.env.APP_PAGE_ECHO) {
    let shown = 0;
    setInterval(() => {
      while (shown < app.output.length) process.stderr.write(app.output[shown++]);
    }, 20).unref();
  }

  if (config.scenario === "devices") {
    await runDevices(app, run, config, report, log);
  } else if (config.scenario === "actions") {
    await runActions(app, run, config, report, log);
  } else {
    await run(`async () => {
      window.__netTest = [];
      await window.__tarnwick.listen("udp", (message) => window.__netTest.push(message));
    }`);
    // Every "udp" event since the last call.
    const take = () => run("async () => window.__netTest.splice(0)");
    const collect = async (into, until, timeoutMs) => {
      const end = Date.now() + timeoutMs;
      while (!until(into) && Date.now() < end) {
        into.push(...(await take()));
        if (!until(into)) await sleep(50);
      }
      return into;
    };
    const fromLocator = (events, ip) => events.filter((e) => e.addr === `${ip}:${LOCATOR_PORT}`);

    // 1. discovery by broadcast
    const broadcast = { answer: await invoke("broadcast_udp", { data: INFO }) };
    broadcast.events = await collect(
      [],
      (events) => config.locators.every((ip) => fromLocator(events, ip).length > 0),
      WAIT_LIMIT_MS,
    );
    // Let late duplicates arrive so that extra events are seen.
    await sleep(400);
    broadcast.events.push(...(await take()));
    report.steps.broadcast = broadcast;
    log("broadcast done");

    // 2. a direct query, and an address without a port
    const [first] = config.locators;
    const direct = { answer: await invoke("send_udp", { addr: `${first}:${LOCATOR_PORT}`, data: INFO }) };
    direct.events = await collect([], (events) => fromLocator(events, first).length > 0, WAIT_LIMIT_MS);
    await sleep(200);
    direct.events.push(...(await take()));
    direct.noPort = await invoke("send_udp", { addr: first, data: INFO });
    report.steps.direct = direct;
    log("send_udp done");

    // 3. firmware upgrade of every locator from one registered file
    const update = { urls: {}, sends: {} };
    update.addFile = await invoke("add_file", { filename: config.fileName, path: config.firmware });
    update.httpInfo = await invoke("get_http_info");
    const info = update.httpInfo.ok;
    for (const ip of config.locators) {
      const local = info?.local_addrs.find((entry) => sameSubnet(ipNumber(ip), entry.ip, entry.subnet_mask));
      if (!local) continue;
      const url = `http://${dotted(local.ip)}:${info.port}/${config.fileName}`;
      update.urls[ip] = url;
      update.sends[ip] = await invoke("send_udp", {
        addr: `${ip}:${LOCATOR_PORT}`,
        data: bytesOf(`AT+BLE_UPDATE=${url}`),
      });
    }
    const finished = (events) =>
      Object.keys(update.urls).every((ip) =>
        fromLocator(events, ip).some((e) => /^\+OKBLE_UPDATE=(SUCCESS|FAIL)$/.test(textOf(e.data))),
      );
    update.events = await collect([], finished, WAIT_LIMIT_MS);
    await sleep(200);
    update.events.push(...(await take()));
    report.steps.update = update;
    log("update done");
  }
} catch (error) {
  report.error = String(error?.stack ?? error);
} finally {
  if (app) {
    // A stuck window does not end its session; app_test.py then ends the
    // driver and the app by pid.
    await within(app.close(), WAIT_LIMIT_MS, "the end of the session").catch((error) => {
      report.error ??= String(error.message);
    });
    // The app's lines reach the driver's output, which the harness collects.
    report.output = app.output.join("");
  }
}
// A pipe takes a long report in pieces: exit once it has all of it.
process.stdout.write(JSON.stringify(report) + "\n", () => process.exit(0));
