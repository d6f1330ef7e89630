// The page side of the discovery benchmark (run by discovery.py inside the
// app's namespace): installs a main-thread probe, opens Devices with a real
// click and waits until the locator list holds the expected number of rows.
// Prints one JSON line: wall-clock times and the longest gap of the probe
// between the click and the full list.
import { startApp } from "../../tests/e2e/harness.mjs";

const config = JSON.parse(process.argv[2]);
const ELEMENT = "element-6066-11e4-a5e6-4d1fe3d3b4c0";
const result = {};
let app;
try {
  app = await startApp({ display: config.display, home: config.home });
  // A timer every 4 ms records the longest gap between its runs: how long
  // the main thread was kept from running anything else.
  await app.run(`async () => {
    if (${!!process.env.BENCH_NO_LOG}) console.log = () => {};
    const probe = (window.__probe = { gaps: [], last: performance.now(), full: null, running: true });
    const table = () => document.querySelector('qz-table[data-list="locators"]');
    const tick = () => {
      const now = performance.now();
      // Gaps worth naming, with the wall-clock time they ended at.
      if (now - probe.last > 10) probe.gaps.push([Date.now(), now - probe.last]);
      probe.last = now;
      // The rows the list holds; only those in view are elements.
      const rows = table()?.fixedLeftValues.length ?? 0;
      if (probe.full === null && rows >= ${config.rows}) probe.full = Date.now();
      if (probe.running) setTimeout(tick, 4);
    };
    setTimeout(tick, 4);
  }`);
  const found = await app.request("POST", "/element", { using: "css selector", value: "#sidebar-item-devices" });
  result.clickAt = Date.now();
  await app.request("POST", `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
  const end = Date.now() + config.timeoutMs;
  let probe;
  do {
    await new Promise((r) => setTimeout(r, 100));
    probe = await app.run("async () => ({ ...window.__probe })");
  } while (probe.full === null && Date.now() < end);
  // Keep measuring a little past the last row.
  await new Promise((r) => setTimeout(r, 500));
  probe = await app.run("async () => { window.__probe.running = false; return { ...window.__probe }; }");
  result.fullAt = probe.full;
  // The longest block between the click and the full list (plus 100 ms):
  // the driver's own work before the click and after the list is not the app's.
  const until = (probe.full ?? Infinity) + 100;
  result.maxGapMs = Math.max(
    0,
    ...probe.gaps.filter(([end, gap]) => end > result.clickAt && end - gap < until).map(([, gap]) => gap),
  );
  result.rows = await app.run(
    `async () => document.querySelector('qz-table[data-list="locators"]')?.fixedLeftValues.length ?? 0`,
  );
} catch (error) {
  result.error = String(error?.stack ?? error);
} finally {
  if (app) await app.close().catch(() => {});
}
process.stdout.write(JSON.stringify(result) + "\n");
process.exit(0);
