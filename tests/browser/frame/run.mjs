// Browser tests of the frame (sidebar, slide-out panel, status bar, axes) and
// of qz-table, in Debian's chromium driven by playwright-core against the test
// page of this folder served by Vite on a free loopback port.
//   node tests/browser/frame/run.mjs [name-filter]
// Screenshots go to $FRAME_SHOTS (default: <tmp>/tarnwick-frame-shots).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM, CHROMIUM_ARGS, freePort } from "../chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../../..");
const filter = process.argv[2] ?? "";
const shots = process.env.FRAME_SHOTS ?? join(tmpdir(), "tarnwick-frame-shots");
const VIEWPORT = { width: 1200, height: 700 };

async function waitForServer(url, child, timeoutMs = 60_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`vite exited with ${child.exitCode}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`vite did not answer at ${url}`);
}

// ---- helpers on the page -------------------------------------------------------

const box = (page, selector) =>
  page.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
  });

// Waits until the panel and the title bar have finished sliding.
async function settled(page) {
  await page.waitForFunction(() => document.getAnimations().length === 0);
}

async function hitClass(page, x, y) {
  return page.evaluate(
    ([px, py]) => {
      const hit = document.elementFromPoint(px, py);
      const view = hit?.closest(
        ".sidebar, .statusbar, .axes, .sidebar-menu, .titlebar, .device-management-table, .project",
      );
      return view ? view.className : null;
    },
    [x, y],
  );
}

const floorNames = (page) => page.evaluate(() => window.__frame.floorNames());
const entryNames = (page) =>
  page.$$eval("#sidebar-menu-content .floor-item .entry-header", (nodes) => nodes.map((node) => node.textContent));
const floorEntry = (name) => `#sidebar-menu-content .floor-item:has(.entry-header:text-is("${name}"))`;
const near = (actual, expected, what, tolerance = 0.51) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);

async function showDevices(page) {
  await page.click("#sidebar-item-devices");
  await settled(page);
}

async function tableMetrics(page) {
  return page.evaluate(() => {
    const table = window.__frame.table;
    const parts = Array.from(table.querySelectorAll(":scope > .table"));
    return {
      widths: table.partWidths,
      parts: parts.map((part) => part.getBoundingClientRect().width),
      middleContent: parts[1].firstElementChild.getBoundingClientRect().width,
      columns: [table.fixedLeftColumns, table.columns, table.fixedRightColumns].map((list) => list.map((c) => c.width)),
    };
  });
}

async function drag(page, from, dx, dy = 0) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 3 });
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 3 });
  await page.mouse.up();
}

const centre = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });

// ---- the tests -------------------------------------------------------------------

const tests = [];
const test = (name, fn, platform = "windows") => tests.push({ name, fn, platform });

test("frame geometry and stacking", async (page) => {
  assert.deepEqual(await box(page, ".sidebar"), { x: 0, y: 36, width: 72, height: 664, right: 72, bottom: 700 });
  assert.deepEqual(await box(page, ".statusbar"), { x: 72, y: 676, width: 1128, height: 24, right: 1200, bottom: 700 });
  assert.deepEqual(await box(page, ".axes"), { x: 1128, y: 620, width: 36, height: 36, right: 1164, bottom: 656 });
  assert.deepEqual(await box(page, ".frame-drawing"), {
    x: 72,
    y: 36,
    width: 1128,
    height: 640,
    right: 1200,
    bottom: 676,
  });
  const panel = await box(page, ".sidebar-menu");
  assert.deepEqual([panel.x, panel.width, panel.y, panel.height], [-207, 264, 0, 700]);
  const items = await page.$$eval(".sidebar-item", (nodes) => nodes.map((n) => n.getBoundingClientRect().toJSON()));
  assert.deepEqual(
    items.slice(0, 2).map((r) => [r.x, r.y, r.width, r.height]),
    [
      [0, 36, 72, 72],
      [0, 116, 72, 72],
    ],
  );
  assert.equal(items.at(-1).bottom, 700);
  const badge = await box(page, "#counter-floors");
  assert.deepEqual([badge.x, badge.y - 36, badge.height], [44, 8, 14]);
  const face = await page.$eval("#counter-floors", (n) => getComputedStyle(n).fontFamily);
  assert.match(face, /^"?Number"?/);
  assert.equal(await hitClass(page, 300, 690), "statusbar no-select");
  assert.equal(await hitClass(page, 30, 300), "sidebar no-select");
  assert.equal(await page.evaluate(() => document.elementFromPoint(1128, 620)?.id), "axes-origin");
  assert.equal(await page.evaluate(() => document.elementFromPoint(1155, 620)?.id), "axes-x-axis");
  assert.equal(await page.evaluate(() => document.elementFromPoint(1128, 650)?.id), "axes-y-axis");
  const badgeFace = await page.$eval("#axes-x-axis .axis-badge", (n) => getComputedStyle(n).fontFamily);
  assert.match(badgeFace, /^"?NameSmile"?/);
  // The axes buttons act through the page's dispatch.
  for (const id of ["axes-origin", "axes-x-axis", "axes-y-axis"]) await page.click(`#${id}`);
  assert.deepEqual(await page.evaluate(() => window.__frame.calls), ["centerStage", "gotoXAxis", "gotoYAxis"]);
});

