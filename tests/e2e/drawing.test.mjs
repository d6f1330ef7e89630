// The drawing against hostile files and in a person's hands, in the real
// window: pictures whose address points elsewhere are neither fetched nor
// drawn and are saved back as they were; files beyond what the editor draws
// are refused with the field and the limit, the open project kept; the floor
// editor refuses the sizes the add-floor form refuses; dimension labels show
// whole and clear of their line at 19 % and 100 % (screenshots kept for a
// look); a new element has the keyboard focus, so Delete removes it; a
// locator beside a dimension takes the click on it; the add-floor form's
// fields line up; a full project's refusal of one more floor
// speaks the current language and follows a switch.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";
import { chooseFromDrawingMenu } from "./drawing-menu.mjs";
import { encodePng } from "./png.mjs";

const root = resolve(import.meta.dirname, "../..");
const reference = join(root, "tests/tools/tw_reference.py");
const shots = process.env.TARNWICK_SHOTS ?? join(root, "test-results/e2e");
const GROUPING_MS = 200;
const KEY = { enter: "\uE007", delete: "\uE017", ctrl: "\uE009" };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A PNG of one colour.
const png = (width, height, rgb) => encodePng(width, height, () => rgb);

let counter = 0;
const id = () => (0x5f000000 + counter++).toString(16).padStart(24, "0");

const picture = (name, dataUrl, x, y) => ({
  id: id(),
  name,
  dataUrl,
  locked: false,
  x,
  y,
  width: 400,
  height: 200,
  scaleX: 0.05,
  scaleY: 0.05,
  rotation: 0,
});

const floor = (fields) => ({
  id: id(),
  name: "hostile",
  width: 30,
  height: 20,
  origin: { x: 10, y: 10 },
  default_locator_height: 3,
  default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
  locators: [],
  images: [],
  dimensions: [],
  ...fields,
});

