// A floor plan built from scratch in the real window with the real pointer:
// a floor from the drawing's menu and its form, a locator of each model, a
// picture from a PNG file (the dialog answered from the test build's queue),
// a dimension; the picture dragged, resized and turned; a dimension handle
// dragged; constraint vertices added, moved and removed with the heat map
// clipped; the origin set from the menu. Then every step undone back to the
// first document and redone, comparing the document at both ends, and the
// project saved, reopened and compared again.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";
import { chooseFromDrawingMenu, withRetries } from "./drawing-menu.mjs";
import { encodePng } from "./png.mjs";

const GROUPING_MS = 200;
const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];
// Where each model's locator is added on the new floor (metres).
const SPOTS = [
  [-16, -6],
  [-8, -6],
  [0, -6],
  [8, -6],
  [-8, 6],
];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A PNG of `width` x `height` in two colours (left half blue, right half orange).
const pngFixture = (width, height) => encodePng(width, height, (x) => (x < width / 2 ? [40, 90, 220] : [240, 150, 30]));

// The page's drawing is reached through the canvas library's own list of
// stages: the editor is the `project` of the default project's dimension.
const FIND_EDITOR = `
  window.__planEditor ??= window.Konva.stages.map((s) => s.findOne(".dimension-line")).find(Boolean)?.getParent().project;
  const editor = window.__planEditor;
  if (!editor) throw new Error("no editor");
`;