test("the panel slides out to 336 px and folds behind the sidebar", async (page) => {
  await page.click("#sidebar-item-floors");
  await settled(page);
  const panel = await box(page, ".sidebar-menu");
  const titlebar = await box(page, "#titlebar");
  assert.deepEqual([panel.x, panel.right], [72, 336]);
  assert.deepEqual([titlebar.x, titlebar.right], [336, 1200]);
  const tab = await box(page, "#sidebar-menu-folder");
  assert.deepEqual([tab.width, tab.height, tab.x + tab.width / 2, tab.y + tab.height / 2], [15, 98, 336, 350]);
  assert.equal(await hitClass(page, 200, 200), "sidebar-menu no-select");
  assert.equal(await page.$eval(".sidebar-menu", (n) => getComputedStyle(n).transitionDuration), "0.15s");

  await page.click("#sidebar-menu-folder");
  await settled(page);
  const foldedPanel = await box(page, ".sidebar-menu");
  const foldedTitlebar = await box(page, "#titlebar");
  const foldedTab = await box(page, "#sidebar-menu-folder");
  assert.deepEqual([foldedPanel.x, foldedTitlebar.x], [-207, 72]);
  assert.ok(foldedTab.right <= 72, `the fold tab sticks out to ${foldedTab.right}`);
  assert.equal(await hitClass(page, centre(foldedTab).x, centre(foldedTab).y), "sidebar no-select");
  assert.equal(await page.$$eval(".sidebar-item.selected", (n) => n.length), 0);
});

test("the device view covers the status bar; two clicks bring the floors back", async (page) => {
  await showDevices(page);
  assert.match(await hitClass(page, 300, 690), /device-management-table/);
  assert.match(await hitClass(page, 1128, 620), /device-management-table/);
  assert.deepEqual(await page.$$eval(".sidebar-item.selected", (n) => n.map((e) => e.id)), ["sidebar-item-devices"]);

  await page.click("#sidebar-item-floors");
  await settled(page);
  assert.equal(await hitClass(page, 300, 690), "statusbar no-select");
  assert.equal(await page.evaluate(() => window.__frame.titlebarKind()), "floor");
  assert.equal(await page.$$eval(".sidebar-item.selected", (n) => n.length), 0);
  assert.equal((await box(page, ".sidebar-menu")).x, -207);

  await page.click("#sidebar-item-floors");
  await settled(page);
  assert.equal((await box(page, ".sidebar-menu")).x, 72);
  assert.deepEqual(await page.$$eval(".sidebar-item.selected", (n) => n.map((e) => e.id)), ["sidebar-item-floors"]);
  assert.deepEqual(await entryNames(page), ["Ground", "First", "Roof"]);
});

test("badges follow the floor opened from the panel", async (page) => {
  const counts = () =>
    page.$$eval(".sidebar .counter", (nodes) =>
      nodes.map((n) => (n.classList.contains("hidden") ? "-" : n.textContent)),
    );
  assert.deepEqual(await counts(), ["3", "1", "-", "1"]);
  await page.click("#sidebar-item-floors");
  await page.click(floorEntry("First"));
  await page.waitForFunction(() => document.querySelector("#counter-images:not(.hidden)"));
  assert.deepEqual(await counts(), ["3", "2", "2", "-"]);
  assert.deepEqual(
    await page.$$eval("#sidebar-menu-content .floor-item.selected .entry-header", (n) => n.map((e) => e.textContent)),
    ["First"],
  );
  assert.deepEqual(await page.$$eval("#sidebar-menu-content .entry-line", (n) => n.map((e) => e.textContent)), [
    "Size: 30x20",
    "Size: 40x20",
    "Size: 12x20",
  ]);
});

