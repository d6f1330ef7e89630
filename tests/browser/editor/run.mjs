// Browser tests of the drawing: the editor stage, the locators and the heat
// map in headless chromium, on a page of their own with a fake bridge.
// Prints one line per test and a last line "N passed, M failed"; exits
// non-zero when a test failed.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { root, start } from "./harness.mjs";
import { registerHeatmapTests } from "./heatmap.tests.mjs";
import { registerPlanTests } from "./plan.tests.mjs";
import { LABEL_ZOOMS, labelFailures } from "./label-checks.mjs";

const outDir = join(root, "test-results/editor");
mkdirSync(outDir, { recursive: true });

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// Waits inside the page until the history's 200 ms grouping has run: the
// page's own timer, set after the grouping one, fires after it however busy
// the machine is.
const pastGrouping = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 300)));

// Waits until the page has heard `count` zoom events since they were cleared.
const zoomEvents = (page, count) =>
  page.waitForFunction(
    (count) => window.editorTest.events.filter((e) => e.name === "STAGE_CHANGE_ZOOM").length >= count,
    count,
    { timeout: 30_000 },
  );

function near(actual, expected, tolerance, what) {
  check(Math.abs(actual - expected) <= tolerance, `${what}: expected ${expected} ± ${tolerance}, got ${actual}`);
}

// ---- the default project ----------------------------------------------------

test("the default project's floor is drawn with grid, axes, symbols and heat map", async (page) => {
  const info = await page.evaluate(async () => {
    const T = window.editorTest;
    const e = await T.open();
    const grid = e.helperLayer.findOne(".grid");
    const axes = e.helperLayer.findOne(".axes");
    return {
      gridLines: grid.getChildren().length,
      gridOffset: [grid.x(), grid.y()],
      gridListening: grid.listening(),
      arrows: axes.getChildren().map((a) => a.points()),
      symbols: e.locatorLayer.getChildren().length,
      editable: e.locatorLayer
        .getChildren()
        .every((n) => n.name() === "editable" && n.getAttr("editType") === "locator"),
      heat: T.heatmap(),
      order: e.layer.getChildren().map((c) => c.name() || c.getClassName()),
      events: T.eventNames(),
      focusable: e.container.tabIndex === 0 && e.container.className === "project",
    };
  });
  await page.screenshot({ path: join(outDir, "default-floor.png") });
  check(info.gridLines === 31 + 21, `grid lines ${info.gridLines}`);
  check(info.gridOffset.join() === "-10,-10" && info.gridListening === false, "grid offset and pointer events");
  check(
    JSON.stringify(info.arrows) ===
      JSON.stringify([
        [0, 0, 20.3, 0],
        [0, 0, 0, 10.3],
      ]),
    `axes ${JSON.stringify(info.arrows)}`,
  );
  check(info.symbols === 4 && info.editable, "four editable locator symbols");
  check(
    info.heat.hasNode && info.heat.width === 90 && info.heat.height === 60,
    `heat map ${JSON.stringify(info.heat)}`,
  );
  check(
    info.order.slice(0, 6).join() === "accessory,helper,heatmap,constraints,locators,dimensions" &&
      info.order[6] === "Transformer",
    `layer order ${info.order}`,
  );
  check(info.events.join() === "HISTORY_CHANGE,STAGE_CHANGE_ZOOM,TITLEBAR_EDIT", `events ${info.events}`);
  check(info.focusable, "container is a focusable div.project");
});

// ---- heat map pixels ----------------------------------------------------------

test("a level locator shows green at its centre, red at its rim and nothing outside", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const floor = T.floor({ locators: [T.locator({ x: 0, y: 0, z: 3 })] });
    const e = await T.open(T.project([floor]));
    const px = T.heatPixels();
    const at = (x, y) => px.slice((y * 90 + x) * 4, (y * 90 + x) * 4 + 4);
    const node = e.heatmapLayer.getChildren()[0];
    return {
      centre: at(30, 30),
      rim: at(45, 30),
      rimUp: at(30, 14),
      outside: [at(60, 30), at(30, 50), at(0, 0)],
      node: { x: node.x(), y: node.y(), sx: node.scaleX(), o: node.opacity(), listening: node.listening() },
    };
  });
  const [cr, cg, cb, ca] = r.centre;
  check(cr <= 10 && cg >= 245 && cb <= 10 && ca === 255, `centre ${r.centre}`);
  for (const rim of [r.rim, r.rimUp]) {
    check(rim[0] >= 200 && rim[1] <= 110 && rim[2] <= 40 && rim[3] === 255, `rim ${rim}`);
  }
  for (const o of r.outside) check(o[3] === 0, `outside ${o}`);
  near(r.node.sx, 1 / 3, 1e-12, "node scale");
  check(
    r.node.x === -10 && r.node.y === -10 && r.node.o === 0.5 && !r.node.listening,
    `node ${JSON.stringify(r.node)}`,
  );
});

test("overlapping footprints add up channel by channel", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const a = T.locator({ x: -2, y: 0 });
    const b = T.locator({ x: 2, y: 0 });
    await T.open(T.project([T.floor({ locators: [a] })]));
    const one = T.heatPixels();
    const two = T.renderFloor(T.floor({ locators: [b] }));
    const both = T.renderFloor(T.floor({ locators: [a, b] }));
    return { one, two, both };
  });
  // Before the final pass the heat was (255 - R, G, 255 - B) wherever the mask is.
  const heat = (p, i) => [255 - p[i], p[i + 1], 255 - p[i + 2]];
  let compared = 0;
  let brighter = 0;
  for (let i = 0; i < r.both.length; i += 4) {
    // Pixel centres well inside both footprints (radius 5.41 m), clear of
    // the antialiased rims: floor metres = raster / 3 - 10.
    const x = (((i / 4) % 90) + 0.5) / 3 - 10;
    const y = (Math.floor(i / 4 / 90) + 0.5) / 3 - 10;
    if (Math.hypot(x + 2, y) > 4.9 || Math.hypot(x - 2, y) > 4.9) continue;
    const h1 = heat(r.one, i);
    const h2 = heat(r.two, i);
    const h = heat(r.both, i);
    for (let c = 0; c < 3; c++) {
      near(h[c], Math.min(255, h1[c] + h2[c]), 1, `channel ${c} at pixel ${i / 4}`);
      check(h[c] >= Math.max(h1[c], h2[c]) - 1, "overlap at least as light as either");
    }
    compared++;
    if (h.some((v, c) => v > Math.max(h1[c], h2[c]) + 2)) brighter++;
  }
  check(compared > 100, `only ${compared} overlap pixels`);
  check(brighter > 50, `only ${brighter} pixels brighter in the overlap`);
});

test("a constrained locator shows colour only inside its polygon, whatever the order", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const square = [
      { x: -1, y: -1 },
      { x: 1, y: -1 },
      { x: 1, y: 1 },
      { x: -1, y: 1 },
    ];
    const a = T.locator({ x: -4, y: 0, constraint: square });
    const b = T.locator({ x: 4, y: 0 });
    await T.open(T.project([T.floor({ locators: [a, b] })]));
    const ab = T.heatPixels();
    const ba = T.renderFloor(T.floor({ locators: [b, a] }));
    const bOnly = T.renderFloor(T.floor({ locators: [b] }));
    const aOnly = T.renderFloor(T.floor({ locators: [a] }));
    return { ab, ba, bOnly, aOnly };
  });
  check(r.ab.length === r.ba.length && r.ab.every((v, i) => v === r.ba[i]), "order changes the picture");
  const px = (arr, x, y) => arr.slice((y * 90 + x) * 4, (y * 90 + x) * 4 + 4);
  // Floor metres to raster pixels: ((m + 10) * 3).
  const R = (m) => Math.floor((m + 10) * 3);
  check(px(r.ab, R(-4), R(0))[3] === 255, "inside the polygon is coloured");
  check(px(r.ab, R(-7), R(0))[3] === 0, `outside the polygon, no other coverage: ${px(r.ab, R(-7), R(0))}`);
  check(px(r.ab, R(-4), R(3))[3] === 0, "above the polygon, within the footprint: nothing");
  const mid = px(r.ab, R(0), R(0));
  check(mid.join() === px(r.bOnly, R(0), R(0)).join(), `where only B's coverage counts it shows B alone: ${mid}`);
  // Nowhere does colour appear that neither the polygon nor B covers.
  let stray = 0;
  for (let y = 0; y < 60; y++) {
    for (let x = 0; x < 90; x++) {
      const alpha = px(r.ab, x, y)[3];
      if (alpha > 0 && px(r.aOnly, x, y)[3] === 0 && px(r.bOnly, x, y)[3] === 0) stray++;
    }
  }
  check(stray === 0, `${stray} coloured pixels outside every drawn coverage`);
});

