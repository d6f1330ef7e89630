// The page side of the firmware benchmark (run by firmware.py): lists the
// locators, selects them all and starts the update through the menu, then
// waits until every row shows SUCCESS, with a main-thread probe running.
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
  const rowsOf = `document.querySelectorAll('qz-table[data-list="locators"] .table.left .body .row')`;
  await click("#sidebar-item-devices");
  while ((await app.run(`async () => ${rowsOf}.length`)) < config.rows) await sleep(100);
  await app.run(`async () => {
    const probe = (window.__probe = { max: 0, last: performance.now(), done: null, running: true });
    const statuses = () => Array.from(document.querySelectorAll('qz-table[data-list="locators"] .table.right .body .row'))
      .map((row) => row.querySelector('.cell').textContent);
    const tick = () => {
      const now = performance.now();
      probe.max = Math.max(probe.max, now - probe.last);
      probe.last = now;
      if (probe.done === null && statuses().every((s) => s === 'SUCCESS')) probe.done = Date.now();
      if (probe.running) setTimeout(tick, 4);
    };
    setTimeout(tick, 4);
    const table = document.querySelector('qz-table[data-list="locators"]');
    const cells = Array.from(table.querySelectorAll('.table.left .body .row .cell'));
    cells.forEach((cell, i) => cell.dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: i > 0 })));
    const box = cells[0].getBoundingClientRect();
    cells[0].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: box.left + 5, clientY: box.top + 5 }));
  }`);
  result.chosenAt = Date.now();
  await click("qz-context-menu #dfu");
  const end = Date.now() + config.timeoutMs;
  let probe;
  do {
    await sleep(200);
    probe = await app.run("async () => ({ ...window.__probe })");
  } while (probe.done === null && Date.now() < end);
  probe = await app.run("async () => { window.__probe.running = false; return { ...window.__probe }; }");
  result.allSuccessAt = probe.done;
  result.maxGapMs = probe.max;
} catch (error) {
  result.error = String(error?.stack ?? error);
} finally {
  if (app) await app.close().catch(() => {});
}
process.stdout.write(JSON.stringify(result) + "\n");
process.exit(0);