test("floors are reordered by drag and drop, twice", async (page) => {
  await page.click("#sidebar-item-floors");
  await settled(page);
  assert.equal(await page.evaluate(() => window.__frame.dirty()), false);
  // By hand first, to see the drop mark while the entry is over its target.
  const source = centre(await box(page, floorEntry("Roof")));
  const target = centre(await box(page, floorEntry("Ground")));
  await page.mouse.move(source.x, source.y);
  await page.mouse.down();
  await page.mouse.move(source.x, source.y - 20, { steps: 4 });
  await page.mouse.move(target.x, target.y, { steps: 8 });
  assert.deepEqual(
    await page.$$eval("#sidebar-menu-content .dragover .entry-header", (n) => n.map((e) => e.textContent)),
    ["Ground"],
  );
  const mark = await page.$eval(floorEntry("Ground"), (entry) => {
    const after = getComputedStyle(entry, "::after");
    return { bottom: after.bottom, height: after.height, colour: after.backgroundColor };
  });
  assert.deepEqual(mark, { bottom: "-7px", height: "1px", colour: "rgb(10, 100, 240)" });
  await page.mouse.up();
  assert.deepEqual(await floorNames(page), ["Roof", "Ground", "First"]);
  assert.deepEqual(await entryNames(page), ["Roof", "Ground", "First"]);
  assert.equal(await page.$$eval("#sidebar-menu-content .dragover", (n) => n.length), 0);
  assert.equal(await page.evaluate(() => window.__frame.dirty()), true);

  await page.dragAndDrop(floorEntry("Ground"), floorEntry("First"));
  assert.deepEqual(await floorNames(page), ["Roof", "First", "Ground"]);
  assert.deepEqual(await entryNames(page), ["Roof", "First", "Ground"]);
});

test("Delete in a floor's context menu removes it, undo brings it back", async (page) => {
  await page.click("#sidebar-item-floors");
  await settled(page);
  await page.click(floorEntry("First"), { button: "right" });
  const menu = page.locator("qz-context-menu");
  await menu.waitFor();
  assert.equal(await menu.textContent(), "Delete");
  // Its owner asks for 10000; it still opens above the title bar (10001).
  assert.deepEqual(await menu.evaluate((n) => [n.style.zIndex, getComputedStyle(n).zIndex]), ["10000", "20000"]);
  await page.waitForTimeout(50);
  await menu.locator(".qz-dropdown-menu-item").click();
  assert.deepEqual(await floorNames(page), ["Ground", "Roof"]);
  assert.deepEqual(await entryNames(page), ["Ground", "Roof"]);
  await page.evaluate(() => window.__frame.undo());
  assert.deepEqual(await floorNames(page), ["Ground", "First", "Roof"]);
  assert.deepEqual(await entryNames(page), ["Ground", "First", "Roof"]);
});

test("table parts, column widths and divider drags", async (page) => {
  await showDevices(page);
  const before = await tableMetrics(page);
  assert.deepEqual(before.widths, { left: 236, right: 187, content: 1157, visible: 1128 - 236 - 187 });
  assert.deepEqual(before.parts, [236, 705, 187]);
  assert.equal(before.middleContent, 1157);
  const cells = await page.$$eval(".frame-table > .table.left .header > *", (nodes) =>
    nodes.map((n) => n.getBoundingClientRect().toJSON()),
  );
  // cell 112+16, divider 5 with 8 on each side, cell 50+16, divider.
  assert.deepEqual(
    cells.map((r) => [r.x - 72, r.width]),
    [
      [0, 128],
      [136, 5],
      [149, 66],
      [223, 5],
    ],
  );

  const rightDivider = centre(await box(page, ".frame-table > .table.right .header > .cell-divider"));
  await drag(page, rightDivider, -30);
  const afterRight = await tableMetrics(page);
  assert.equal(afterRight.columns[2][0], 180);
  assert.equal(afterRight.parts[2], 217);
  assert.equal((await box(page, ".frame-table > .table.right .body .row .cell")).width, 196);

  const middleDivider = centre(await box(page, ".frame-table > .table.middle .header > .cell-divider"));
  await drag(page, middleDivider, 30);
  const afterMiddle = await tableMetrics(page);
  assert.equal(afterMiddle.columns[1][0], 130);
  assert.equal(afterMiddle.widths.content, 1187);
  assert.equal((await box(page, ".frame-table > .table.middle .body .row .cell")).width, 146);
});