test("the box-limited heat map equals the whole-surface reference pixel for pixel", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    let seed = 12345;
    const rand = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
    const cases = [
      { width: 30, height: 20, origin: { x: 10, y: 10 }, n: 12 },
      { width: 30.5, height: 20.2, origin: { x: 3.3, y: 17.9 }, n: 25 },
      { width: 100, height: 60, origin: { x: 50, y: 30 }, n: 60 },
      { width: 12, height: 40, origin: { x: 0, y: 0 }, n: 15 },
      { width: 45.7, height: 33.3, origin: { x: 22.1, y: 1.7 }, n: 80 },
      { width: 8, height: 6, origin: { x: 4, y: 3 }, n: 9 },
      { width: 200, height: 120, origin: { x: 100, y: 60 }, n: 150 },
      // Warehouse heights: most good zones reach past their rims.
      { width: 60, height: 40, origin: { x: 30, y: 20 }, n: 30, high: true },
      { width: 120, height: 80, origin: { x: 60, y: 40 }, n: 40, high: true },
    ];
    await T.open(T.project([T.floor()]));
    const results = [];
    for (const c of cases) {
      const locators = [];
      for (let i = 0; i < c.n; i++) {
        // Some off the floor's edges, some tilted, some constrained, a few bad.
        const x = -c.origin.x - 5 + rand() * (c.width + 10);
        const y = -c.origin.y - 5 + rand() * (c.height + 10);
        const l = T.locator({
          x,
          y,
          z: i % 11 === 5 ? 0 : c.high ? 6 + rand() * 30 : 1 + rand() * 5,
          yaw: rand() * 360 - 180,
          pitch: i % 3 === 0 ? rand() * 40 - 20 : 0,
          roll: i % 4 === 0 ? rand() * 30 - 15 : 0,
          model: i % 5 === 0 ? "LX430-TOP-M2" : "LX320-V",
        });
        if (i % 3 === 1) {
          const k = 3 + Math.floor(rand() * 5);
          // Star-shaped, sometimes self-crossing, sometimes reaching off the floor.
          const crossing = rand() < 0.3;
          l.constraint = Array.from({ length: k }, (_, j) => {
            const a = ((crossing ? 2 * j : j) / k) * Math.PI * 2 + rand() * 0.3;
            const d = 1 + rand() * 8;
            return { x: Math.cos(a) * d, y: Math.sin(a) * d };
          });
        }
        locators.push(l);
      }
      const floor = T.floor({ width: c.width, height: c.height, origin: c.origin, locators });
      const fast = T.renderFloor(floor);
      const reference = T.referencePixels(floor);
      let differing = 0;
      for (let i = 0; i < fast.length; i++) if (fast[i] !== reference[i]) differing++;
      let coloured = 0;
      for (let i = 3; i < fast.length; i += 4) if (fast[i] > 0) coloured++;
      const diffs = [];
      for (let i = 0; i < fast.length && diffs.length < 12; i++) {
        if (fast[i] !== reference[i])
          diffs.push([
            Math.floor(i / 4) % Math.trunc(c.width * 3),
            Math.floor(i / 4 / Math.trunc(c.width * 3)),
            i % 4,
            fast[i],
            reference[i],
          ]);
      }
      results.push({ size: fast.length, refSize: reference.length, differing, coloured, diffs });
    }
    return results;
  });
  for (const c of r) {
    check(c.size === c.refSize && c.size > 0, `sizes ${c.size} / ${c.refSize}`);
    check(c.coloured > 100, `only ${c.coloured} coloured pixels`);
    check(c.differing === 0, `${c.differing} channel values differ from the reference: ${JSON.stringify(c.diffs)}`);
  }
});

test("a bad locator draws nothing and every other locator still draws", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const good = [T.locator({ x: -5, y: -2 }), T.locator({ x: 6, y: 3, pitch: 10 })];
    const bad = [
      T.locator({ x: 0, y: 0, z: 0 }),
      T.locator({ x: 1, y: 1, z: -2 }),
      T.locator({ x: NaN, y: 0 }),
      T.locator({ x: 0, y: 0, roll: Infinity }),
      T.locator({
        x: 0,
        y: 0,
        constraint: [
          { x: 0, y: 0 },
          { x: NaN, y: 1 },
          { x: 1, y: 0 },
        ],
      }),
    ];
    const mixed = T.floor({ locators: [bad[0], good[0], ...bad.slice(1, 3), good[1], ...bad.slice(3)] });
    let opened = true;
    try {
      await T.open(T.project([mixed]));
    } catch {
      opened = false;
    }
    const withBad = T.heatPixels();
    const events = T.eventNames();
    const onlyGood = T.renderFloor(T.floor({ locators: good }));
    const flat = T.renderFloor(T.floor({ width: 0, locators: good }));
    return {
      opened,
      events,
      same: withBad.length === onlyGood.length && withBad.every((v, i) => v === onlyGood[i]),
      coloured: withBad.filter((v, i) => i % 4 === 3 && v > 0).length,
      flatNode: T.heatmap().hasNode,
      flat: flat.length,
    };
  });
  check(r.opened && r.events.includes("TITLEBAR_EDIT"), "opening the floor went on to the end");
  check(r.coloured > 100 && r.same, "the good locators draw exactly as without the bad ones");
  check(r.flatNode === false, "a floor without area shows no heat map");
});

test("a high or steeply pitched locator draws its footprint without the red rim", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    // 60 x 40 m, origin in the middle: raster pixel = (metres + 30 | 20) × 3.
    const floor = (locators) => T.floor({ width: 60, height: 40, origin: { x: 30, y: 20 }, locators });
    const high = T.locator({ x: -18, y: 0, z: 12 });
    const pitched = T.locator({ x: 17, y: -10, z: 5, pitch: 20 });
    await T.open(T.project([floor([high, pitched])]));
    const both = T.heatPixels();
    const highOnly = T.renderFloor(floor([high]));
    const pitchedOnly = T.renderFloor(floor([pitched]));
    const at = (px, x, y) => {
      const i = (Math.floor((y + 20) * 3) * 180 + Math.floor((x + 30) * 3)) * 4;
      return px.slice(i, i + 4);
    };
    // Along a ray from the level locator: metres from its centre.
    const ray = [0, 5, 10, 13, 14.5, 15.3, 16.5, 18].map((d) => ({
      d,
      east: at(highOnly, -18 + d, 0),
      north: at(highOnly, -18, -d),
    }));
    return {
      ray,
      pitchedFar: at(pitchedOnly, 17, -10 + 15),
      pitchedBehind: at(pitchedOnly, 17, -10 - 6),
      pitchedNear: at(pitchedOnly, 17, -10 + 2),
      colouredHigh: highOnly.filter((v, i) => i % 4 === 3 && v > 0).length,
      colouredPitched: pitchedOnly.filter((v, i) => i % 4 === 3 && v > 0).length,
      colouredBoth: both.filter((v, i) => i % 4 === 3 && v > 0).length,
    };
  });
  // The level locator at 12 m: every ring point pulled in to 15.74 m.
  check(r.colouredHigh > 5000 && r.colouredPitched > 2000, `coverage drawn: ${r.colouredHigh}, ${r.colouredPitched}`);
  check(r.colouredBoth === r.colouredHigh + r.colouredPitched, "the two footprints lie apart and both show");
  for (const { d, east, north } of r.ray) {
    for (const p of [east, north]) {
      if (d <= 15) {
        // Green turning yellow towards the rim, never red: full green, no blue.
        check(p[3] === 255 && p[1] >= 250 && p[2] <= 10, `${d} m from the centre: ${p}`);
      } else if (d >= 16.5) {
        check(p[3] === 0, `${d} m from the centre is outside: ${p}`);
      }
    }
  }
  check(r.ray[0].east.join() === "0,255,0,255", `centre ${r.ray[0].east}`);
  // Pitched 20° at 5 m: the long side reaches 17.78 m towards +y, the short side 4.35 m.
  check(r.pitchedFar[3] === 255 && r.pitchedNear[3] === 255, `long side ${r.pitchedFar}, ${r.pitchedNear}`);
  check(r.pitchedBehind[3] === 0, `behind the short side ${r.pitchedBehind}`);
});