const locator = (fields = {}) => ({
  id: id(),
  name: "L",
  model: "LX320-M2",
  mac: "",
  locked: false,
  position: { x: 0, y: 0, z: 3 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
  ...fields,
});

describe("the drawing in the real window", { timeout: 300_000 }, () => {
  let display;
  let work;
  let answers;
  let app;
  let server;
  let port;
  // Paths the loopback server was asked for.
  const requests = [];
  let opened;

  const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));
  const page = (body, ...args) => app.run(body, ...args);
  // The current drawing: the editor behind the stage on the page.
  const EDITOR = `
    const stage = Konva.stages.filter((s) => s.container().isConnected && s.container().classList.contains("project")).at(-1);
    const editor = stage?.findOne(".dimension-line")?.getParent().project;
    if (!editor) throw new Error("no editor");`;
  const inEditor = (body, ...args) => page(`async (...args) => { ${EDITOR} ${body} }`, ...args);

  const seal = (document, name) => {
    const text = join(work, `${name}.json`);
    const file = join(work, `${name}.tw`);
    writeFileSync(text, JSON.stringify(document));
    execFileSync("/usr/bin/python3", [reference, "seal", text, file]);
    return file;
  };
  const readBack = (file) => {
    const out = join(work, `read-${Date.now()}.json`);
    execFileSync("/usr/bin/python3", [reference, "open", file, out]);
    return readFileSync(out, "utf8");
  };

  const perform = async (actions) => {
    await app.request("POST", "/actions", { actions });
    await app.request("DELETE", "/actions");
  };
  const pointer = (steps) => ({ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps });
  const at = (p) => ({ type: "pointerMove", duration: 0, origin: "viewport", x: p.x, y: p.y });
  const click = (p, button = 0) =>
    perform([pointer([at(p), { type: "pointerDown", button }, { type: "pointerUp", button }])]);
  const keys = (...values) =>
    perform([
      {
        type: "key",
        id: "keyboard",
        actions: [
          ...values.map((value) => ({ type: "keyDown", value })),
          ...values.reverse().map((value) => ({ type: "keyUp", value })),
        ],
      },
    ]);
  const typeText = (text) =>
    perform([
      {
        type: "key",
        id: "keyboard",
        actions: [...text].flatMap((c) => [
          { type: "keyDown", value: c },
          { type: "keyUp", value: c },
        ]),
      },
    ]);
  const centreOf = (css) =>
    page(
      `async (css) => {
        const r = document.querySelector(css)?.getBoundingClientRect();
        return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
      }`,
      css,
    );
  const toPage = (x, y) =>
    inEditor(
      `const [x, y] = args; const box = editor.container.getBoundingClientRect(); const s = editor.stage;
       return { x: Math.round(box.left + s.x() + x * s.scaleX()), y: Math.round(box.top + s.y() + y * s.scaleY()) };`,
      x,
      y,
    );
  const screenshot = async (name) => {
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, name), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
  };

  // Right-clicks the floor point (x, y) and chooses the entry `css`.
  const menu = (x, y, css, submenu) =>
    chooseFromDrawingMenu(
      app,
      { page, toPage, click, hover: (p) => perform([pointer([at(p)])]), centreOf },
      x,
      y,
      css,
      submenu,
    );

  const message = () =>
    page(`async () => {
      const box = document.querySelector("qz-modal .content");
      return box ? { key: box.querySelector("qz-i18n")?.getAttribute("key") ?? null,
        reason: box.querySelector(".failure-reason")?.textContent ?? null } : null;
    }`);
  const openFile = async (file) => {
    queueDialogs(file);
    await page(`async () => { document.getElementById("titlebar-open-project").click(); return true; }`);
  };

  before(async () => {
    display = await startDisplay();
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-drawing-"));
    answers = join(work, "dialog-answers.json");
    writeFileSync(join(work, "plan.png"), png(200, 100, [40, 90, 220]));
    queueDialogs();
    server = createServer((request, response) => {
      requests.push(request.url);
      response.writeHead(200, { "content-type": "image/png", "access-control-allow-origin": "*" });
      response.end(png(4, 4, [255, 0, 0]));
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    port = server.address().port;
    app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  });

  after(async () => {
    await app?.close();
    display?.stop();
    await new Promise((done) => (server ? server.close(done) : done()));
    if (work) await removeDir(work);
  });

  it("opens pictures that point elsewhere without fetching or drawing them, and saves them back as they were", async () => {
    const base = `http://127.0.0.1:${port}`;
    const white = `data:image/png;base64,${png(400, 200, [255, 255, 255]).toString("base64")}`;
    const elsewhere = [
      `${base}/plan.png`,
      `//127.0.0.1:${port}/relative-to-scheme.png`,
      `HTTP://127.0.0.1:${port}/upper.png`,
      ` ${base}/leading-space.png`,
      `file://${join(work, "plan.png")}`,
      "plan.png",
    ];
    const document = {
      id: id(),
      name: "Untitled Project",
      floors: [
        floor({
          images: [
            picture("white plan", white, -10, -10),
            ...elsewhere.map((url, i) => picture(`elsewhere ${i}`, url, i, i)),
          ],
          dimensions: [
            { id: id(), name: "", points: [-8, -5, -1.67, -5], locked: false },
            { id: id(), name: "", points: [0, -2, 3.92, -2], locked: false },
          ],
        }),
      ],
    };
    opened = JSON.stringify(document);
    await openFile(seal(document, "hostile"));
    // Every picture was handled: the one held in the file is drawn, alone.
    await app.waitFor(
      () =>
        inEditor(`return editor.floor?.name === "hostile" && editor.accessoryLayer.getChildren().length === 1
          && editor.accessoryLayer.getChildren()[0].id() === editor.floor.images[0].id;`),
      "the picture held in the file drawn",
    );
    // The pictures panel shows a thumbnail for each, loading only that one.
    await page(`async () => { document.getElementById("sidebar-item-images").click(); return true; }`);
    const thumbnails = await app.waitFor(
      () =>
        page(`async () => {
          const all = [...document.querySelectorAll("#sidebar-menu-content img")];
          return all.length === 7 && all[0].complete ? all.map((img) => img.getAttribute("src") !== null) : false;
        }`),
      "the thumbnails",
    );
    assert.deepEqual(thumbnails, [true, false, false, false, false, false, false]);
    await page(`async () => { document.getElementById("sidebar-menu-folder").click(); return true; }`);
    // A request the page sends now reaches the server after any it sent for
    // the pictures.
    await page(
      `async (url) => { await fetch(url, { mode: "no-cors" }).catch(() => {}); return true; }`,
      `${base}/probe`,
    );
    await app.waitFor(() => requests.includes("/probe"), "the probe");
    assert.deepEqual(requests, ["/probe"]);

    const saved = join(work, "saved.tw");
    queueDialogs(saved);
    await page(`async () => { document.getElementById("titlebar-save-as").click(); return true; }`);
    await app.waitFor(() => existsSync(saved), "the saved file");
    assert.equal(readBack(saved), opened);
    assert.deepEqual(requests, ["/probe"]);
  });

  it("refuses files beyond what the editor draws, naming the field and the limit, and keeps the open project", async () => {
    const cases = [
      { name: "wide", fields: { width: 1_000_000 }, reason: "floors[0].width is above the limit of 1000 m" },
      { name: "far", fields: { height: 1e308 }, reason: "floors[0].height is above the limit of 1000 m" },
      {
        name: "crowded",
        fields: { locators: Array.from({ length: 100_000 }, () => locator()) },
        reason: "floors[0].locators holds 100000 entries, above the limit of 1000",
      },
      {
        name: "polygon",
        fields: {
          locators: [
            locator({ constraint: Array.from({ length: 100_000 }, (_, i) => ({ x: Math.cos(i), y: Math.sin(i) })) }),
          ],
        },
        reason: "floors[0].locators[0].constraint holds 100000 entries, above the limit of 256",
      },
    ];
    const current = () =>
      inEditor(`return JSON.stringify({ id: editor.twData.id, path: editor.filePath, floors: editor.twData.floors.length,
        name: editor.floor?.name, drawings: document.querySelectorAll(".project:not(.device-management-table)").length });`);
    const before = await current();
    for (const { name, fields, reason } of cases) {
      const document = { id: id(), name: "Untitled Project", floors: [floor({ name, ...fields })] };
      await openFile(seal(document, name));
      const shown = await app.waitFor(async () => {
        const now = await message();
        return now?.key ? now : false;
      }, `the failure for ${name}`);
      assert.deepEqual(shown, { key: "Failed to open project", reason });
      if (name === "wide") await screenshot("drawing-refused-file.png");
      await page(`async () => { document.querySelector("qz-modal #OK").click(); return true; }`);
      await app.waitFor(async () => (await message()) === null, "the message closed");
      assert.equal(await current(), before);
    }
  });

  it("refuses a floor size of 0 or above 1000 m in the floor editor, as the add-floor form does", async () => {
    const state = () =>
      inEditor(`const w = document.querySelector(".titlebar-edit-area #width");
        return JSON.stringify({ width: editor.floor.width, error: w?.classList.contains("error") ?? null,
          undo: !document.getElementById("titlebar-button-undo").disabled });`).then(JSON.parse);
    // The floor editor shows when nothing is selected.
    await inEditor(`editor.layers.get(editor.floor.id).unselectAll(); return true;`);
    await app.waitFor(() => centreOf(".titlebar-edit-area #width"), "the floor editor");
    const before = await state();
    assert.deepEqual(before, { width: 30, error: false, undo: false });
    for (const [text, error, width] of [
      ["10000000", true, 30],
      ["0", true, 30],
      ["1001", true, 30],
      ["40", false, 40],
    ]) {
      await click(await centreOf(".titlebar-edit-area #width"));
      await page(`async () => { const e = document.querySelector(".titlebar-edit-area #width");
        const r = document.createRange(); r.selectNodeContents(e);
        const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true; }`);
      await typeText(text);
      await keys(KEY.enter);
      // A refused size leaves no step; an accepted one is a step once the
      // history's grouping has passed.
      const now = await app.waitFor(async () => {
        const s = await state();
        return s.error === error && s.width === width && s.undo === !error ? s : false;
      }, `the width after ${text}`);
      assert.deepEqual(now, { width, error, undo: !error });
    }
    await sleep(GROUPING_MS + 100);
    // Back to the file's size for what follows.
    await page(`async () => { document.getElementById("titlebar-button-undo").click(); return true; }`);
    await app.waitFor(async () => (await state()).width === 30, "the width undone");
  });

  it("shows each dimension's whole label clear of its line at 19 % and 100 %, outlined over a light plan", async () => {
    // Per dimension: the glyphs laid out, the label's text, and the screen
    // distance from each glyph's baseline to the line.
    const labels = () =>
      inEditor(`const s = editor.stage.scaleX();
        return JSON.stringify(editor.dimensionLayer.getChildren().map((g) => {
          const y = g.line.points()[1];
          return { text: g.text.text(), laid: g.text.glyphInfo.map((i) => i.text).join(""),
            clear: Math.min(...g.text.glyphInfo.flatMap((i) => [y - i.p0.y, y - i.p1.y])) * s,
            narrowest: Math.min(...g.text.glyphInfo.map((i) => i.width)) * s,
            outline: g.text.stroke() };
        }));`).then(JSON.parse);
    for (const zoom of [19, 100]) {
      await inEditor(`editor.zoomTo(${zoom}); editor.gotoPosition(-2, -5); return true;`);
      await sleep(100);
      const shown = await labels();
      assert.deepEqual(
        shown.map((l) => [l.text, l.laid]),
        [
          ["6.33m", "6.33m"],
          ["3.92m", "3.92m"],
        ],
        `at ${zoom} %`,
      );
      // Half the line's width is 1 px: every glyph stands more than 3 px off it.
      for (const label of shown)
        assert.ok(label.clear > 4, `${label.text} ${label.clear} px off the line at ${zoom} %`);
      // Each glyph, the decimal point too, has its own room along the path.
      for (const label of shown) assert.ok(label.narrowest > 2, `${label.text}: a glyph ${label.narrowest} px wide`);
      await screenshot(`drawing-dimensions-${zoom}.png`);
    }
    await inEditor(`editor.layers.get(editor.floor.id).select([editor.dimensionLayer.getChildren()[1]]); return true;`);
    await sleep(100);
    await screenshot("drawing-dimensions-100-selected.png");
    await inEditor(`editor.layers.get(editor.floor.id).unselectAll(); return true;`);
  });

  it("gives the drawing the focus after Add Locator and Add Picture, so Delete removes the new element", async () => {
    await inEditor(`editor.zoomTo(100); editor.centerStage(); return true;`);
    const counts = () =>
      inEditor(`return JSON.stringify({ locators: editor.floor.locators.length, images: editor.floor.images.length,
        selected: editor.transformer.nodes().map((n) => n.id()),
        focused: document.activeElement === editor.container });`).then(JSON.parse);
    const start = await counts();
    for (const [what, add] of [
      [
        "locators",
        () => menu(3, 3, 'qz-context-menu button[data-id="LX320-K"]', 'qz-context-menu button[data-id="LX320-K"]'),
      ],
      [
        "images",
        () => {
          queueDialogs(join(work, "plan.png"));
          return menu(3, 3, "qz-context-menu #add-picture");
        },
      ],
    ]) {
      await add();
      const added = await app.waitFor(async () => {
        const now = await counts();
        return now[what] === start[what] + 1 && now.selected.length === 1 ? now : false;
      }, `the new element of ${what}`);
      assert.equal(added.focused, true, `focus after adding to ${what}`);
      await sleep(GROUPING_MS + 100);
      await keys(KEY.delete);
      await app.waitFor(async () => (await counts())[what] === start[what], `the new element of ${what} deleted`);
    }
  });

  it("selects a locator 3.9 m from a wall's dimension by a click on it, and Delete removes the locator alone", async () => {
    const wall = { id: id(), name: "", points: [-6, -4, 6, -4], locked: false };
    const below = locator({ position: { x: 0, y: -0.1, z: 3 } });
    const above = locator({ position: { x: 2, y: -7.9, z: 3 } });
    await openFile(
      seal(
        {
          id: id(),
          name: "Untitled Project",
          floors: [floor({ name: "wall", locators: [below, above], dimensions: [wall] })],
        },
        "wall",
      ),
    );
    // The earlier cases may have left changes unsaved.
    await app.waitFor(async () => {
      await page(`async () => { document.querySelector("qz-modal #Discard")?.click(); return true; }`);
      return inEditor(`return editor.floor?.name === "wall";`).catch(() => false);
    }, "the site with the wall");
    const state = () =>
      inEditor(`return JSON.stringify({ selected: editor.transformer.nodes().map((n) => n.id()),
        locators: editor.floor.locators.map((l) => l.id), dimensions: editor.floor.dimensions.map((d) => d.id),
        scale: editor.stage.scaleX() });`).then(JSON.parse);
    // Centres the view on the locator and clicks its middle.
    const clickLocator = async ({ id: which, position }) => {
      await inEditor(`editor.gotoPosition(${position.x}, ${position.y}); editor.stage.draw(); return true;`);
      await click(await toPage(position.x, position.y));
      return app.waitFor(async () => {
        const now = await state();
        return now.selected.length > 0 ? now : false;
      }, `a selection after the click on ${which}`);
    };
    let now = await clickLocator(below);
    assert.deepEqual(now.selected, [below.id], "as opened");
    await sleep(GROUPING_MS + 100);
    await keys(KEY.delete);
    now = await app.waitFor(async () => {
      const s = await state();
      return s.locators.length === 1 ? s : false;
    }, "the locator deleted");
    assert.deepEqual([now.locators, now.dimensions], [[above.id], [wall.id]]);
    // Zoomed out three steps, the locator on the wall's other side.
    for (let i = 0; i < 3; i++) await keys(KEY.ctrl, "-");
    await app.waitFor(async () => Math.abs((await state()).scale - 50 / 1.1 ** 3) < 1e-9, "zoomed out");
    now = await clickLocator(above);
    assert.deepEqual(now.selected, [above.id], "zoomed out");
    await inEditor(`editor.zoomTo(100); editor.centerStage(); return true;`);
  });

  it("lines up the add-floor form's fields, with a gap after each label", async (t) => {
    await menu(-8, 4, "qz-context-menu #add-floor");
    await app.waitFor(() => centreOf("qz-modal input#height"), "the add-floor form");
    const geometry = await page(`async () => ["name", "width", "height"].map((id) => {
      const input = document.querySelector("qz-modal input#" + id).getBoundingClientRect();
      const label = document.querySelector('qz-modal label[for="' + id + '"]').getBoundingClientRect();
      return { input: Math.round(input.left), gap: input.left - label.right, width: Math.round(input.width) };
    })`);
    await screenshot("drawing-add-floor-form.png");
    t.diagnostic(`inputs' left edges and label gaps: ${JSON.stringify(geometry)}`);
    assert.equal(new Set(geometry.map((g) => g.input)).size, 1, JSON.stringify(geometry));
    for (const g of geometry) assert.ok(g.gap >= 8, `gap ${g.gap} px`);
    await page(`async () => { document.querySelector("qz-modal #Cancel").click(); return true; }`);
  });

  it("tells in the current language why no floor is added to a full project, and follows a switch", async () => {
    const floors = Array.from({ length: 200 }, (_, i) =>
      floor({
        name: `full ${i}`,
        dimensions: i === 0 ? [{ id: id(), name: "", points: [-8, -5, -1.67, -5], locked: false }] : [],
      }),
    );
    await openFile(seal({ id: id(), name: "Untitled Project", floors }, "full"));
    // The earlier cases may have left changes unsaved.
    await app.waitFor(async () => {
      await page(`async () => { document.querySelector("qz-modal #Discard")?.click(); return true; }`);
      return inEditor(`return editor.floor?.name === "full 0" && editor.twData.floors.length === 200;`).catch(
        () => false,
      );
    }, "the full project");
    const shown = () =>
      page(`async () => {
        const modal = [...document.querySelectorAll("qz-modal")].find((m) => m.childElementCount > 0);
        return modal ? { text: modal.querySelector(".content").textContent, ok: modal.querySelector("#OK").textContent } : null;
      }`);
    // The window starts in the first language of the list.
    await menu(-8, 4, "qz-context-menu #add-floor");
    const refused = await app.waitFor(shown, "the refusal");
    assert.deepEqual(refused, { text: "此项目已有 200 个楼层，已达编辑器可绘制的上限（200）。", ok: "确定" });
    await screenshot("drawing-full-project-zh-CN.png");
    await page(`async () => { document.querySelector('#titlebar-language[data-id="de-DE"]').click(); return true; }`);
    assert.deepEqual(await shown(), {
      text: "Das Projekt enthält 200 Etagen, so viele, wie der Editor höchstens zeichnet (200).",
      ok: "OK",
    });
    await screenshot("drawing-full-project-de-DE.png");
    await page(`async () => { document.querySelector("qz-modal #OK").click(); return true; }`);
    await app.waitFor(async () => (await shown()) === null, "the refusal closed");
    assert.equal(await inEditor(`return editor.twData.floors.length;`), 200);
  });
});