test("the table follows a change of the window's size", async (page) => {
  await page.setViewportSize({ width: 1000, height: 600 });
  await showDevices(page);
  await page.waitForFunction(() => window.__frame.table.partWidths.visible === 1000 - 72 - 236 - 187);
  const body = await box(page, ".frame-table > .table.middle .body");
  await page.mouse.move(body.x + 100, body.y + 100);
  await page.mouse.wheel(0, 100_000);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y < 0);
  near((await box(page, ".frame-table > .table.middle .body .row:last-child")).bottom, 600, "last row at the bottom");
  // A taller window leaves less to scroll: the offset is clamped again, so
  // the last row still ends at the bottom edge and no gap opens below it.
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.waitForFunction(() => window.__frame.table.partWidths.visible === 1200 - 72 - 236 - 187);
  near((await box(page, ".frame-table > .table.middle .body .row:last-child")).bottom, 700, "last row after growing");
  assert.equal((await box(page, ".frame-table > .table.right")).right, 1200);
});

test("the wheel stops at the first and the last row and at the content's edges", async (page) => {
  await showDevices(page);
  const body = await box(page, ".frame-table > .table.middle .body");
  await page.mouse.move(body.x + 100, body.y + 100);
  await page.mouse.wheel(0, 100_000);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y < 0);
  const lastRow = await box(page, ".frame-table > .table.middle .body .row:last-child");
  near(lastRow.bottom, body.bottom, "last row bottom");
  const leftLast = await box(page, ".frame-table > .table.left .body .row:last-child");
  near(leftLast.bottom, body.bottom, "left part follows");
  const bar = await box(page, ".frame-table > .scroll-y");
  near(bar.bottom, body.bottom, "vertical bar at the bottom");
  assert.equal(bar.width, 7);

  await page.mouse.wheel(0, -100_000);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y === 0);
  const firstRow = await box(page, ".frame-table > .table.middle .body .row");
  near(firstRow.y, body.y, "first row top");

  await page.mouse.wheel(100_000, 0);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.x < 0);
  const middle = await box(page, ".frame-table > .table.middle");
  const content = await box(page, ".frame-table > .table.middle > .content");
  near(content.right, middle.right, "middle content's right edge");
  const xbar = await box(page, ".frame-table > .scroll-x");
  near(xbar.right, 1200, "horizontal bar at the right");
  await page.mouse.wheel(-100_000, 0);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.x === 0);
});

test("dragging the vertical bar scrolls the rows", async (page) => {
  await showDevices(page);
  await page.mouse.move(600, 300);
  const bar = centre(await box(page, ".frame-table > .scroll-y"));
  await drag(page, bar, 0, 40);
  const offset = await page.evaluate(() => window.__frame.table.scrollOffsets.y);
  const body = 664 - 32;
  near(offset, -(40 * 60 * 24) / body, "offset after a 40 px bar drag", 0.01);
});

test("double-clicking a header cell fits its column to the widest content", async (page) => {
  await showDevices(page);
  const headers = ".frame-table > .table.middle .header > .cell";
  const natural = await page.evaluate(() => {
    const cell = window.__frame.table.querySelectorAll(".table.middle .body .row")[3].querySelector(".cell");
    return cell.scrollWidth;
  });
  assert.ok(natural > 116, `the long name is ${natural} px`);
  await page.dblclick(`${headers} >> nth=0`);
  const fitted = await tableMetrics(page);
  near(fitted.columns[1][0], natural - 16, "fitted width", 1);
  const overflow = await page.evaluate(() => {
    const cell = window.__frame.table.querySelectorAll(".table.middle .body .row")[3].querySelector(".cell");
    return cell.scrollWidth - cell.clientWidth;
  });
  assert.equal(overflow, 0);
  // The DHCP column's texts are narrower than the column: it keeps its width.
  await page.dblclick(`${headers} >> nth=4`);
  assert.equal((await tableMetrics(page)).columns[1][4], 60);
});