test("heat map off, no locators: no picture and no constraint editors; surfaces are reused", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const shown = [];
    T.setEditorHooks({ showConstraintEditor: (_e, _f, l) => shown.push(l.id) });
    const constrained = T.locator({
      constraint: [
        { x: 0, y: 0 },
        { x: 1, y: 0 },
        { x: 0, y: 1 },
      ],
    });
    await T.open(T.project([T.floor({ locators: [constrained, T.locator({ x: 4 })] })]));
    const on = { node: T.heatmap().hasNode, shown: shown.length };
    const before = T.getProject() === T.editor();
    const firstSurfaces = window.editorTest.heatmap();
    T.toggleHeatmap();
    const off = { node: T.heatmap().hasNode, shown: shown.length, enabled: T.heatmap().enabled };
    T.render();
    const offAgain = { node: T.heatmap().hasNode, shown: shown.length };
    T.toggleHeatmap();
    const back = { node: T.heatmap().hasNode, shown: shown.length };
    T.renderFloor(T.floor({ locators: [] }));
    const empty = T.heatmap().hasNode;
    T.registerEditorHooks();
    return { on, off, offAgain, back, empty, before, firstSurfaces };
  });
  check(r.before, "getProject gives the editor");
  check(r.on.node && r.on.shown === 1, `on: ${JSON.stringify(r.on)}`);
  check(!r.off.node && !r.off.enabled && r.off.shown === 1, `off: ${JSON.stringify(r.off)}`);
  check(!r.offAgain.node && r.offAgain.shown === 1, "rendering while off shows nothing");
  check(r.back.node && r.back.shown === 2, `back on: ${JSON.stringify(r.back)}`);
  check(!r.empty, "a floor without locators shows no heat map");

  const reuse = await page.evaluate(async () => {
    const T = window.editorTest;
    await T.open(T.project([T.floor({ locators: [T.locator()] })]));
    const { heatmapState } = await import("/ui/editor/heatmap.ts");
    const first = heatmapState().surfaces;
    T.render();
    const same = heatmapState().surfaces === first;
    T.editor().floor.origin.x = 11;
    T.render();
    const moved = heatmapState().surfaces !== first;
    return { same, moved, width: heatmapState().surfaces.heatCanvas.width };
  });
  check(reuse.same && reuse.moved && reuse.width === 90, `surfaces: ${JSON.stringify(reuse)}`);
});

// ---- zoom ------------------------------------------------------------------------

test("wheel zoom stops at 1000 % and 1 %, keeps the point under the pointer and raises its events", async (page) => {
  await page.evaluate(() => window.editorTest.open());
  const pointer = { x: 500, y: 300 };
  const floorUnderPointer = () =>
    page.evaluate(({ x, y }) => {
      const s = window.editorTest.editor().stage;
      const box = s.container().getBoundingClientRect();
      return { x: (x - box.left - s.x()) / s.scaleX(), y: (y - box.top - s.y()) / s.scaleY(), scale: s.scaleX() };
    }, pointer);
  const start = await floorUnderPointer();
  await page.mouse.move(pointer.x, pointer.y);
  await page.evaluate(() => window.editorTest.clearEvents());
  for (let i = 0; i < 30; i++) await page.mouse.wheel(0, -100);
  await zoomEvents(page, 30);
  const top = await floorUnderPointer();
  const zooms = await page.evaluate(() =>
    window.editorTest.events.filter((e) => e.name === "STAGE_CHANGE_ZOOM").map((e) => e.args[0]),
  );
  check(top.scale === 500, `scale at the top ${top.scale}`);
  check(zooms.length === 30 && zooms.at(-1) === 10 && zooms.at(-2) === 10, `zoom events ${zooms.slice(-3)}`);
  near(top.x, start.x, 1e-6, "floor x under the pointer");
  near(top.y, start.y, 1e-6, "floor y under the pointer");

  for (let i = 0; i < 80; i++) await page.mouse.wheel(0, 100);
  await zoomEvents(page, 110);
  const bottom = await floorUnderPointer();
  const last = await page.evaluate(
    () => window.editorTest.events.filter((e) => e.name === "STAGE_CHANGE_ZOOM").at(-1).args[0],
  );
  check(bottom.scale === 0.5 && last === 0.01, `bottom ${bottom.scale}, event ${last}`);
  near(bottom.x, start.x, 1e-6, "floor x under the pointer at 1 %");

  // Ctrl inverts: away from the user zooms in.
  await page.keyboard.down("Control");
  await page.mouse.wheel(0, 100);
  await page.keyboard.up("Control");
  await zoomEvents(page, 111);
  const ctrl = await floorUnderPointer();
  near(ctrl.scale, 0.55, 1e-12, "Ctrl + wheel away zooms in");

  const commands = await page.evaluate(() => {
    const T = window.editorTest;
    const e = T.editor();
    T.clearEvents();
    e.zoomTo(250);
    const preset = { scale: e.stage.scaleX(), event: T.events.at(-1).args[0] };
    const before = e.stage.position();
    e.zoomIn();
    e.zoomOut();
    const after = e.stage.position();
    e.zoomTo(1000);
    e.zoomIn();
    const capped = { scale: e.stage.scaleX(), event: T.events.at(-1).args[0] };
    e.zoomTo(0);
    e.zoomTo(NaN);
    return {
      preset,
      kept: before.x === after.x && before.y === after.y,
      capped,
      scale: e.stage.scaleX(),
      count: T.events.length,
    };
  });
  check(
    commands.preset.scale === 125 && commands.preset.event === 2.5,
    `zoomTo(250): ${JSON.stringify(commands.preset)}`,
  );
  check(commands.kept, "zoom buttons keep the origin's place on screen");
  check(
    commands.capped.scale === 500 && commands.capped.event === 10,
    `zoomIn at the top: ${JSON.stringify(commands.capped)}`,
  );
  check(commands.scale === 500 && commands.count === 5, "zoomTo ignores a percentage that is not positive");
});

