// The page's part of the Devices scenario (app_devices.py judges it): real
// clicks through WebKitWebDriver on the sidebar and the title bar, and the
// locator list's cells read back as text. Wall-clock times of each step go
// into the report so that the locators' logs can be lined up with them.
import { WAIT_LIMIT_MS } from "../e2e/harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ELEMENT = "element-6066-11e4-a5e6-4d1fe3d3b4c0";

// The locator list's rows as {left, middle, right} lists of cell texts, its
// classes, and whether anything from a reply became markup.
const READ_LIST = `async () => {
  const table = document.querySelector('qz-table[data-list="locators"]');
  if (!table) return null;
  const part = (name) => Array.from(table.querySelectorAll('.table.' + name + ' .body .row'))
    .map((row) => Array.from(row.querySelectorAll('.cell')).map((cell) => cell.textContent));
  const [left, middle, right] = ['left', 'middle', 'right'].map(part);
  return {
    classes: Array.from(table.classList).sort(),
    rows: left.map((l, i) => ({ left: l, middle: middle[i] ?? [], right: right[i] ?? [] })),
    markup: table.querySelectorAll('.body img, .body b').length,
    owned: window.__owned === 1,
  };
}`;

export async function runDevices(app, run, config, report, log) {
  const click = async (selector) => {
    const found = await app.request("POST", "/element", { using: "css selector", value: selector });
    if (!found || Object.keys(found).length === 0) throw new Error(`no element ${selector}: ${JSON.stringify(found)}`);
    await app.request("POST", `/element/${found[ELEMENT] ?? Object.values(found)[0]}/click`, {});
  };
  const read = () => run(READ_LIST);
  const complete = (list) => list !== null && config.macs.every((mac) => list.rows.some((row) => row.left[0] === mac));
  // Until every locator is listed (or the generous limit passes).
  const waitComplete = async () => {
    const end = Date.now() + WAIT_LIMIT_MS;
    let list = await read();
    while (!complete(list) && Date.now() < end) {
      await sleep(100);
      list = await read();
    }
    return list;
  };
  const steps = (report.steps = {});

  // 0. A locator selected on the drawing, by a real click on its symbol.
  const SELECTED = `async () => Konva.stages[Konva.stages.length - 1].findOne("Transformer").nodes().map((n) => n.id())`;
  const symbol = await run(`async () => {
    const stage = Konva.stages[Konva.stages.length - 1];
    const node = stage.find(".editable").find((n) => n.getAttr("editType") === "locator");
    const box = stage.container().getBoundingClientRect();
    const at = node.getAbsolutePosition();
    return { id: node.id(), x: Math.round(box.left + at.x), y: Math.round(box.top + at.y) };
  }`);
  const pointer = [
    { type: "pointerMove", duration: 0, origin: "viewport", x: symbol.x, y: symbol.y },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
  ];
  await app.request("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }],
  });
  await app.request("DELETE", "/actions");
  let selected = await run(SELECTED);
  for (
    const end = Date.now() + WAIT_LIMIT_MS;
    selected.length === 0 && Date.now() < end;
    selected = await run(SELECTED)
  ) {
    await sleep(100);
  }
  steps.selected = { id: symbol.id, selected };

  // 1. Devices: the list fills from the first broadcast; stay 11 s (polls at 0, 5, 10 s).
  const shownAt = Date.now();
  await click("#sidebar-item-devices");
  // The click's answer may take a while: the polls are counted from here.
  const clickedAt = Date.now();
  const shown = await waitComplete();
  steps.shown = { at: shownAt, clickedAt, ...shown };
  log("devices shown");
  await sleep(Math.max(0, clickedAt + 11000 - Date.now()));

  // 2. Another item: the list goes behind the drawing and the polls stop.
  const hiddenAt = Date.now();
  await click("#sidebar-item-floors");
  const hidden = await read();
  steps.hidden = {
    at: hiddenAt,
    hasZ0: hidden?.classes.includes("z-0") ?? null,
    // The drawing comes back with the floor editor and nothing selected.
    selected: await run(SELECTED),
    floorEditor: await run(`async () => !!document.querySelector(".titlebar-edit-area #width")`),
  };
  await sleep(7000);

  // 3. Devices again: an immediate poll.
  const backAt = Date.now();
  await click("#sidebar-item-devices");
  steps.back = { at: backAt };
  await sleep(2500);

  // 4. Refresh: empty at once, then filled again.
  const refreshAt = Date.now();
  const rowsRightAfter = await run(`async () => {
    document.querySelector('#device-management-refresh').click();
    return document.querySelectorAll('qz-table[data-list="locators"] .table.left .body .row').length;
  }`);
  const refilled = await waitComplete();
  steps.refresh = { at: refreshAt, rowsRightAfter, rows: refilled?.rows ?? [] };
  log("refresh done");
}