for (const [platform, toggle, plain] of [
  ["windows", "Control", "Meta"],
  ["macos", "Meta", "Control"],
]) {
  test(
    `row selection with the ${platform} toggle modifier and Shift`,
    async (page) => {
      await showDevices(page);
      const cell = (row) => `.frame-table > .table.middle .body .row >> nth=${row} >> .cell >> nth=1`;
      const selected = () => page.evaluate(() => window.__frame.table.getSelectedRowIndices());
      await page.click(cell(1));
      await page.click(cell(3), { modifiers: [toggle] });
      assert.deepEqual(await selected(), [1, 3]);
      await page.click(cell(5), { modifiers: [plain] });
      assert.deepEqual(await selected(), [5]);
      await page.click(cell(2), { modifiers: ["Shift"] });
      assert.deepEqual(await selected(), [2, 3, 4, 5]);
      assert.equal(await page.$$eval(".frame-table .table.right .row.selected", (n) => n.length), 4);
      await page.click(".frame-table > .table.right .body .row >> nth=0 >> qz-i18n");
      assert.deepEqual(await selected(), [2, 3, 4, 5]);
    },
    platform,
  );
}

// ---- a long table: only the rows in view are elements ---------------------------

const BIG = 5000;

async function showBig(page) {
  await showDevices(page);
  await page.evaluate((count) => window.__frame.fill(count), BIG);
  await page.mouse.move(600, 300);
}

// Per part: the drawn rows' indices (by their cell texts) and the index of
// the row under the body's top and bottom edges.
async function rowWindow(page) {
  return page.evaluate(() => {
    const table = window.__frame.table;
    const body = table.querySelector(".table.middle .body").getBoundingClientRect();
    const text = (cell) => (cell instanceof Node ? cell.textContent : String(cell));
    const indexOf = (part, row) => {
      const values =
        part === "left" ? table.fixedLeftValues : part === "middle" ? table.values : table.fixedRightValues;
      const texts = Array.from(row.querySelectorAll(".cell"))
        .map((c) => c.textContent)
        .join("|");
      const top = Math.round((row.getBoundingClientRect().top - body.top - table.scrollOffsets.y) / 24);
      return values[top] && values[top].map(text).join("|") === texts ? top : -1;
    };
    const parts = {};
    for (const part of ["left", "middle", "right"]) {
      const rows = Array.from(table.querySelectorAll(`.table.${part} .body .row`));
      const at = (y) =>
        rows.find((row) => {
          const r = row.getBoundingClientRect();
          return r.top <= y && y < r.bottom;
        });
      parts[part] = {
        drawn: rows.map((row) => indexOf(part, row)),
        top: at(body.top + 1) ? indexOf(part, at(body.top + 1)) : null,
        bottom: at(body.bottom - 1) ? indexOf(part, at(body.bottom - 1)) : null,
        selected: rows.filter((row) => row.classList.contains("selected")).map((row) => indexOf(part, row)),
      };
    }
    return { parts, offset: table.scrollOffsets.y, body: { top: body.top, bottom: body.bottom, height: body.height } };
  });
}

function checkWindow(w, what) {
  const B = w.body.height;
  const first = Math.max(0, Math.floor(-w.offset / 24));
  const last = Math.ceil((-w.offset + B) / 24) - 1;
  for (const part of ["left", "middle", "right"]) {
    const { drawn, top, bottom } = w.parts[part];
    assert.ok(!drawn.includes(-1), `${what}, ${part}: every drawn row shows its own values at its place`);
    assert.ok(drawn.length < 100, `${what}, ${part}: ${drawn.length} rows drawn of ${BIG}`);
    assert.deepEqual(
      drawn,
      [...drawn].sort((a, b) => a - b),
      `${what}, ${part}: rows in order`,
    );
    assert.equal(top, first, `${what}, ${part}: row under the top edge`);
    assert.equal(bottom, Math.min(last, BIG - 1), `${what}, ${part}: row under the bottom edge`);
  }
  assert.deepEqual(w.parts.left.drawn, w.parts.middle.drawn, `${what}: left and middle draw the same rows`);
  assert.deepEqual(w.parts.right.drawn, w.parts.middle.drawn, `${what}: right and middle draw the same rows`);
}