test("the hit graph is drawn when next read, not with each frame nor for a wheel turn", async (page) => {
  // Counts the hit graphs the floor's layer draws.
  const countHitDraws = () =>
    page.evaluate(() => {
      const { Konva } = window.editorTest;
      const count = { hit: 0 };
      const own = Konva.Layer.prototype.drawHit;
      Konva.Layer.prototype.drawHit = function (canvas, top) {
        if (!canvas && !top) count.hit++;
        return own.call(this, canvas, top);
      };
      window.__hitDraws = count;
    });
  const where = await page.evaluate(async () => {
    const T = window.editorTest;
    const locator = T.locator({ x: 2, y: 1, model: "LX320-V" });
    await T.open(T.project([T.floor({ locators: [locator] })]));
    const box = T.locatorBox(locator.id);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  await countHitDraws();
  const r = await page.evaluate(() => {
    const e = window.editorTest.editor();
    for (let i = 0; i < 5; i++) {
      e.stage.x(e.stage.x() + 1);
      e.layer.draw();
    }
    const afterFrames = window.__hitDraws.hit;
    e.stage.x(e.stage.x() - 5);
    e.layer.draw();
    const p = e.locatorLayer.getChildren()[0].getAbsolutePosition();
    const hit = e.stage.getIntersection(p)?.name() ?? null;
    const afterRead = window.__hitDraws.hit;
    e.stage.getIntersection(p);
    return { afterFrames, hit, afterRead, again: window.__hitDraws.hit };
  });
  check(r.afterFrames === 0, `frames drew the hit graph ${r.afterFrames} times`);
  check(r.hit === "rect" && r.afterRead === 1 && r.again === 1, `read: ${JSON.stringify(r)}`);
  // A wheel turn zooms and redraws, and reads the graph as it was.
  await page.mouse.move(where.x, where.y);
  const before = await page.evaluate(() => window.__hitDraws.hit);
  for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -100);
  await zoomEvents(page, 3);
  const wheel = await page.evaluate(() => window.__hitDraws.hit);
  check(wheel === before, `wheel turns drew the hit graph ${wheel - before} times`);
  // The next pointer move finds the symbol under it in the new graph.
  const moved = await page.evaluate(({ x, y }) => {
    const e = window.editorTest.editor();
    const box = e.container.getBoundingClientRect();
    return e.stage.getIntersection({ x: x - box.left, y: y - box.top })?.name() ?? null;
  }, where);
  check(moved === "rect", `under the pointer after zooming: ${moved}`);
  check((await page.evaluate(() => window.__hitDraws.hit)) === wheel + 1, "the move drew the graph once");
});

test("symbols, handles, lines and labels keep their screen size at every zoom", async (page) => {
  const rows = await page.evaluate(async () => {
    const T = window.editorTest;
    const { Konva } = T;
    const top = T.locator({ x: 3, y: 0, model: "LX430-TOP-M2" });
    const std = T.locator({ x: -3, y: 0, model: "LX210-M2" });
    const e = await T.open(T.project([T.floor({ locators: [std, top] })]));
    // Stand-ins for the dimension and constraint nodes, found by name.
    e.dimensionLayer.add(new Konva.Line({ name: "dimension-line", points: [0, 0, 1, 1] }));
    e.dimensionLayer.add(new Konva.Circle({ name: "dimension-circle" }));
    e.dimensionLayer.add(new Konva.Text({ name: "dimension-text", text: "1m" }));
    e.constraintLayer.add(new Konva.Line({ name: "constraint-line", points: [0, 0, 1, 1] }));
    e.constraintLayer.add(new Konva.Circle({ name: "constraint-circle" }));
    const rows = [];
    const measure = (label) => {
      const s = e.stage.scaleX();
      const late = T.locator({ x: 0, y: 5, model: "LX320-K" });
      T.insertLocator(e.floor, late, 0);
      e.stage.draw();
      rows.push({
        label,
        std: T.locatorBox(std.id),
        top: T.locatorBox(top.id),
        late: T.locatorBox(late.id),
        dimLine: e.dimensionLayer.findOne(".dimension-line").strokeWidth() * s,
        dimHandle: e.dimensionLayer.findOne(".dimension-circle").radius() * 2 * s,
        dimOutline: e.dimensionLayer.findOne(".dimension-circle").strokeWidth() * s,
        dimFont: e.dimensionLayer.findOne(".dimension-text").fontSize() * s,
        conLine: e.constraintLayer.findOne(".constraint-line").strokeWidth() * s,
        conHandle: e.constraintLayer.findOne(".constraint-circle").radius() * s,
      });
    };
    e.zoomTo(5);
    measure("5 %");
    e.zoomTo(100);
    measure("100 %");
    for (let i = 0; i < 8; i++) e.zoomIn();
    measure("zoomed in");
    e.zoomTo(777);
    measure("777 %");
    return rows;
  });
  for (const r of rows) {
    for (const [what, box, side] of [
      ["standard", r.std, 30],
      ["large", r.top, 50],
      ["inserted", r.late, 30],
    ]) {
      near(box.width, side, 0.01, `${r.label} ${what} symbol width`);
      near(box.height, side, 0.01, `${r.label} ${what} symbol height`);
    }
    near(r.dimLine, 2, 1e-9, `${r.label} dimension line`);
    near(r.dimHandle, 10, 1e-9, `${r.label} dimension handle`);
    near(r.dimOutline, 2, 1e-9, `${r.label} dimension handle outline`);
    near(r.dimFont, 15, 1e-9, `${r.label} dimension label`);
    near(r.conLine, 2, 1e-9, `${r.label} constraint line`);
    near(r.conHandle, 5, 1e-9, `${r.label} constraint handle`);
  }
});

// ---- symbol look and shadows ---------------------------------------------------

// Four symbols in a row, 260 px apart on screen at every zoom: standard, large
// and turned, standard selected and turned, an unknown model (standard, no label).
const LOOK_CASES = [
  { model: "LX320-V", yaw: 0, dx: -390 },
  { model: "LX430-TOP-M2", yaw: 30, dx: -130 },
  { model: "LX210-M2", yaw: -135, dx: 130, selected: true },
  { model: "NO-SUCH-MODEL", yaw: 90, dx: 390 },
];

// Symbols drawn by their shapes, as those the painter cannot copy are (and
// the reference the copies are held to below).
test("symbols cast the canvas's own shadow at every zoom, blurred once into bitmaps", async (page) => {
  await page.evaluate(() => {
    window.editorTest.setBitmapSymbols(false);
    document.documentElement.style.background = "#fff";
    document.body.style.background = "#fff";
    window.__pictures = {};
  });
  const rows = [];
  for (const zoom of [5, 100, 777]) {
    const drawn = await page.evaluate(
      async ({ zoom, cases }) => {
        const T = window.editorTest;
        const S = await import("/ui/editor/locator-symbols.ts");
        const scale = (50 * zoom) / 100;
        const layout = (shadows) => {
          S.setSymbolShadows(shadows);
          return cases.map((c) => T.locator({ model: c.model, yaw: c.yaw, x: c.dx / scale, y: 0 }));
        };
        const open = async (locators) => {
          const e = await T.open(T.project([T.floor({ locators })]));
          e.helperLayer.hide();
          e.heatmapLayer.hide();
          e.zoomTo(zoom);
          cases.forEach((c, i) => c.selected && T.locatorNode(locators[i].id).select());
          return e;
        };
        const off = await open(layout(false));
        const centre = { x: Math.round(off.stage.x()), y: Math.round(off.stage.y()) };
        const first = { x: centre.x + cases[0].dx, y: centre.y };
        // Three pixels right of the first (unturned, standard) body, and one
        // far from every symbol.
        const outside = { x: first.x + 15 + 3, y: first.y };
        const far = { x: centre.x, y: centre.y - 300 };
        const at = (picture, p) => {
          const i = ((p.y - picture.top) * picture.width + (p.x - picture.left)) * 4;
          return Array.from(picture.data.slice(i, i + 3));
        };
        const none = T.layerOnWhite(centre.x, centre.y, 560);

        const locators = layout(true);
        const e = await open(locators);
        const blurs = T.countCanvasBlurs();
        const bitmap = T.layerOnWhite(centre.x, centre.y, 560);
        const bitmapsAfterFirstDraw = S.shadowBitmapCount();
        T.layerOnWhite(centre.x, centre.y, 560);
        window.__pictures[zoom] = bitmap.data;
        const body = T.locatorNode(locators[0].id).findOne(".rect");
        window.__zoomState = { blurs, locators, centre, outside, far, none, bitmap };
        return {
          zoom,
          centre,
          outside: { none: at(none, outside), bitmap: at(bitmap, outside) },
          far: at(bitmap, far),
          shadowAttrs: [
            body instanceof S.SymbolRect,
            body.hasShadow(),
            body.castsShadow(),
            body.shadowBlur(),
            body.shadowColor(),
          ],
          bitmaps: [bitmapsAfterFirstDraw, S.shadowBitmapCount()],
          blursWithBitmaps: blurs.count,
          hitCentre: e.stage.getIntersection(first)?.name() ?? null,
          hitOutside: e.stage.getIntersection(outside)?.name() ?? null,
          // The hit graph holds the bodies alone, no shadow.
          hitGraphOutside: Array.from(
            e.layer.getHitCanvas()._canvas.getContext("2d").getImageData(outside.x, outside.y, 1, 1).data,
          ),
          noneVsBitmap: T.largestDifference(none.data, bitmap.data),
        };
      },
      { zoom, cases: LOOK_CASES },
    );
    await page.screenshot({ path: join(outDir, `symbols-${zoom}.png`) });
    const reference = await page.evaluate(() => {
      const T = window.editorTest;
      const { blurs, locators, centre, outside, bitmap } = window.__zoomState;
      for (const l of locators) T.useCanvasShadows(T.locatorNode(l.id));
      const canvas = T.layerOnWhite(centre.x, centre.y, 560);
      const i = ((outside.y - canvas.top) * canvas.width + (outside.x - canvas.left)) * 4;
      return {
        blursWithCanvas: blurs.count,
        outside: Array.from(canvas.data.slice(i, i + 3)),
        largest: T.largestDifference(bitmap.data, canvas.data),
        ...T.compareOnWhite(bitmap.data, canvas.data),
        shadowed: T.compareOnWhite(window.__zoomState.none.data, bitmap.data),
      };
    });
    rows.push({ ...drawn, reference });
  }
  for (const r of rows) {
    const what = `at ${r.zoom} %`;
    check(r.centre.x === 564 && r.centre.y === 320, `${what}: origin at ${JSON.stringify(r.centre)}`);
    check(
      JSON.stringify(r.shadowAttrs) === JSON.stringify([true, false, true, 10, "black"]),
      `${what}: body shadow ${r.shadowAttrs}`,
    );
    check(
      r.outside.none.every((v) => v === 255),
      `${what}: without shadows the page shows beside the body: ${r.outside.none}`,
    );
    check(
      r.outside.bitmap.every((v) => v < 255),
      `${what}: the shadow darkens the page beside the body: ${r.outside.bitmap}`,
    );
    check(
      r.far.every((v) => v === 255),
      `${what}: nothing far from the symbols: ${r.far}`,
    );
    check(r.noneVsBitmap > 0, `${what}: shadows change the picture`);
    // The same shadow as the canvas's own, up to the rounding of each copy.
    const ref = r.reference;
    const shadowBitmap = ref.darkA - ref.shadowed.darkA;
    const shadowCanvas = ref.darkB - ref.shadowed.darkA;
    check(ref.largest <= 2, `${what}: differs from the canvas's own shadows by ${ref.largest}`);
    near(shadowBitmap / shadowCanvas, 1, 0.03, `${what}: darkening by the shadows against the canvas's own`);
    check(
      ref.differing <= 0.2 * ref.shadowed.differing,
      `${what}: ${ref.differing} of ${ref.shadowed.differing} shadowed channel values differ from the canvas's own`,
    );
    check(r.blursWithBitmaps === 0, `${what}: the canvas blurred ${r.blursWithBitmaps} times`);
    check(r.reference.blursWithCanvas > 0, `${what}: the blur counter saw the canvas's own shadows`);
    check(r.bitmaps[0] === r.bitmaps[1] && r.bitmaps[0] <= 8, `${what}: bitmaps ${r.bitmaps}`);
    check(r.hitCentre === "rect" && r.hitOutside === null, `${what}: hit ${r.hitCentre}, ${r.hitOutside}`);
    check(r.hitGraphOutside.join() === "0,0,0,0", `${what}: hit graph beside the body ${r.hitGraphOutside}`);
  }
  check(
    new Set(rows.map((r) => r.bitmaps[1])).size === 1,
    `zooming blurred new bitmaps: ${rows.map((r) => r.bitmaps[1])}`,
  );
  const acrossZooms = await page.evaluate(() => {
    const T = window.editorTest;
    const p = window.__pictures;
    return [T.largestDifference(p[5], p[100]), T.largestDifference(p[777], p[100])];
  });
  check(
    acrossZooms.every((d) => d <= 2),
    `the drawing differs between zooms by ${acrossZooms}`,
  );

  // A screen of twice the density: a bitmap of its own, the same look.
  const dense = await page.evaluate(async (cases) => {
    const T = window.editorTest;
    const S = await import("/ui/editor/locator-symbols.ts");
    const before = S.shadowBitmapCount();
    const locators = cases.map((c) => T.locator({ model: c.model, yaw: c.yaw, x: c.dx / 50, y: 0 }));
    const e = await T.open(T.project([T.floor({ locators })]));
    e.helperLayer.hide();
    e.heatmapLayer.hide();
    e.layer.getCanvas().setPixelRatio(2);
    const bitmap = T.layerOnWhite(1128, 640, 1100);
    for (const l of locators) T.useCanvasShadows(T.locatorNode(l.id));
    const canvas = T.layerOnWhite(1128, 640, 1100);
    return {
      added: S.shadowBitmapCount() - before,
      largest: T.largestDifference(bitmap.data, canvas.data),
      width: bitmap.width,
    };
  }, LOOK_CASES);
  check(dense.width === 2201 && dense.added > 0, `pixel ratio 2: ${JSON.stringify(dense)}`);
  check(dense.largest <= 2, `pixel ratio 2: differs from the canvas's own shadows by ${dense.largest}`);
});

function describeComparison(what, c) {
  const share = ((c.darkening.copies / c.darkening.reference - 1) * 100).toFixed(1);
  return (
    `${what}: ${c.beyond} of ${c.values} channel values beyond the tolerance (worst by ${c.worst}), ` +
    `${c.differing} differ at all, darkening ${share} % off; ${c.examples.join("; ")}`
  );
}

test("the large site's symbols copied from bitmaps look as drawn by their shapes, at 10 % and 100 %", async (page) => {
  const results = await page.evaluate(() => window.editorTest.compareLargeFloor([10, 100]));
  for (const [zoom, c] of Object.entries(results)) check(c.passed, describeComparison(`at ${zoom} %`, c));
});

test("the large site at 10 % looks as drawn by its shapes after pans, a zoom there and back and with symbols selected", async (page) => {
  const steps = await page.evaluate(async () => {
    const T = window.editorTest;
    const e = await T.openLargeFloor();
    const whole = (x, y) => e.stage.position({ x: Math.round(x), y: Math.round(y) });
    e.zoomTo(10);
    e.centerStage();
    whole(e.stage.x(), e.stage.y());
    await T.compareSymbolDrawing(e);
    const nodes = e.locatorLayer.getChildren();
    const changes = [
      // Zooms at which the site's 0.2 m grid falls on whole pixels, there
      // and back: the layout before is drawn again. Pans within the margin
      // the symbols' picture was laid with, and past it, to symbols beyond.
      ["a pan", () => whole(e.stage.x() + 37, e.stage.y() - 21)],
      ["a zoom to 20 %", () => e.zoomTo(20)],
      ["a pan at 20 %", () => whole(e.stage.x() + 15, e.stage.y() + 9)],
      ["a long pan", () => whole(e.stage.x() - 700, e.stage.y() + 500)],
      ["the zoom back to 10 %", () => e.zoomTo(10)],
      // Selected symbols are drawn by their shapes between runs of copies.
      ["symbols selected", () => [3, 50, 51, 120, 199].forEach((i) => nodes[i].select())],
      ["the selection dropped", () => [3, 50, 51, 120, 199].forEach((i) => nodes[i].unselect())],
    ];
    const results = [];
    for (const [what, change] of changes) {
      change();
      const next = await T.compareSymbolDrawing(e, { next: true });
      const settled = await T.compareSymbolDrawing(e);
      results.push({ what, next, settled });
    }
    return results;
  });
  for (const { what, next, settled } of steps) {
    check(next.passed, describeComparison(`${what}, next frame`, next));
    check(settled.passed, describeComparison(`${what}, looks drawn`, settled));
  }
});

test("each model's label shows inside its body, centred in its box above the light, copied and drawn alike", async (page) => {
  const rows = await page.evaluate((zooms) => window.editorTest.labelInk(zooms), LABEL_ZOOMS);
  // For a look: the labels over the dark window and over white, enlarged.
  for (const zoom of [100, 300]) {
    const png = await page.evaluate((zoom) => window.editorTest.labelPicture(zoom, 4), zoom);
    writeFileSync(join(outDir, `symbol-labels-${zoom}.png`), Buffer.from(png.split(",")[1], "base64"));
  }
  const failures = labelFailures(rows);
  check(failures.length === 0, failures.join("\n"));
});

test("a change of model, height, angles, lock, selection, drag or turn shows in the next frame", async (page) => {
  const steps = await page.evaluate(async () => {
    const T = window.editorTest;
    const { redrawLocator } = await import("/ui/editor/locators.ts");
    // On whole pixels at 100 %: 50 px a metre, the origin at (10, 10) m.
    const locators = [
      T.locator({ x: 0, y: 0, yaw: 10, model: "LX320-V" }),
      T.locator({ x: 1.2, y: 0.4, yaw: -35, model: "LX430-TOP-M2" }),
      T.locator({ x: 3, y: -1, yaw: 90, model: "LX210-M2" }),
      T.locator({ x: -2.4, y: 1.6, yaw: 170, model: "LX320-K" }),
    ];
    const e = await T.open(T.project([T.floor({ locators })]));
    e.zoomTo(100);
    e.stage.position({ x: Math.round(e.stage.x()), y: Math.round(e.stage.y()) });
    await T.compareSymbolDrawing(e);
    const layers = e.layers.get(e.floor.id);
    const [a, b, c, d] = locators;
    const node = (l) => T.locatorNode(l.id);
    const changes = [
      ["model", () => ((a.model = "LX430-TOP-M2"), redrawLocator(layers, a))],
      ["height", () => ((b.position.z = 4.5), redrawLocator(layers, b))],
      ["yaw", () => ((c.angles.yaw = 37.5), redrawLocator(layers, c))],
      ["pitch and roll", () => ((c.angles.pitch = 20), (c.angles.roll = -10), redrawLocator(layers, c))],
      ["lock", () => ((d.locked = true), redrawLocator(layers, d))],
      ["selection", () => node(b).select()],
      ["unselection", () => node(b).unselect()],
      ["drag", () => node(d).position({ x: node(d).x() + 0.62, y: node(d).y() - 0.3 })],
      ["turn", () => node(a).rotation(node(a).rotation() + 23)],
      ["back", () => node(a).rotation(node(a).rotation() - 23)],
    ];
    const results = [];
    for (const [what, change] of changes) {
      change();
      const next = await T.compareSymbolDrawing(e, { next: true });
      const settled = await T.compareSymbolDrawing(e);
      results.push({ what, next, settled });
    }
    return results;
  });
  for (const { what, next, settled } of steps) {
    check(next.passed, describeComparison(`${what}, next frame`, next));
    check(settled.passed, describeComparison(`${what}, looks drawn`, settled));
  }
});

// ---- locator gestures --------------------------------------------------------

test("dragging a locator records its rounded position as one undo step", async (page) => {
  const start = await page.evaluate(async () => {
    const T = window.editorTest;
    const l = T.locator({ x: 0, y: 0 });
    const e = await T.open(T.project([T.floor({ locators: [T.locator({ x: -6, y: -6 }), l] })]));
    e.zoomTo(130);
    e.stage.draw();
    const box = T.locatorBox(l.id);
    const shadowed = T.locatorNode(l.id).findOne(".rect").castsShadow();
    return { id: l.id, x: box.x + box.width / 2, y: box.y + box.height / 2, stage: e.stage.position(), shadowed };
  });
  check(start.shadowed, "the symbol casts its shadow");
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(start.x + 3.7 * i, start.y + 2.3 * i);
  await page.mouse.up();
  const after = await page.evaluate((id) => {
    const T = window.editorTest;
    const l = T.editor().floor.locators[1];
    const node = T.locatorNode(id);
    return {
      x: l.position.x,
      y: l.position.y,
      nx: node.x(),
      ny: node.y(),
      stage: T.editor().stage.position(),
      selected: T.editor().transformer.nodes().includes(node),
    };
  }, start.id);
  const ex = Math.round((37 / 65) * 1000) / 1000;
  const ey = Math.round((23 / 65) * 1000) / 1000;
  check(after.x === ex && after.y === ey, `recorded ${after.x}, ${after.y}; expected ${ex}, ${ey}`);
  check(after.nx === ex && after.ny === ey, `node at ${after.nx}, ${after.ny}`);
  check(after.stage.x === start.stage.x && after.stage.y === start.stage.y, "the stage did not pan");
  check(after.selected, "the dragged locator is selected");
  await pastGrouping(page);
  const step = await page.evaluate(async () => {
    const T = window.editorTest;
    const h = T.history();
    const items = JSON.parse(JSON.stringify(h.items));
    await h.undo();
    const l = T.editor().floor.locators[1];
    const node = T.locatorNode(l.id);
    return { items, undone: [l.position.x, l.position.y, node.x(), node.y()] };
  });
  check(step.items.length === 1 && step.items[0].length === 1, `steps ${JSON.stringify(step.items)}`);
  const op = step.items[0][0];
  const floorId = await page.evaluate(() => window.editorTest.editor().floor.id);
  check(
    op.type === "locator" &&
      op.id === start.id &&
      JSON.stringify(op.data) ===
        JSON.stringify({ prev: { floorId, index: 1, x: 0, y: 0 }, curr: { floorId, index: 1, x: ex, y: ey } }),
    `op ${JSON.stringify(op)}`,
  );
  check(step.undone.join() === "0,0,0,0", `after undo ${step.undone}`);
});

test("a change of model replaces the symbol's parts in the same node", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const l = T.locator({ x: 1, y: 2, yaw: 30, model: "LX430-TOP-M2" });
    const e = await T.open(T.project([T.floor({ locators: [l] })]));
    const { redrawLocator } = await import("/ui/editor/locators.ts");
    const node = T.locatorNode(l.id);
    const before = {
      size: T.locatorBox(l.id).width,
      width: node.getAttr("width"),
      label: node.findOne(".text").getAttr("text"),
    };
    l.model = "LX320-M2";
    l.locked = true;
    redrawLocator(e.layers.get(e.floor.id), l);
    e.stage.draw();
    const same = T.locatorNode(l.id) === node;
    const children = node.getChildren().map((c) => c.name());
    const rect = node.findOne(".rect");
    const { SymbolRect } = await import("/ui/editor/locator-symbols.ts");
    const shadows = [rect, node.findOne(".light")].map(
      (part) => part instanceof SymbolRect && part.castsShadow() && part.shadowBlur() === 10,
    );
    const after = {
      same,
      children,
      width: node.getAttr("width"),
      model: node.getAttr("model"),
      rect: [rect.x(), rect.y(), rect.width(), rect.height()],
      label: node.findOne(".text").getAttr("text"),
      size: T.locatorBox(l.id).width,
      pos: [node.x(), node.y(), node.rotation()],
      draggable: node.draggable(),
      scale: node.scaleX(),
      shadows,
    };
    // The right-click handler survived the change.
    node.fire("contextmenu", { evt: new MouseEvent("contextmenu") }, true);
    return { before, after, constraint: l.constraint?.length ?? 0 };
  });
  near(r.before.size, 50, 0.01, "large symbol");
  check(r.before.width === 1 && r.before.label === "430", `before ${JSON.stringify(r.before)}`);
  const a = r.after;
  check(a.same && a.children.join() === "rect,light,text", `children ${a.children}`);
  check(a.width === 0.6 && a.model === "LX320-M2" && a.label === "320", `attrs ${JSON.stringify(a)}`);
  check(a.rect.join() === "-0.3,-0.3,0.6,0.6", `body ${a.rect}`);
  near(a.size, 30, 0.01, "symbol size");
  check(a.pos.join() === "1,2,30" && a.draggable === false && a.scale === 1, `kept ${JSON.stringify(a)}`);
  check(a.shadows.join() === "true,true", `the new body and light cast their shadows: ${a.shadows}`);
  check(r.constraint === 8, "right-click still toggles the constraint");
});

