// The page side of the tag-list benchmark (run by tags.py).
import { startApp } from "../../tests/e2e/harness.mjs";

const config = JSON.parse(process.argv[2]);
const ELEMENT = "element-6066-11e4-a5e6-4d1fe3d3b4c0";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const result = {};
let app;
try {
  app = await startApp({ display: config.display, home: config.home });
  const click = async (selector) => {
    for (let i = 0; ; i++) {
      try {
        const found = await app.request("POST", "/element", { using: "css selector", value: selector });
        return await app.request("POST", `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
      } catch (error) {
        if (i > 30) throw error;
        await sleep(100);
      }
    }
  };
  await app.run(`async () => {
    const probe = (window.__probe = { max: 0, last: performance.now(), seconds: [], secondMax: 0, secondStart: performance.now(), full: null, start: null, running: true });
    // The rows the list holds; only those in view are elements.
    const rows = () => document.querySelector('qz-table[data-list="tags"]')?.fixedLeftValues.length ?? 0;
    const tick = () => {
      const now = performance.now();
      const gap = now - probe.last;
      probe.last = now;
      if (probe.start !== null) {
        probe.max = Math.max(probe.max, gap);
        if (gap > 30) (probe.long ??= []).push([Date.now() - probe.start, Math.round(gap)]);
        probe.secondMax = Math.max(probe.secondMax, gap);
        if (now - probe.secondStart >= 1000) { probe.seconds.push(probe.secondMax); probe.secondMax = 0; probe.secondStart = now; }
        if (probe.full === null && rows() >= ${config.rows}) probe.full = Date.now() - probe.start;
      }
      if (probe.running) setTimeout(tick, 4);
    };
    setTimeout(tick, 4);
  }`);
  await click("#sidebar-item-devices");
  await click("#selected-device-type");
  await click("#select-device-management-beacons");
  await app.run("async () => { window.__probe.start = Date.now(); window.__probe.secondStart = performance.now(); }");
  await sleep(config.seconds * 1000);
  const probe = await app.run("async () => { window.__probe.running = false; return { ...window.__probe }; }");
  const sorted = [...probe.seconds].sort((a, b) => a - b);
  result.maxGapMs = probe.max;
  result.long = probe.long;
  result.medianSecondMaxMs = sorted[Math.floor(sorted.length / 2)] ?? 0;
  result.fullAfterMs = probe.full;
  result.rows = await app.run(
    `async () => document.querySelector('qz-table[data-list="tags"]')?.fixedLeftValues.length ?? 0`,
  );
} catch (error) {
  result.error = String(error?.stack ?? error);
} finally {
  if (app) await app.close().catch(() => {});
}
process.stdout.write(JSON.stringify(result) + "\n");
process.exit(0);