test("a 5,000-row table draws the rows in view as it scrolls", async (page) => {
  await showBig(page);
  checkWindow(await rowWindow(page), "at the top");
  for (const delta of [24 * 1000 + 7, 24 * 30, -24 * 500 - 3, 100_000_000]) {
    const before = await page.evaluate(() => window.__frame.table.scrollOffsets.y);
    await page.mouse.wheel(0, delta);
    await page.waitForFunction((b) => window.__frame.table.scrollOffsets.y !== b, before);
    checkWindow(await rowWindow(page), `after a wheel of ${delta}`);
  }
  const w = await rowWindow(page);
  assert.equal(w.offset, -(BIG * 24 - w.body.height), "the last row ends at the body's bottom");
  assert.equal(w.parts.middle.bottom, BIG - 1);
  // A row rewritten out of view shows its new values when it scrolls in.
  await page.evaluate(() =>
    window.__frame.table.setValues(10, ["rewritten while away", null, null, null, null, null, null, null, null]),
  );
  await page.mouse.wheel(0, -100_000_000);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y === 0);
  checkWindow(await rowWindow(page), "back at the top");
  assert.equal(
    await page.$eval(
      ".frame-table > .table.middle .body .row >> nth=10",
      (row) => row.querySelector(".cell").textContent,
    ),
    "rewritten while away",
  );
});

test("the vertical bar of a 5,000-row table has its size and place", async (page) => {
  await showBig(page);
  const bar = async () => {
    const [b, t] = [await box(page, ".frame-table > .scroll-y"), await box(page, ".frame-table")];
    return { top: b.y - t.y, height: b.height, bottom: b.bottom - t.y };
  };
  const w = await rowWindow(page);
  const B = w.body.height;
  const R = BIG * 24;
  const h = ((B - 32) * B) / R;
  let b = await bar();
  near(b.height, h, "bar height", 0.01);
  near(b.top, 32, "bar at the top");
  await page.mouse.wheel(0, 24 * 2500);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y < 0);
  const offset = await page.evaluate(() => window.__frame.table.scrollOffsets.y);
  b = await bar();
  near(b.top, 32 + (-offset / (R - B)) * (B - h), "bar half way", 0.01);
  // Dragging the bar 40 px scrolls by 40 × R / B and draws the rows there.
  await drag(page, centre(await box(page, ".frame-table > .scroll-y")), 0, 40);
  const dragged = await page.evaluate(() => window.__frame.table.scrollOffsets.y);
  near(dragged, offset - (40 * R) / B, "offset after the drag", 0.01);
  checkWindow(await rowWindow(page), "after the bar drag");
  await page.mouse.wheel(0, 100_000_000);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y === -(5000 * 24 - 632));
  b = await bar();
  near(b.bottom, w.body.bottom - (await box(page, ".frame-table")).y, "bar at the bottom", 0.05);
});

test("a selection across a scroll of a 5,000-row table", async (page) => {
  await showBig(page);
  const selected = () => page.evaluate(() => window.__frame.table.getSelectedRowIndices());
  const rowAt = async (index) => {
    const w = await rowWindow(page);
    const position = w.parts.middle.drawn.indexOf(index);
    assert.ok(position >= 0, `row ${index} is drawn`);
    return `.frame-table > .table.middle .body .row >> nth=${position} >> .cell >> nth=1`;
  };
  const scrollTo = async (index) => {
    const delta = await page.evaluate((i) => i * 24 + window.__frame.table.scrollOffsets.y, index);
    await page.mouse.wheel(0, delta);
    await page.waitForFunction((i) => window.__frame.table.scrollOffsets.y === -i * 24, index);
  };
  await scrollTo(1000);
  await page.click(await rowAt(1002));
  await page.click(await rowAt(1005), { modifiers: ["Control"] });
  await scrollTo(3000);
  await page.click(await rowAt(3001), { modifiers: ["Control"] });
  assert.deepEqual(await selected(), [1002, 1005, 3001]);
  // Shift extends from the last row added (3001) to the one clicked.
  await scrollTo(2990);
  await page.click(await rowAt(2995), { modifiers: ["Shift"] });
  assert.deepEqual(await selected(), [2995, 2996, 2997, 2998, 2999, 3000, 3001]);
  let w = await rowWindow(page);
  for (const part of ["left", "middle", "right"])
    assert.deepEqual(w.parts[part].selected, [2995, 2996, 2997, 2998, 2999, 3000, 3001], part);
  // The selection is kept for rows that leave the view and come back.
  await scrollTo(1000);
  await page.click(await rowAt(1000), { modifiers: ["Shift"] });
  assert.equal((await selected()).length, 2002);
  await scrollTo(4000);
  w = await rowWindow(page);
  assert.deepEqual(w.parts.right.selected, []);
  await scrollTo(1990);
  w = await rowWindow(page);
  for (const part of ["left", "middle", "right"]) assert.deepEqual(w.parts[part].selected, w.parts[part].drawn, part);
  const record = await page.evaluate(
    () =>
      new Promise((resolve) => {
        window.__frame.table.onContextMenu = (r) => resolve({ index: r.index, count: r.selected.length });
        window.__frame.table
          .querySelector(".table.left .body .row .cell")
          .dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
      }),
  );
  assert.deepEqual(record, { index: w.parts.left.drawn[0], count: 2002 });
});