test("a right-click on a locator toggles its octagon, one step each, without the drawing's menu", async (page) => {
  const box = await page.evaluate(async () => {
    const T = window.editorTest;
    const l = T.locator({ x: 0, y: 0, z: 3, model: "LX320-V" });
    await T.open(T.project([T.floor({ locators: [l] })]));
    window.__prevented = [];
    window.addEventListener("contextmenu", (ev) => window.__prevented.push(ev.defaultPrevented));
    T.clearEvents();
    T.shown = [];
    T.recordContextMenus();
    return T.locatorBox(l.id);
  });
  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.click(centre.x, centre.y, { button: "right" });
  await pastGrouping(page);
  const added = await page.evaluate(() => {
    const T = window.editorTest;
    const l = T.editor().floor.locators[0];
    const px = T.heatPixels();
    const at = (x, y) => px[(y * 90 + x) * 4 + 3];
    return {
      constraint: l.constraint,
      steps: JSON.parse(JSON.stringify(T.history().items)),
      events: T.eventNames(),
      shown: T.shown,
      contextMenuPosition: T.editor().contextMenuPosition,
      // Between the octagon's edge and the footprint's rim.
      gap: at(43, 35),
      centre: at(30, 30),
    };
  });
  check(added.constraint?.length === 8, "eight vertices");
  near(added.constraint[0].x, -4.6196, 1e-4, "w");
  near(added.constraint[1].x, -3.2652, 1e-4, "d");
  check(
    added.steps.length === 1 && added.steps[0][0].type === "add-constraint",
    `steps ${JSON.stringify(added.steps)}`,
  );
  check(
    added.steps[0][0].data.constraint !== undefined && added.steps[0][0].data.constraint.length === 8,
    "op carries the polygon",
  );
  check(added.shown.length === 0, "the drawing's context menu did not see the click");
  check(added.contextMenuPosition.x === 0 && added.contextMenuPosition.y === 0, "contextMenuPosition unchanged");
  check(added.centre === 255 && added.gap === 0, `heat map cut to the octagon (${added.centre}, ${added.gap})`);

  await page.mouse.click(centre.x, centre.y, { button: "right" });
  await pastGrouping(page);
  const removed = await page.evaluate(() => {
    const T = window.editorTest;
    const px = T.heatPixels();
    return {
      constraint: T.editor().floor.locators[0].constraint,
      steps: JSON.parse(JSON.stringify(T.history().items)),
      gap: px[(35 * 90 + 43) * 4 + 3],
      prevented: window.__prevented,
    };
  });
  check(removed.constraint === undefined, "second right-click removes the polygon");
  check(
    removed.steps.length === 2 &&
      removed.steps[1][0].type === "rm-constraint" &&
      removed.steps[1][0].data.constraint.length === 8,
    "rm-constraint step",
  );
  check(removed.gap === 255, "the whole footprint shows again");
  check(
    removed.prevented.length === 2 && removed.prevented.every(Boolean),
    `page menu suppressed ${removed.prevented}`,
  );
});