describe("a floor plan built in the real window", { timeout: 240000 }, () => {
  let display;
  let work;
  let answers;
  let app;

  const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));
  const page = (body, ...args) => app.run(body, ...args);
  // Runs `body` (statements using `editor` and `args`) in the page.
  const inEditor = (body, ...args) => page(`async (...args) => { ${FIND_EDITOR} ${body} }`, ...args);
  const documentJson = () => inEditor("return JSON.stringify(editor.twData);");

  // Page (viewport) pixels of a point of the open floor, in metres.
  const toPage = (x, y) =>
    inEditor(
      `const [x, y] = args; const box = editor.container.getBoundingClientRect(); const s = editor.stage;
       return { x: Math.round(box.left + s.x() + x * s.scaleX()), y: Math.round(box.top + s.y() + y * s.scaleY()) };`,
      x,
      y,
    );

  const pointer = async (actions) => {
    await app.request("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
    });
    await app.request("DELETE", "/actions");
  };
  const at = (p, duration = 0) => ({ type: "pointerMove", duration, origin: "viewport", x: p.x, y: p.y });
  const click = (p, button = 0) => pointer([at(p), { type: "pointerDown", button }, { type: "pointerUp", button }]);
  const drag = (from, to) =>
    pointer([
      at(from),
      { type: "pointerDown", button: 0 },
      at({ x: Math.round((from.x + to.x) / 2), y: Math.round((from.y + to.y) / 2) }, 100),
      at(to, 100),
      { type: "pointerUp", button: 0 },
    ]);

  // The centre of an element in page pixels.
  const centreOf = (css) =>
    page(
      `async (css) => {
        const r = document.querySelector(css)?.getBoundingClientRect();
        return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
      }`,
      css,
    );

  // Right-clicks the floor point (x, y) and chooses the menu entry `css`.
  const menu = (x, y, css, submenu) =>
    chooseFromDrawingMenu(app, { page, toPage, click, hover: (p) => pointer([at(p)]), centreOf }, x, y, css, submenu);

  const grouped = () => sleep(GROUPING_MS + 150);
  const historyButtons = () =>
    page(`async () => ({
      undo: !document.getElementById("titlebar-button-undo").disabled,
      redo: !document.getElementById("titlebar-button-redo").disabled,
    })`);

  before(async () => {
    display = await startDisplay();
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-plan-"));
    answers = join(work, "dialog-answers.json");
    writeFileSync(join(work, "plan.png"), pngFixture(200, 100));
    queueDialogs();
    app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
    await app.waitFor(() => inEditor("return !!editor.floor;"), "the default floor");
    await page(`async () => {
      window.__errors = [];
      window.addEventListener("error", (e) => window.__errors.push(String(e.message)));
      window.addEventListener("unhandledrejection", (e) => window.__errors.push(String(e.reason?.stack ?? e.reason)));
      const error = console.error;
      console.error = (...a) => { window.__errors.push(a.map((x) => String(x?.stack ?? x)).join(" ")); error(...a); };
      return true;
    }`);
  });

  after(async () => {
    await app?.close();
    display?.stop();
    if (work) await removeDir(work);
  });

  let first;
  let last;

  it("adds a floor from the drawing's menu and its form", async () => {
    first = await documentJson();
    await menu(8, -6, "qz-context-menu #add-floor");
    await app.waitFor(() => centreOf("qz-modal input#width"), "the add-floor form");
    const field = async (id, text) => {
      const found = await app.request("POST", "/element", { using: "css selector", value: `input#${id}` });
      const element = Object.values(found)[0];
      await app.request("POST", `/element/${element}/clear`, {});
      await app.request("POST", `/element/${element}/value`, { text });
    };
    await field("name", "ground");
    await field("width", "0");
    assert.equal(
      await page(`async () => document.querySelector("#width-error qz-i18n")?.getAttribute("key") ?? ""`),
      "Width must be a positive integer",
    );
    await field("width", "40");
    await field("height", "30");
    await click(await centreOf("qz-modal button#OK"));
    await app.waitFor(() => inEditor(`return editor.floor?.name === "ground";`), "the new floor open");
    const floor = JSON.parse(await inEditor("return JSON.stringify(editor.floor);"));
    assert.deepEqual([floor.width, floor.height, floor.origin], [40, 30, { x: 20, y: 15 }]);
    // The whole floor in view.
    await inEditor("editor.zoomTo(50); editor.centerStage(); return true;");
    await grouped();
  });

  it("adds a locator of each model, each selected alone", async () => {
    for (const [i, model] of MODELS.entries()) {
      await menu(
        ...SPOTS[i],
        `qz-context-menu button[data-id="${model}"]`,
        `qz-context-menu button[data-id="${model}"]`,
      );
      const added = JSON.parse(
        await inEditor(`const l = editor.floor.locators.at(-1);
          return JSON.stringify({ model: l.model, x: l.position.x, selected: editor.transformer.nodes().map((n) => n.id()), id: l.id });`),
      );
      assert.equal(added.model, model);
      assert.ok(Math.abs(added.x - SPOTS[i][0]) < 0.1, `x ${added.x}`);
      assert.deepEqual(added.selected, [added.id]);
    }
    await grouped();
  });

  it("adds a picture from a PNG file and a dimension", async () => {
    queueDialogs(join(work, "plan.png"));
    await menu(-15, 2, "qz-context-menu #add-picture");
    await app.waitFor(
      () => inEditor("return editor.floor.images.length === 1 && editor.accessoryLayer.getChildren().length === 1;"),
      "the picture",
    );
    const picture = JSON.parse(await inEditor("return JSON.stringify(editor.floor.images[0]);"));
    assert.ok(picture.dataUrl.startsWith("data:image/png;base64,"));
    assert.deepEqual([picture.width, picture.height, picture.scaleX, picture.rotation], [200, 100, 0.02, 0]);
    await menu(4, 4, "qz-context-menu #add-dimension");
    const dimension = JSON.parse(await inEditor("return JSON.stringify(editor.floor.dimensions[0]);"));
    assert.ok(Math.abs(dimension.points[2] - dimension.points[0] - 5) < 1e-9);
    await grouped();
  });

  it("drags the picture, resizes and turns it", async () => {
    const image = () => inEditor("return JSON.stringify(editor.floor.images[0]);").then(JSON.parse);
    const before = await image();
    await drag(await toPage(-14, 3), await toPage(-12, 4));
    await grouped();
    const moved = await image();
    assert.ok(
      Math.abs(moved.x - (before.x + 2)) < 0.1 && Math.abs(moved.y - (before.y + 1)) < 0.1,
      JSON.stringify(moved),
    );
    assert.equal(moved.x, Math.round(moved.x * 1000) / 1000);
    // The transformer's anchors belong to the selection; its transform end is
    // what the picture records.
    await inEditor(`const node = editor.accessoryLayer.getChildren()[0];
      node.setAttrs({ scaleX: 0.0303, scaleY: 0.0303, rotation: 30 });
      node.fire("transformend"); return true;`);
    await grouped();
    const turned = await image();
    assert.deepEqual([turned.scaleX, turned.rotation], [0.0303, 30]);
  });

  it("drags a dimension's handle and shows its new length", async () => {
    const start = JSON.parse(await inEditor("return JSON.stringify(editor.floor.dimensions[0].points);"));
    await inEditor(
      `const g = editor.dimensionLayer.getChildren()[0]; editor.layers.get(editor.floor.id).select([g]); return true;`,
    );
    // The handle takes the pointer once the layer has been drawn with it.
    await app.waitFor(
      () =>
        inEditor(
          `const [x, y] = args; const s = editor.stage;
           const hit = s.getIntersection({ x: s.x() + x * s.scaleX(), y: s.y() + y * s.scaleY() });
           return hit?.name() === "dimension-circle";`,
          start[2],
          start[3],
        ),
      "the dimension's end handle",
    );
    const from = await toPage(start[2], start[3]);
    const to = await toPage(start[0] + 3, start[1] + 4);
    await withRetries(
      app,
      () => drag(from, to),
      () =>
        inEditor("const [x] = args; return Math.abs(editor.floor.dimensions[0].points[2] - x) < 0.1;", start[0] + 3),
      "the handle dragged",
    );
    await grouped();
    const after = JSON.parse(
      await inEditor(`const g = editor.dimensionLayer.getChildren()[0];
        return JSON.stringify({ points: editor.floor.dimensions[0].points, label: g.findOne(".dimension-text").text() });`),
    );
    assert.ok(Math.abs(after.points[2] - (start[0] + 3)) < 0.1, JSON.stringify(after));
    assert.equal(after.label, "5m");
  });

  it("adds, moves and removes polygon vertices and the heat map follows the polygon", async () => {
    // The LX320-V locator (index 3) at (8, -6); a right-click gives it its octagon.
    const L = { x: 8, y: -6 };
    await click(await toPage(L.x, L.y), 2);
    await grouped();
    const polygon = () =>
      inEditor("return JSON.stringify(editor.floor.locators[3].constraint ?? null);").then(JSON.parse);
    const octagon = await polygon();
    assert.equal(octagon.length, 8);
    // Alpha of the heat map at a floor point.
    const heat = (x, y) =>
      inEditor(
        `const [x, y] = args; const node = editor.heatmapLayer.getChildren()[0];
         const canvas = node.image(); const px = Math.floor((x - node.x()) * 3), py = Math.floor((y - node.y()) * 3);
         return canvas.getContext("2d").getImageData(px, py, 1, 1).data[3];`,
        x,
        y,
      );
    // Vertex 2 is (0, w) below the locator: just beyond it, outside the
    // polygon but inside the footprint, the heat map is cut away.
    const w = octagon[2].y;
    assert.equal(await heat(L.x, L.y + w + 0.5), 0);
    assert.ok((await heat(L.x, L.y + w - 0.5)) > 0);

    // Insert on edge 0 (vertex 0 to 1), at its middle.
    const mid = { x: L.x + (octagon[0].x + octagon[1].x) / 2, y: L.y + (octagon[0].y + octagon[1].y) / 2 };
    const onEdge = await toPage(mid.x, mid.y);
    await pointer([at({ x: onEdge.x + 12, y: onEdge.y }), at(onEdge, 50)]);
    await app.waitFor(
      () => inEditor(`return !!editor.constraintLayer.findOne(".constraint-circle-preview");`),
      "the preview",
    );
    await click(onEdge);
    await grouped();
    const inserted = await polygon();
    assert.equal(inserted.length, 9);
    assert.ok(Math.abs(inserted[1].x - (mid.x - L.x)) < 0.2, JSON.stringify(inserted[1]));

    // Move the vertex below the locator two metres further down: the heat map
    // now reaches past its old place.
    await drag(await toPage(L.x, L.y + w), await toPage(L.x, L.y + w + 2));
    await grouped();
    const moved = await polygon();
    const index = moved.findIndex((v) => Math.abs(v.x) < 0.2 && v.y > w + 1);
    assert.ok(index > 0, JSON.stringify(moved));
    assert.ok((await heat(L.x, L.y + w + 0.5)) > 0);

    // Remove it again by a right-click on its handle.
    await click(await toPage(L.x + moved[index].x, L.y + moved[index].y), 2);
    await grouped();
    assert.equal((await polygon()).length, 8);
    assert.equal(await page(`async () => !!document.querySelector("qz-context-menu")`), false);
    assert.equal(await heat(L.x, L.y + w + 0.5), 0);
  });

  it("sets the origin from the drawing's menu", async () => {
    const before = JSON.parse(await inEditor("return JSON.stringify(editor.floor.origin);"));
    await menu(2, 3, "qz-context-menu #set-origin-to-current-position");
    await grouped();
    const after = JSON.parse(
      await inEditor("return JSON.stringify({ origin: editor.floor.origin, l: editor.floor.locators[0].position });"),
    );
    assert.ok(
      Math.abs(after.origin.x - (before.x + 2)) < 0.1 && Math.abs(after.origin.y - (before.y + 3)) < 0.1,
      JSON.stringify(after),
    );
    last = await documentJson();
  });

  it("undoes every step back to the first document and redoes every step", async () => {
    let steps = 0;
    while ((await historyButtons()).undo) {
      await page(`async () => { document.getElementById("titlebar-button-undo").click(); return true; }`);
      await sleep(100);
      steps++;
      assert.ok(steps < 200, "undo never ends");
    }
    await app.waitFor(() => inEditor("return editor.floor?.name !== 'ground';"), "the first floor shown");
    assert.equal(await documentJson(), first);
    while ((await historyButtons()).redo) {
      await page(`async () => { document.getElementById("titlebar-button-redo").click(); return true; }`);
      await sleep(100);
    }
    assert.equal(await documentJson(), last);
  });

  it("saves and reopens the same document", async () => {
    queueDialogs(join(work, "built"));
    await page(`async () => { document.getElementById("titlebar-save-as").click(); return true; }`);
    await app.waitFor(
      async () =>
        !(await page(`async () => document.getElementById("titlebar-controls-close").classList.contains("dirty")`)),
      "the save",
    );
    queueDialogs(join(work, "built.tw"));
    // The editor that saved holds the file's path too: the reopened project is
    // the one whose editor is another. Until it is, the test's editor stays the
    // old one, which a loaded machine keeps on screen for a while.
    await page(
      `async () => { window.__savedEditor = window.__planEditor; window.__planEditor = undefined; document.getElementById("titlebar-open-project").click(); return true; }`,
    );
    await app.waitFor(
      () =>
        page(
          `async () => { const e = window.Konva.stages.map((s) => s.findOne(".dimension-line")).find(Boolean)?.getParent().project; return !!e && e !== window.__savedEditor && e.filePath.endsWith("built.tw"); }`,
        ),
      "the reopened project",
    );
    assert.equal(await documentJson(), last);
  });
  it("redoes a floor deleted from the panel with what it held when it was added, not what was undone since", async () => {
    const undoButton = () =>
      page(`async () => { document.getElementById("titlebar-button-undo").click(); return true; }`);
    const idle = () => page(`async () => new Promise((r) => setTimeout(() => r(true), 300))`);
    const floorsBefore = JSON.parse(await documentJson()).floors.length;
    const wholeFloor = () => inEditor("editor.zoomTo(50); editor.centerStage(); return true;");
    await wholeFloor();
    await menu(2, -2, "qz-context-menu #add-floor");
    await app.waitFor(() => centreOf("qz-modal input#width"), "the add-floor form");
    // The form slides in (a click beside it would close it): OK is clicked
    // where it has come to rest.
    const ok = await app.waitFor(async () => {
      const one = await centreOf("qz-modal button#OK");
      await sleep(100);
      const two = await centreOf("qz-modal button#OK");
      return one && two && one.x === two.x && one.y === two.y ? two : false;
    }, "the form at rest");
    await click(ok);
    await app.waitFor(() => inEditor(`return editor.twData.floors.length === ${floorsBefore + 1};`), "the floor added");
    await app.waitFor(() => inEditor("return editor.floor === editor.twData.floors.at(-1);"), "the new floor open");
    await wholeFloor();
    await grouped();
    const added = JSON.parse(await inEditor("return JSON.stringify(editor.floor);"));
    assert.deepEqual(added.locators, []);
    await menu(0, 0, 'qz-context-menu button[data-id="LX210-M2"]', 'qz-context-menu button[data-id="LX210-M2"]');
    await app.waitFor(() => inEditor("return editor.floor.locators.length === 1;"), "the locator on the new floor");
    await grouped();
    // Deleted from the floors panel's menu.
    await click(await centreOf("#sidebar-item-floors"));
    const entry = `#sidebar-menu-content .floor-item[data-id="${added.id}"]`;
    // The panel slides out for 0.15 s: its entry is where it rests beside the sidebar.
    await app.waitFor(async () => (await centreOf(entry))?.x > 150, "the floor's entry");
    await withRetries(
      app,
      async () => click(await centreOf(entry), 2),
      () => centreOf("qz-context-menu .qz-dropdown-menu-item"),
      "the floor's menu",
    );
    await sleep(300);
    await click(await centreOf("qz-context-menu .qz-dropdown-menu-item"));
    await app.waitFor(() => inEditor(`return editor.twData.floors.length === ${floorsBefore};`), "the floor deleted");
    await grouped();
    await click(await centreOf("#sidebar-menu-folder"));
    // Undo the deletion, the locator and the floor; redo the floor.
    for (let i = 0; i < 3; i++) {
      await undoButton();
      await idle();
    }
    await app.waitFor(() => inEditor(`return editor.twData.floors.length === ${floorsBefore};`), "all three undone");
    await page(`async () => { document.getElementById("titlebar-button-redo").click(); return true; }`);
    await app.waitFor(
      () => inEditor(`return editor.twData.floors.length === ${floorsBefore + 1};`),
      "the floor redone",
    );
    await idle();
    const back = JSON.parse(await documentJson()).floors.find((f) => f.id === added.id);
    assert.deepEqual(back, added);
  });
});