test("fitting a column of a 5,000-row table measures rows out of view", async (page) => {
  await showBig(page);
  await page.evaluate(() =>
    window.__frame.table.setFixedRightValues(4200, ["a status text far wider than the status column"]),
  );
  await page.dblclick(".frame-table > .table.right .header > .cell");
  const width = (await tableMetrics(page)).columns[2][0];
  assert.ok(width > 150, `the status column widened to ${width}`);
  await page.mouse.wheel(0, 24 * 4195);
  await page.waitForFunction(() => window.__frame.table.scrollOffsets.y < 0);
  const overflow = await page.evaluate(() => {
    const rows = Array.from(window.__frame.table.querySelectorAll(".table.right .body .row .cell"));
    const cell = rows.find((c) => c.textContent.startsWith("a status text"));
    return cell ? cell.scrollWidth - cell.clientWidth : null;
  });
  assert.equal(overflow, 0);
});

test("screenshots", async (page) => {
  mkdirSync(shots, { recursive: true });
  await page.click("#sidebar-item-images");
  await page.click("#sidebar-item-floors");
  await page.mouse.move(700, 300);
  await settled(page);
  await page.screenshot({ path: join(shots, "frame-panel.png") });
  await showDevices(page);
  await page.click(".frame-table > .table.middle .body .row >> nth=2 >> .cell >> nth=0");
  await page.click(".frame-table > .table.middle .body .row >> nth=4 >> .cell >> nth=0", { modifiers: ["Shift"] });
  await page.mouse.move(600, 300);
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(shots, "frame-table.png") });
  console.log(`  screenshots in ${shots}`);
});

// ---- running ---------------------------------------------------------------------

const port = await freePort();
const vite = spawn(
  process.execPath,
  [
    join(root, "node_modules/vite/bin/vite.js"),
    "--config",
    join(here, "vite.config.ts"),
    "--host",
    "127.0.0.1",
    "--port",
    String(port),
    "--strictPort",
  ],
  { cwd: root, stdio: ["ignore", "inherit", "inherit"] },
);
const userDataDir = mkdtempSync(join(tmpdir(), "tarnwick-frame-chromium-"));
let context;
let passed = 0;
let failed = 0;

function cleanUp() {
  if (vite.exitCode === null && vite.pid !== undefined) {
    try {
      process.kill(vite.pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
  rmSync(userDataDir, { recursive: true, force: true });
}

process.on("SIGINT", () => {
  cleanUp();
  process.exit(130);
});

try {
  const base = `http://127.0.0.1:${port}/`;
  await waitForServer(base, vite);
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: VIEWPORT,
  });
  for (const { name, fn, platform } of tests) {
    if (filter && !name.includes(filter)) continue;
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    try {
      await page.goto(`${base}?platform=${platform}`);
      await page.waitForFunction(() => window.__frame !== undefined, null, { timeout: 20_000 });
      await page.evaluate(() => document.fonts.ready.then(() => undefined));
      await fn(page);
      assert.deepEqual(errors, [], "errors on the page");
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(
        `FAIL ${name}\n     ${String(error?.stack ?? error)
          .split("\n")
          .slice(0, 6)
          .join("\n     ")}`,
      );
    } finally {
      await page.close();
    }
  }
} catch (error) {
  failed += 1;
  console.log(`FAIL setting up: ${error?.stack ?? error}`);
} finally {
  await context?.close().catch(() => {});
  cleanUp();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