test("a turn records the rounded yaw and position; insert and remove change list and drawing together", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const { removeLocator, insertLocator } = await import("/ui/editor/locators.ts");
    const { applyLocatorPatch, locatorFromOp } = await import("/ui/project/locator-fields.ts");
    const a = T.locator({ x: 1, y: 1 });
    const b = T.locator({ x: 2, y: 2 });
    const other = T.floor({ name: "never opened" });
    const e = await T.open(T.project([T.floor({ locators: [a, b] }), other]));
    const node = T.locatorNode(b.id);
    node.setAttrs({ rotation: 12.34567, x: 2.00049, y: 1.99951 });
    node.fire("transformend", { evt: new MouseEvent("mouseup") }, true);
    const turned = { yaw: b.angles.yaw, x: b.position.x, y: b.position.y, node: [node.rotation(), node.x(), node.y()] };
    await new Promise((r) => setTimeout(r, 300));
    const step = JSON.parse(JSON.stringify(T.history().items.at(-1)));

    removeLocator(e.floor, a);
    const removed = { ids: e.floor.locators.map((l) => l.id), node: T.locatorNode(a.id) === undefined };
    removeLocator(e.floor, a);
    const again = e.floor.locators.length;
    insertLocator(e.floor, a, 0);
    const inserted = {
      ids: e.floor.locators.map((l) => l.id),
      node: T.locatorNode(a.id) !== undefined,
      first: e.locatorLayer.getChildren()[0].id(),
    };
    const stray = T.locator();
    insertLocator(other, stray, 0);
    removeLocator(other, stray);
    e.updateFloor(other);

    const patched = T.locator();
    const result = applyLocatorPatch(patched, {
      floorId: "x",
      index: 9,
      name: "N",
      mac: "AA",
      x: 4,
      yaw: 7,
      roll: 2,
      locked: true,
    });
    const fromOp = locatorFromOp("id1", {
      floorId: "f",
      index: 0,
      name: "n",
      model: "LX320-K",
      mac: "",
      locked: false,
      x: 1,
      y: 2,
      z: 3,
      yaw: 4,
      pitch: 5,
      roll: 6,
      constraint: [{ x: 1, y: 1 }],
    });
    return {
      turned,
      step,
      removed,
      again,
      inserted,
      ids: [a.id, b.id],
      other: other.locators.length,
      patched: {
        result,
        name: patched.name,
        mac: patched.mac,
        x: patched.position.x,
        y: patched.position.y,
        yaw: patched.angles.yaw,
        roll: patched.angles.roll,
        locked: patched.locked,
        floorId: patched.floorId,
        index: patched.index,
      },
      fromOp,
    };
  });
  check(r.turned.yaw === 12.346 && r.turned.x === 2 && r.turned.y === 2, `turn recorded ${JSON.stringify(r.turned)}`);
  check(r.turned.node.join() === "12.346,2,2", `node moved to the recorded values ${r.turned.node}`);
  check(r.step.length === 1 && r.step[0].type === "locator", `turn step ${JSON.stringify(r.step)}`);
  const { prev, curr } = r.step[0].data;
  check(
    prev.yaw === 0 &&
      prev.x === 2 &&
      prev.y === 2 &&
      curr.yaw === 12.346 &&
      curr.x === 2 &&
      curr.y === 2 &&
      curr.index === 1,
    `turn op ${JSON.stringify(r.step[0].data)}`,
  );
  check(r.removed.ids.join() === r.ids[1] && r.removed.node && r.again === 1, "remove takes record and node");
  check(
    r.inserted.ids.join() === r.ids.join() && r.inserted.node && r.inserted.first === r.ids[0],
    "insert puts both back, in list order",
  );
  check(r.other === 0, "a floor without layers is left alone");
  check(
    JSON.stringify(r.patched) ===
      JSON.stringify({ result: true, name: "N", mac: "AA", x: 4, y: 0, yaw: 7, roll: 2, locked: true }),
    `patch ${JSON.stringify(r.patched)}`,
  );
  check(
    JSON.stringify(r.fromOp) ===
      JSON.stringify({
        id: "id1",
        name: "n",
        model: "LX320-K",
        mac: "",
        locked: false,
        position: { x: 1, y: 2, z: 3 },
        angles: { yaw: 4, pitch: 5, roll: 6 },
        constraint: [{ x: 1, y: 1 }],
      }),
    `fromOp ${JSON.stringify(r.fromOp)}`,
  );
});

test("the heat map follows history steps", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const { locatorOp } = await import("/ui/project/ops.ts");
    const l = T.locator({ x: 0, y: 0 });
    const e = await T.open(T.project([T.floor({ locators: [l] })]));
    const alpha = (x, y) => T.heatPixels()[(Math.floor((y + 10) * 3) * 90 + Math.floor((x + 10) * 3)) * 4 + 3];
    const before = [alpha(0, 0), alpha(12, 0)];
    l.position.x = 12;
    T.history().push([
      locatorOp(l.id, { floorId: e.floor.id, index: 0, x: 0 }, { floorId: e.floor.id, index: 0, x: 12 }),
    ]);
    const pending = [alpha(0, 0), alpha(12, 0)];
    await new Promise((r) => setTimeout(r, 300));
    return { before, pending, after: [alpha(0, 0), alpha(12, 0)] };
  });
  check(r.before.join() === "255,0" && r.pending.join() === "255,0", `before the step ${JSON.stringify(r)}`);
  check(r.after.join() === "0,255", `after the step ${JSON.stringify(r.after)}`);
});

// ---- floors, origin, pointer ----------------------------------------------------

test("each floor keeps its view; a later openFloor wins over one still waiting", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const A = T.floor({ name: "A", locators: [T.locator()] });
    const B = T.floor({ name: "B", width: 40, locators: [T.locator({ x: 2 })] });
    const C = T.floor({ name: "C", locators: [] });
    const e = await T.open(T.project([A, B, C]));
    e.zoomTo(300);
    e.gotoPosition(1, 1);
    const viewA = { s: e.stage.scaleX(), p: e.stage.position() };
    await e.openFloor(B);
    const onB = { s: e.stage.scaleX(), p: e.stage.position(), floor: e.floor.name };
    T.clearEvents();
    await e.openFloor(A);
    const backA = {
      s: e.stage.scaleX(),
      p: e.stage.position(),
      zoom: T.events.filter((x) => x.name === "STAGE_CHANGE_ZOOM").at(-1).args[0],
    };

    const both = Promise.all([e.openFloor(B), e.openFloor(C)]);
    await both;
    const race = { floor: e.floor.name, layers: T.floorLayerCount(), onStage: e.layer.getStage() === e.stage };

    const back = Promise.all([e.openFloor(A), e.openFloor(C)]);
    await back;
    const stay = { floor: e.floor.name, layers: T.floorLayerCount(), heat: T.heatmap().hasNode };

    const called = Promise.all([e.openFloor(A), e.openFloorById("no such id")]);
    await called;
    await e.openFloorById(B.id);
    const byId = { floor: e.floor.name, layers: T.floorLayerCount() };

    e.closeFloor(B.id);
    const closed = { floor: e.floor, layer: e.layer, known: e.layers.has(B.id), count: T.floorLayerCount() };
    await e.openFloor(B);
    const reopened = { s: e.stage.scaleX(), layers: T.floorLayerCount() };
    return { viewA, onB, backA, race, stay, byId, closed, reopened };
  });
  check(r.onB.s === 50 && r.onB.floor === "B", `B opens at 100 %: ${JSON.stringify(r.onB)}`);
  check(
    r.backA.s === r.viewA.s && r.backA.p.x === r.viewA.p.x && r.backA.p.y === r.viewA.p.y && r.backA.zoom === 3,
    `A restored: ${JSON.stringify(r.backA)}`,
  );
  check(r.race.floor === "C" && r.race.layers === 1 && r.race.onStage, `race: ${JSON.stringify(r.race)}`);
  check(r.stay.floor === "C" && r.stay.layers === 1, `A then C: ${JSON.stringify(r.stay)}`);
  check(r.byId.floor === "B" && r.byId.layers === 1, `byId: ${JSON.stringify(r.byId)}`);
  check(
    r.closed.floor === undefined && r.closed.layer === undefined && !r.closed.known && r.closed.count === 0,
    `closed: ${JSON.stringify(r.closed)}`,
  );
  check(r.reopened.s === 50 && r.reopened.layers === 1, "a closed floor opens afresh at 100 %");

  const cancel = await page.evaluate(async () => {
    const T = window.editorTest;
    const A = T.floor({ name: "A", locators: [T.locator()] });
    const B = T.floor({ name: "B", locators: [T.locator()] });
    const e = await T.open(T.project([A, B]));
    await Promise.all([e.openFloor(B), e.openFloor(A)]);
    return { floor: e.floor.name, layers: T.floorLayerCount(), heat: T.heatmap().hasNode };
  });
  check(
    cancel.floor === "A" && cancel.layers === 1 && cancel.heat,
    `B then A during the pause: ${JSON.stringify(cancel)}`,
  );
});

test("Set Current Position as Origin moves the origin and shifts every element, in one step", async (page) => {
  const r = await page.evaluate(async () => {
    const T = window.editorTest;
    const l = T.locator({ x: 5, y: 5 });
    const floor = T.floor({
      locators: [l],
      dimensions: [{ id: "d1", name: "D", points: [0, 10, 5, 10], locked: false }],
      images: [{ id: "i1", name: "I", dataUrl: "", locked: false, x: 1, y: 2 }],
    });
    const e = await T.open(T.project([floor]));
    e.contextMenuPosition = { x: 2, y: -3 };
    e.setOriginToCurrentPosition();
    const grid = e.helperLayer.findOne(".grid");
    const node = T.locatorNode(l.id);
    await new Promise((r) => setTimeout(r, 300));
    return {
      origin: floor.origin,
      locator: [l.position.x, l.position.y, node.x(), node.y()],
      dimension: floor.dimensions[0].points,
      image: [floor.images[0].x, floor.images[0].y],
      grid: [grid.x(), grid.y(), e.helperLayer.find(".grid").length, e.helperLayer.find(".axes").length],
      axes: e.helperLayer
        .findOne(".axes")
        .getChildren()
        .map((a) => a.points()),
      centred: [e.stage.x() === e.stage.width() / 2, e.stage.y() === e.stage.height() / 2],
      steps: JSON.parse(JSON.stringify(T.history().items)),
      floorId: floor.id,
    };
  });
  check(r.origin.x === 12 && r.origin.y === 7, `origin ${JSON.stringify(r.origin)}`);
  check(r.locator.join() === "3,8,3,8", `locator ${r.locator}`);
  check(r.dimension.join() === "-2,13,3,13", `dimension ${r.dimension}`);
  check(r.image.join() === "-1,5", `image ${r.image}`);
  check(r.grid.join() === "-12,-7,1,1", `grid ${r.grid}`);
  check(
    JSON.stringify(r.axes) ===
      JSON.stringify([
        [0, 0, 18.3, 0],
        [0, 0, 0, 13.3],
      ]),
    `axes ${JSON.stringify(r.axes)}`,
  );
  check(r.centred.every(Boolean), "view centred on the new origin");
  check(r.steps.length === 1, `${r.steps.length} steps`);
  const ops = r.steps[0];
  check(ops.map((o) => o.type).join() === "floor,locator,image,dimension", `op order ${ops.map((o) => o.type)}`);
  check(
    JSON.stringify(ops[0].data) ===
      JSON.stringify({ prev: { originX: 10, originY: 10 }, curr: { originX: 12, originY: 7 } }),
    `floor op ${JSON.stringify(ops[0])}`,
  );
  check(
    JSON.stringify(ops[1].data.curr) === JSON.stringify({ floorId: r.floorId, index: 0, x: 3, y: 8 }),
    `locator op ${JSON.stringify(ops[1])}`,
  );
  check(
    JSON.stringify(ops[3].data) ===
      JSON.stringify({
        prev: { floorId: r.floorId, index: 0, points: [0, 10, 5, 10], locked: false },
        curr: { floorId: r.floorId, index: 0, points: [-2, 13, 3, 13], locked: false },
      }),
    `dimension op ${JSON.stringify(ops[3])}`,
  );
});

test("pointer moves report floor metres; a right-click on the drawing stores its point", async (page) => {
  await page.evaluate(async () => {
    const T = window.editorTest;
    const e = await T.open(T.project([T.floor()]));
    e.zoomTo(200);
    T.clearEvents();
    T.shown = [];
    T.recordContextMenus();
  });
  const target = await page.evaluate(() => window.editorTest.toPage(3.25, -2.5));
  await page.mouse.move(target.x, target.y);
  await page.mouse.click(target.x, target.y, { button: "right" });
  const r = await page.evaluate(() => {
    const T = window.editorTest;
    return {
      moves: T.events.filter((e) => e.name === "STAGE_CHANGE_MOUSE_POSITION").map((e) => e.args[0]),
      stageIn: T.eventNames().filter((n) => n === "STAGE_IN").length,
      position: T.editor().contextMenuPosition,
      shown: T.shown,
    };
  });
  const last = r.moves.at(-1);
  near(last.x, 3.25, 0.01, "pointer x");
  near(last.y, -2.5, 0.01, "pointer y");
  // The selection's press and click handlers raise it too.
  check(r.stageIn === 3, `right-click raises STAGE_IN on press, click and context menu (${r.stageIn})`);
  near(r.position.x, 3.25, 0.01, "contextMenuPosition x");
  near(r.position.y, -2.5, 0.01, "contextMenuPosition y");
  check(r.shown.length === 1 && Math.abs(r.shown[0][0] - target.x) < 1, `menu shown at ${JSON.stringify(r.shown)}`);
});

// ---- selection ---------------------------------------------------------------------

test("dragging a selection moves its unlocked members and holds a locked one in place", async (page) => {
  const start = await page.evaluate(async () => {
    const T = window.editorTest;
    const a = T.locator({ x: 0, y: 0 });
    const b = T.locator({ x: 2, y: 0 });
    const c = T.locator({ x: 4, y: 0, locked: true });
    const e = await T.open(T.project([T.floor({ locators: [a, b, c] })]));
    const layers = e.layers.get(e.floor.id);
    layers.select([a, b, c].map((l) => T.locatorNode(l.id)));
    T.clearEvents();
    const box = T.locatorBox(a.id);
    return {
      ids: [a.id, b.id, c.id],
      x: box.x + box.width / 2,
      y: box.y + box.height / 2,
      anchors: [e.transformer.rotateEnabled(), e.transformer.resizeEnabled(), e.transformer.borderEnabled()],
    };
  });
  check(start.anchors.join() === "false,false,true", `a locked member leaves only the frame (${start.anchors})`);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  // 50 px at 100 % zoom is one metre.
  for (let i = 1; i <= 10; i++) await page.mouse.move(start.x + 5 * i, start.y);
  await page.mouse.up();
  await page.waitForTimeout(300);
  const after = await page.evaluate(() => {
    const T = window.editorTest;
    const floor = T.editor().floor;
    return {
      records: floor.locators.map((l) => [l.position.x, l.position.y]),
      nodes: floor.locators.map((l) => [T.locatorNode(l.id).x(), T.locatorNode(l.id).y()]),
      steps: JSON.parse(JSON.stringify(T.history().items)),
      edits: T.events.filter((e) => e.name === "TITLEBAR_EDIT").map((e) => e.args[0]),
    };
  });
  check(JSON.stringify(after.records) === "[[1,0],[3,0],[4,0]]", `records ${JSON.stringify(after.records)}`);
  check(
    JSON.stringify(after.nodes) === JSON.stringify(after.records),
    `the drawing matches the records: ${JSON.stringify(after.nodes)}`,
  );
  check(
    after.steps.length === 1 && after.steps[0].map((op) => op.id).join() === start.ids.slice(0, 2).join(),
    `one step for the two moved (${JSON.stringify(after.steps)})`,
  );
  check(after.edits.at(-1) === "locators", `the editor shows the selection again (${after.edits})`);
});

test("a band flat in one direction selects what it crosses, and the click after it keeps that", async (page) => {
  const start = await page.evaluate(async () => {
    const T = window.editorTest;
    const a = T.locator({ x: 0, y: 0 });
    const b = T.locator({ x: 3, y: 0 });
    const far = T.locator({ x: 0, y: 4 });
    const e = await T.open(T.project([T.floor({ locators: [a, b, far] })]));
    T.editState.cursorMode = "select";
    e.stage.draggable(false);
    return { ids: [a.id, b.id], from: T.toPage(-1, 0), to: T.toPage(4, 0) };
  });
  await page.mouse.move(start.from.x, start.from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++)
    await page.mouse.move(start.from.x + ((start.to.x - start.from.x) * i) / 10, start.from.y);
  await page.mouse.up();
  await page.waitForTimeout(100);
  const r = await page.evaluate(() => {
    const T = window.editorTest;
    const band = T.editor().stage.findOne(".selection-band");
    T.editState.cursorMode = "move";
    return {
      selected: T.editor()
        .transformer.nodes()
        .map((n) => n.id()),
      bandShown: band.visible(),
    };
  });
  check(r.selected.join() === start.ids.join(), `selected ${r.selected}`);
  check(!r.bandShown, "the band hides after the release");
});

test("a band is drawn above the floor without redrawing it, until its release selects", async (page) => {
  const start = await page.evaluate(async () => {
    const T = window.editorTest;
    const locators = [T.locator({ x: 0, y: 0 }), T.locator({ x: 3, y: 1 })];
    const e = await T.open(T.project([T.floor({ locators })]));
    T.editState.cursorMode = "select";
    e.stage.draggable(false);
    // The symbols' looks are drawn once they are made, after the open.
    await T.looksDrawn();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    // Counts the scene draws of the floor's layer and of the band's.
    const count = { floor: 0, band: 0 };
    const own = T.Konva.Layer.prototype.drawScene;
    T.Konva.Layer.prototype.drawScene = function (canvas, top) {
      if (!canvas && !top && this.isVisible()) {
        if (this === e.layer) count.floor++;
        else if (this === e.stage.findOne(".selection-band").getLayer()) count.band++;
      }
      return own.call(this, canvas, top);
    };
    window.__sceneDraws = count;
    return { ids: locators.map((l) => l.id), from: T.toPage(-1, -1), to: T.toPage(4, 2) };
  });
  const frames = () =>
    page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))));
  await page.mouse.move(start.from.x, start.from.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) {
    await page.mouse.move(
      start.from.x + ((start.to.x - start.from.x) * i) / 10,
      start.from.y + ((start.to.y - start.from.y) * i) / 10,
    );
    await frames();
  }
  const drawing = await page.evaluate(() => {
    const { stage, layer } = window.editorTest.editor();
    const band = stage.findOne(".selection-band");
    return {
      draws: { ...window.__sceneDraws },
      shown: band.visible() && band.width() > 4 && band.height() > 2,
      ownLayer: band.getLayer() !== layer && band.getStage() === stage,
      zIndex: band.getLayer().getNativeCanvasElement().style.zIndex,
    };
  });
  await page.mouse.up();
  await frames();
  const after = await page.evaluate(() => ({
    draws: { ...window.__sceneDraws },
    selected: window.editorTest
      .editor()
      .transformer.nodes()
      .map((n) => n.id()),
  }));
  check(
    drawing.shown && drawing.ownLayer && drawing.zIndex === "1",
    `the band while drawn: ${JSON.stringify(drawing)}`,
  );
  check(
    drawing.draws.floor === 0 && drawing.draws.band > 0,
    `draws while the band is drawn: ${JSON.stringify(drawing.draws)}`,
  );
  check(after.selected.join() === start.ids.join(), `selected ${after.selected}`);
  check(after.draws.floor > 0, "the selection is drawn on the floor");
});
registerPlanTests(test, { check, near });
registerHeatmapTests(test, { check });

// ---- runner ----------------------------------------------------------------------

const only = process.argv[2];
const { context, baseUrl, stop } = await start();
let passed = 0;
let failed = 0;
try {
  for (const { name, fn } of tests) {
    if (only && !name.includes(only)) continue;
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    try {
      await page.goto(`${baseUrl}/tests/browser/editor/index.html`);
      await page.waitForFunction(() => document.body.dataset.ready === "true", null, { timeout: 30000 });
      await page.evaluate(() => document.fonts.load("12px Square"));
      await fn(page);
      if (errors.length) throw new Error(`page errors: ${errors.join("; ")}`);
      passed++;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed++;
      console.log(
        `FAIL ${name}\n     ${String(error?.message ?? error)
          .split("\n")
          .join("\n     ")}`,
      );
    } finally {
      await page.close();
    }
  }
} finally {
  await stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
