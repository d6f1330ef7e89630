// Editing in the real window with the real pointer and real keys (WebDriver
// actions): selecting locators by click, modifier-click and band, clicks on
// and beside the dimension at several zooms, turning a locator with the
// rotate handle, editing fields in the title bar, the model dropdown,
// Delete with its undo, the keyboard's undo, redo, save, open, new and zoom,
// and a whole sequence undone and redone against saved copies of the document.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const root = resolve(import.meta.dirname, "../..");
const reference = join(root, "tests/tools/tw_reference.py");
const GROUPING_MS = 200;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// WebDriver key values.
const KEY = { ctrl: "\uE009", shift: "\uE008", enter: "\uE007", delete: "\uE017", backspace: "\uE003" };

describe(
  "editing in the real window",
  { timeout: 240_000 /* one app run for every step, on a loaded machine */ },
  () => {
    let display;
    let home;
    let work;
    let answers;
    let dialogLog;
    let app;

    const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));
    const page = (body, ...args) => app.run(body, ...args);

    const readPlan = (file) => {
      const out = join(work, `read-${Date.now()}-${Math.random()}.json`);
      execFileSync("/usr/bin/python3", [reference, "open", file, out]);
      return JSON.parse(readFileSync(out, "utf8"));
    };

    // The drawing's state: the selection, the node of each locator, the editor
    // shown in the title bar, the zoom.
    const drawing = () =>
      page(`async () => {
      const stage = Konva.stages[Konva.stages.length - 1];
      const transformer = stage.findOne("Transformer");
      const area = document.querySelector(".titlebar-edit-area");
      const locators = stage.find(".editable").filter((n) => n.getAttr("editType") === "locator");
      return {
        selected: transformer ? transformer.nodes().map((n) => n.id()) : [],
        rotate: transformer ? transformer.rotateEnabled() : false,
        locators: locators.map((n) => ({ id: n.id(), x: n.x(), y: n.y(), rotation: n.rotation(), model: n.getAttr("model"), index: n.zIndex(), draggable: n.draggable() })),
        fields: [...area.querySelectorAll("qz-editable, #selected-model")].map((e) => [e.id, e.textContent]),
        zoom: document.querySelector(".zoom-value").textContent,
        scale: stage.scaleX(),
        dirty: document.getElementById("titlebar-controls-close").classList.contains("dirty"),
        canUndo: !document.getElementById("titlebar-button-undo").disabled,
        canRedo: !document.getElementById("titlebar-button-redo").disabled,
      };
    }`);

    // The open project's document, read from the drawing's editor (the
    // project of the floor's dimension).
    const plan = () =>
      page(`async () => {
      const stage = Konva.stages[Konva.stages.length - 1];
      return JSON.parse(JSON.stringify(stage.findOne(".dimension-line").getParent().project.twData));
    }`);
    // The steps the history last wrote to the console.
    const steps = () => page(`async () => window.__historySteps ?? []`);

    const waitDrawing = (check, what) =>
      app.waitFor(async () => {
        const now = await drawing();
        return check(now) ? now : false;
      }, what);

    const field = (now, id) => now.fields.find(([name]) => name === id)?.[1];

    // Viewport point of a floor point, or of a locator's centre.
    const floorPoint = (x, y) =>
      page(
        `async (x, y) => {
        const stage = Konva.stages[Konva.stages.length - 1];
        const r = stage.container().getBoundingClientRect();
        const p = stage.getAbsoluteTransform().point({ x, y });
        return { x: Math.round(r.left + p.x), y: Math.round(r.top + p.y) };
      }`,
        x,
        y,
      );
    const locatorIds = async () => (await drawing()).locators.map((l) => l.id);
    const locatorPoint = async (id) => {
      const locator = (await drawing()).locators.find((l) => l.id === id);
      return floorPoint(locator.x, locator.y);
    };
    const elementCentre = (css) =>
      page(
        `async (css) => {
        const e = document.querySelector(css);
        if (!e) throw new Error("nothing at " + css);
        const r = e.getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      }`,
        css,
      );

    const perform = async (actions) => {
      await app.request("POST", "/actions", { actions });
      await app.request("DELETE", "/actions");
    };
    const pointer = (steps) => ({ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps });
    const move = (p, duration = 0) => ({ type: "pointerMove", duration, origin: "viewport", x: p.x, y: p.y });

    // A click at a viewport point, with a modifier key held if given.
    const clickAt = async (p, modifier) => {
      const clicks = [move(p), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
      if (!modifier) return perform([pointer(clicks)]);
      return perform([
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: modifier },
            ...clicks.map(() => ({ type: "pause" })),
            { type: "keyUp", value: modifier },
          ],
        },
        pointer([{ type: "pause" }, ...clicks, { type: "pause" }]),
      ]);
    };

    const drag = (from, to) =>
      perform([
        pointer([
          move(from),
          { type: "pointerDown", button: 0 },
          move({ x: Math.round((from.x + to.x) / 2), y: Math.round((from.y + to.y) / 2) }, 100),
          move(to, 100),
          { type: "pointerUp", button: 0 },
        ]),
      ]);

    // Presses keys together (modifiers first), then lets them go.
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
    // A key pressed again and again with Ctrl held, as a held key repeats it.
    const holdWithCtrl = (key, presses) =>
      perform([
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: KEY.ctrl },
            ...Array.from({ length: presses }, () => [
              { type: "keyDown", value: key },
              { type: "keyUp", value: key },
            ]).flat(),
            { type: "keyUp", value: KEY.ctrl },
          ],
        },
      ]);
    // The open dialogs asked for so far.
    const openDialogs = () =>
      existsSync(dialogLog)
        ? readFileSync(dialogLog, "utf8")
            .split("\n")
            .filter((line) => line && JSON.parse(line).operation === "open").length
        : 0;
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

    // Types into a property field over its whole text: a click on its label
    // selects the value, then the new text, then Enter unless told otherwise.
    const editField = async (id, text, { enter = true } = {}) => {
      await clickAt(await elementCentre(`.titlebar-edit-area #${id}`));
      await page(
        `async (id) => { const e = document.querySelector(".titlebar-edit-area #" + id);
        const r = document.createRange(); r.selectNodeContents(e);
        const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true; }`,
        id,
      );
      await typeText(text);
      if (enter) await keys(KEY.enter);
    };

    const heatmap = () =>
      page(`async () => {
      const stage = Konva.stages[Konva.stages.length - 1];
      const image = stage.findOne(".heatmap")?.getChildren()[0]?.image();
      return image ? image.toDataURL() : null;
    }`);

    // Undoes until nothing is left to undo; resolves to the number of steps.
    const undoAll = async () => {
      let steps = 0;
      for (; steps < 100 && (await drawing()).canUndo; steps++) {
        await page(`async () => { document.getElementById("titlebar-button-undo").click(); return true; }`);
        await waitDrawing((s) => s.canRedo, "the undo applied");
        await sleep(50);
      }
      return steps;
    };
    const redo = async (steps) => {
      for (let i = 0; i < steps; i++) {
        await page(`async () => { document.getElementById("titlebar-button-redo").click(); return true; }`);
        await waitDrawing((s) => s.canUndo, "the redo applied");
        await sleep(50);
      }
    };
    // Save As through the dialog queue; resolves when the file is written.
    const saveAs = async (name) => {
      const file = join(work, name);
      queueDialogs(file);
      await page(`async () => { document.getElementById("titlebar-save-as").click(); return true; }`);
      await app.waitFor(() => existsSync(file), `the file ${name}`);
      await waitDrawing((s) => !s.dirty, "the save");
      return readPlan(file);
    };

    let ids;
    let first;
    // The locators of the file saved from the keyboard.
    let typedIds;

    before(async () => {
      display = await startDisplay();
      home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-editing-"));
      work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-edits-"));
      answers = join(work, "dialog-answers.json");
      dialogLog = join(work, "dialogs.log");
      queueDialogs();
      app = await startApp({
        display: display.display,
        home,
        env: { TARNWICK_TEST_DIALOGS: answers, TARNWICK_TEST_DIALOG_LOG: dialogLog },
      });
      await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
      await waitDrawing(
        (s) => s.locators.length === 4 && field(s, "width") === "30",
        "the sample floor and its editor",
      );
      ids = await locatorIds();
      // The history writes its steps to the console as it forms each one.
      await page(`async () => {
        const log = console.log.bind(console);
        console.log = (...args) => { if (args[0] === "history") window.__historySteps = args[1]; log(...args); };
        return true;
      }`);
      first = await saveAs("before.tw");
    });

    after(async () => {
      await app?.close();
      display?.stop();
      for (const dir of [home, work]) if (dir) await removeDir(dir);
    });

    it("selects a locator by click, adds one by Shift- and Ctrl-click, and clears by a click on the empty floor", async () => {
      await clickAt(await locatorPoint(ids[0]));
      let now = await waitDrawing((s) => s.selected.join() === ids[0], "one locator selected");
      assert.equal(now.rotate, true);
      assert.equal(field(now, "x"), "0");
      await clickAt(await locatorPoint(ids[1]), KEY.shift);
      now = await waitDrawing((s) => s.selected.length === 2, "two locators selected");
      assert.deepEqual(now.selected, [ids[0], ids[1]]);
      assert.deepEqual(
        now.fields.map(([id]) => id),
        ["selected-model", "z", "yaw", "pitch", "roll"],
      );
      assert.equal(now.rotate, false);
      await clickAt(await locatorPoint(ids[3]), KEY.ctrl);
      await waitDrawing((s) => s.selected.length === 3, "three locators selected");
      // Shift-click on a selected one takes it out again.
      await clickAt(await locatorPoint(ids[1]), KEY.shift);
      now = await waitDrawing((s) => s.selected.length === 2, "one locator taken out");
      assert.deepEqual(now.selected, [ids[0], ids[3]]);
      await clickAt(await floorPoint(8, -3));
      now = await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      assert.equal(field(now, "width"), "30");
    });

    it("takes a click on the dimension only a few pixels around its line, as opened and zoomed out and in", async () => {
      const dimension = (await plan()).floors[0].dimensions[0].id;
      // Counts the clicks the stage has taken, so that a click which leaves
      // the selection as it was is known to have arrived.
      await page(`async () => {
        const stage = Konva.stages[Konva.stages.length - 1];
        window.__stageClicks = 0;
        stage.on("click.e2e", () => window.__stageClicks++);
        return true;
      }`);
      const clicks = () => page(`async () => window.__stageClicks`);
      // Centres the view on a floor point and clicks (dx, dy) screen pixels
      // from it; resolves to the selection once the stage has the click.
      const clickNear = async (x, y, dx = 0, dy = 0) => {
        await page(
          `async (x, y) => {
          const stage = Konva.stages[Konva.stages.length - 1];
          stage.findOne(".dimension-line").getParent().project.gotoPosition(x, y);
          stage.draw();
          return true;
        }`,
          x,
          y,
        );
        const p = await floorPoint(x, y);
        const before = await clicks();
        await clickAt({ x: p.x + dx, y: p.y + dy });
        await app.waitFor(async () => (await clicks()) > before, `the click near (${x}, ${y})`);
        return (await drawing()).selected;
      };
      const zoomBy = async (key, presses, scale) => {
        for (let i = 0; i < presses; i++) await keys(KEY.ctrl, key);
        await waitDrawing((s) => Math.abs(s.scale - scale) < 1e-9, `the scale ${scale}`);
      };
      // The "5m" dimension runs from (0, 10) to (5, 10), left of the third
      // locator's constraint polygon (2 to 8 m either way), which a click
      // leaves the selection as it was.
      for (const [what, zoom] of [
        ["as opened", async () => {}],
        ["zoomed out", () => zoomBy("-", 3, 50 / 1.1 ** 3)],
        ["zoomed in", () => zoomBy("=", 6, 50 * 1.1 ** 3)],
      ]) {
        await zoom();
        for (const [where, point, selected] of [
          ["on the line", [1.5, 10, 0, 2], [dimension]],
          ["3 m above the line", [1, 7], []],
          ["on the line again", [1, 10, 0, -2], [dimension]],
          ["6 px beside the line", [1, 10, 0, 6], []],
        ]) {
          assert.deepEqual(await clickNear(...point), selected, `${what}, a click ${where}`);
        }
      }
      await zoomBy("-", 3, 50);
      await page(`async () => {
        const stage = Konva.stages[Konva.stages.length - 1];
        stage.off("click.e2e");
        stage.findOne(".dimension-line").getParent().project.centerStage();
        return true;
      }`);
    });

    it("selects by a band in select mode, drawn either way", async () => {
      await page(`async () => { document.getElementById("titlebar-button-select").click(); return true; }`);
      // Locators 1 and 3 stand at (-5, -5) and (-5, 5).
      await drag(await floorPoint(-6, -6), await floorPoint(-4, 6));
      let now = await waitDrawing((s) => s.selected.length === 2, "a band selection");
      assert.deepEqual([...now.selected].sort(), [ids[1], ids[3]].sort());
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await drag(await floorPoint(6, 6), await floorPoint(-1, -1));
      now = await waitDrawing((s) => s.selected.length === 2, "a band drawn backwards");
      assert.deepEqual([...now.selected].sort(), [ids[0], ids[2]].sort());
      await page(`async () => { document.getElementById("titlebar-button-move").click(); return true; }`);
    });

    it("ends a band released over the title bar: it neither stays drawn nor follows the pointer", async () => {
      await page(`async () => { document.getElementById("titlebar-button-select").click(); return true; }`);
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      const bandNow = () =>
        page(`async () => {
        const b = Konva.stages[Konva.stages.length - 1].findOne(".selection-band");
        return { visible: b.visible(), box: [b.x(), b.y(), b.width(), b.height()] };
      }`);
      // From beside locator 4 (-5, 5) up across locator 1 (-5, -5) and out
      // over the title bar, released there.
      const start = await floorPoint(-4, 6);
      const over = await floorPoint(-6, -6);
      const titlebar = { x: over.x, y: 18 };
      await perform([
        pointer([
          move(start),
          { type: "pointerDown", button: 0 },
          move(over, 100),
          move(titlebar, 100),
          { type: "pointerUp", button: 0 },
        ]),
      ]);
      const ended = await app.waitFor(async () => {
        const b = await bandNow();
        return b.visible ? false : b;
      }, "the band ended by the release over the title bar");
      const now = await drawing();
      assert.deepEqual([...now.selected].sort(), [ids[1], ids[3]].sort());
      // Back over the drawing with no button held: nothing is drawn or stretched.
      await perform([pointer([move(await floorPoint(6, 6), 100), move(await floorPoint(7, 2), 100)])]);
      await sleep(100);
      assert.deepEqual(await bandNow(), ended);
      // The next click acts as a click.
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await page(`async () => { document.getElementById("titlebar-button-move").click(); return true; }`);
    });

    it("turns a locator with the rotate handle and records its yaw", async () => {
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await clickAt(await locatorPoint(ids[0]));
      await waitDrawing((s) => s.selected.join() === ids[0] && s.rotate, "the locator with its handle");
      // The handle takes the pointer once the layer has been drawn with it.
      const handle = await app.waitFor(
        () =>
          page(`async () => {
      const stage = Konva.stages[Konva.stages.length - 1];
      const r = stage.findOne("Transformer").findOne(".rotater").getClientRect();
      const middle = { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      if (!stage.getIntersection(middle)?.hasName("rotater")) return null;
      const c = stage.container().getBoundingClientRect();
      return { x: Math.round(c.left + middle.x), y: Math.round(c.top + middle.y) };
    }`),
        "the rotate handle drawn",
      );
      const centre = await locatorPoint(ids[0]);
      const radius = centre.y - handle.y;
      const before = (await plan()).floors[0].locators[0].position;
      await drag(handle, { x: centre.x + radius, y: centre.y });
      const now = await waitDrawing((s) => Math.abs(Number(field(s, "yaw")) - 90) < 2, "the yaw in the editor");
      assert.ok(Math.abs(now.locators[0].rotation - 90) < 2, `rotation ${now.locators[0].rotation}`);
      await waitDrawing((s) => s.canUndo && s.dirty, "the turn recorded");
      // A turn changes the yaw alone: the position stays exactly where it was,
      // in the drawing, the document and the op.
      assert.deepEqual([now.locators[0].x, now.locators[0].y], [before.x, before.y]);
      assert.deepEqual((await plan()).floors[0].locators[0].position, before);
      const turn = await app.waitFor(async () => {
        const op = (await steps()).at(-1)?.[0];
        return op?.type === "locator" && op.data.curr.yaw !== undefined ? op : false;
      }, "the turn's op");
      assert.deepEqual(
        [turn.data.prev.x, turn.data.prev.y, turn.data.curr.x, turn.data.curr.y],
        [before.x, before.y, before.x, before.y],
      );
      // The step holds the yaw: undo turns the locator back, redo turns it again.
      await sleep(GROUPING_MS + 100);
      await keys(KEY.ctrl, "z");
      await waitDrawing((s) => field(s, "yaw") === "0" && s.locators[0].rotation === 0, "the turn undone");
      await keys(KEY.ctrl, KEY.shift, "z");
      await waitDrawing(
        (s) => field(s, "yaw") === field(now, "yaw") && s.locators[0].rotation === now.locators[0].rotation,
        "the turn redone",
      );
    });

    it("edits a locator's height: the heat map follows, and undo brings it back", async () => {
      await sleep(GROUPING_MS + 100);
      const shown = await heatmap();
      assert.ok(shown);
      await editField("z", "6");
      await app.waitFor(async () => (await heatmap()) !== shown, "the heat map redrawn");
      await keys(KEY.ctrl, "z");
      await app.waitFor(async () => (await heatmap()) === shown, "the heat map as before");
      await keys(KEY.ctrl, KEY.shift, "z");
      await app.waitFor(async () => (await heatmap()) !== shown, "the height redone");
    });

    it("edits the height of two locators at once", async () => {
      await clickAt(await locatorPoint(ids[1]));
      await clickAt(await locatorPoint(ids[3]), KEY.shift);
      await waitDrawing((s) => s.selected.length === 2, "two locators");
      await editField("z", "4.5");
      await sleep(GROUPING_MS + 100);
      // The common value follows undo and redo.
      await keys(KEY.ctrl, "z");
      await waitDrawing((s) => s.selected.length === 2 && field(s, "z") === "2", "the common height undone");
      await keys(KEY.ctrl, KEY.shift, "z");
      await waitDrawing((s) => s.selected.length === 2 && field(s, "z") === "4.5", "the common height redone");
      for (const id of [ids[1], ids[3]]) {
        await clickAt(await floorPoint(8, -3));
        await waitDrawing((s) => s.selected.length === 0, "nothing selected");
        await clickAt(await locatorPoint(id));
        await waitDrawing((s) => s.selected.join() === id && field(s, "z") === "4.5", `locator ${id} at 4.5 m`);
      }
    });

    it("changes a model from the dropdown and the symbol follows", async () => {
      await clickAt(await locatorPoint(ids[3]));
      await waitDrawing((s) => s.selected.join() === ids[3], "the locator");
      await clickAt(await elementCentre("#selected-model"));
      await sleep(200);
      await clickAt(await elementCentre('.titlebar-edit-area #model[data-id="LX430-TOP-M2"]'));
      const now = await waitDrawing(
        (s) => s.locators.find((l) => l.id === ids[3]).model === "LX430-TOP-M2",
        "the new symbol",
      );
      assert.equal(field(now, "selected-model"), "LX430-TOP-M2");
    });

    it("removes the selection with Delete, and undo brings it back in place", async () => {
      await sleep(GROUPING_MS + 100);
      // The first two, selected in that order: each removal takes its place
      // after the one before it.
      await clickAt(await locatorPoint(ids[0]));
      await clickAt(await locatorPoint(ids[1]), KEY.shift);
      await waitDrawing((s) => s.selected.join() === [ids[0], ids[1]].join(), "the first two locators");
      await keys(KEY.delete);
      let now = await waitDrawing((s) => s.locators.length === 2, "the locators gone");
      assert.deepEqual(
        now.locators.map((l) => l.id),
        [ids[2], ids[3]],
      );
      assert.equal(field(now, "width"), "30");
      assert.deepEqual(now.selected, []);
      await sleep(GROUPING_MS + 100);
      await keys(KEY.ctrl, "z");
      now = await waitDrawing((s) => s.locators.length === 4, "the locators back");
      assert.deepEqual(
        now.locators.map((l) => l.id),
        ids,
      );
      assert.deepEqual(
        now.locators.map((l) => l.index),
        [0, 1, 2, 3],
      );
    });

    it("deletes a band's selection of every locator as one step, which one undo brings back whole", async () => {
      await sleep(GROUPING_MS + 100);
      await page(`async () => { document.getElementById("titlebar-button-select").click(); return true; }`);
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await drag(await floorPoint(-6, -6), await floorPoint(6, 6));
      await waitDrawing((s) => s.selected.length === 4, "every locator in the band");
      await keys(KEY.delete);
      let now = await waitDrawing((s) => s.locators.length === 0 && field(s, "width") === "30", "the locators gone");
      assert.deepEqual(now.selected, []);
      // Taken from the front, one after the other: each at index 0.
      const step = await app.waitFor(async () => {
        const last = (await steps()).at(-1);
        return last?.every((op) => op.type === "rm-locator") && last.length === 4 ? last : false;
      }, "the Delete's step");
      assert.deepEqual(
        step.map((op) => [op.id, op.data.index]),
        ids.map((id) => [id, 0]),
      );
      await keys(KEY.ctrl, "z");
      now = await waitDrawing((s) => s.locators.length === 4 && s.canRedo, "the locators back");
      assert.deepEqual(
        now.locators.map((l) => [l.id, l.index]),
        ids.map((id, index) => [id, index]),
      );
      await page(`async () => { document.getElementById("titlebar-button-move").click(); return true; }`);
    });

    it("locks a locator from the title bar: no turn handle, and a drag leaves it in place", async () => {
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await clickAt(await locatorPoint(ids[1]));
      await waitDrawing((s) => s.selected.join() === ids[1] && s.rotate, "the locator with its handle");
      await clickAt(await elementCentre("#titlebar-button-lock"));
      let now = await waitDrawing(
        (s) => !s.rotate && s.selected.join() === ids[1] && !s.locators[1].draggable,
        "the locator locked",
      );
      const at = now.locators[1];
      const from = await locatorPoint(ids[1]);
      await drag(from, { x: from.x + 60, y: from.y + 30 });
      await sleep(GROUPING_MS + 100);
      now = await drawing();
      assert.deepEqual([now.locators[1].x, now.locators[1].y], [at.x, at.y]);
      // Dragging an unlocked locator of the same selection leaves the locked
      // one where it is.
      await clickAt(await locatorPoint(ids[2]), KEY.shift);
      await waitDrawing((s) => s.selected.length === 2, "the locked locator and another");
      const other = now.locators[2];
      const start = await locatorPoint(ids[2]);
      await drag(start, { x: start.x + 40, y: start.y + 40 });
      now = await waitDrawing((s) => s.locators[2].x !== other.x && s.canUndo, "the other locator moved");
      assert.deepEqual([now.locators[1].x, now.locators[1].y], [at.x, at.y]);
      await sleep(GROUPING_MS + 100);
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "nothing selected");
      await clickAt(await locatorPoint(ids[1]));
      await waitDrawing((s) => s.selected.join() === ids[1] && !s.rotate, "the locked locator alone");
      await clickAt(await elementCentre("#titlebar-button-lock"));
      await waitDrawing((s) => s.rotate && s.locators[1].draggable, "the locator unlocked");
    });

    it("undo and redo of a lock give the selected locator its turn handle back and take it away again", async () => {
      await sleep(GROUPING_MS + 100);
      await clickAt(await elementCentre("#titlebar-button-lock"));
      await waitDrawing((s) => !s.rotate && !s.locators[1].draggable, "the locator locked");
      await sleep(GROUPING_MS + 100);
      await keys(KEY.ctrl, "z");
      await waitDrawing(
        (s) => s.selected.join() === ids[1] && s.rotate && s.locators[1].draggable,
        "the lock undone: the turn handle back",
      );
      await keys(KEY.ctrl, KEY.shift, "z");
      await waitDrawing(
        (s) => s.selected.join() === ids[1] && !s.rotate && !s.locators[1].draggable,
        "the lock redone: no turn handle",
      );
      await keys(KEY.ctrl, "z");
      await waitDrawing((s) => s.rotate && s.locators[1].draggable, "unlocked again");
    });

    it("the delete key in a property field edits its text and removes nothing", async () => {
      await clickAt(await locatorPoint(ids[1]));
      await waitDrawing((s) => s.selected.join() === ids[1], "the locator");
      await clickAt(await elementCentre(".titlebar-edit-area #name"));
      await keys(KEY.delete);
      await sleep(GROUPING_MS + 100);
      assert.equal((await drawing()).locators.length, 4);
      await keys(KEY.enter);
    });

    it("zooms the drawing, not the page, with Ctrl+= and Ctrl+-", async () => {
      const pageZoom = () =>
        page(
          `async () => [window.devicePixelRatio, window.innerWidth, document.documentElement.getBoundingClientRect().width]`,
        );
      const was = await pageZoom();
      await keys(KEY.ctrl, "=");
      let now = await waitDrawing((s) => s.zoom === "110%", "zoomed in");
      assert.ok(Math.abs(now.scale - 55) < 1e-9);
      assert.deepEqual(await pageZoom(), was);
      await keys(KEY.ctrl, "-");
      await waitDrawing((s) => s.zoom === "100%", "zoomed back");
      assert.deepEqual(await pageZoom(), was);
    });

    it("undoes the whole sequence back to the first document and redoes it to the last", async () => {
      await sleep(GROUPING_MS + 100);
      const last = await saveAs("after.tw");
      assert.notDeepEqual(last, first);
      // The step of the Delete was undone already: it stays undone.
      const steps = await undoAll();
      assert.ok(steps >= 4, `${steps} steps`);
      assert.deepEqual(await saveAs("undone.tw"), first);
      await redo(steps);
      assert.deepEqual(await saveAs("redone.tw"), last);
    });

    // Only the deployment panel: the device view would broadcast on the
    // machine's own network.
    it("comes back from the deployment panel to the floor editor with nothing selected", async () => {
      await clickAt(await floorPoint(8, -3));
      await clickAt(await locatorPoint(ids[1]));
      await waitDrawing((s) => s.selected.join() === ids[1] && s.rotate, "a locator with its handle");
      const deployShown = () => page(`async () => !document.querySelector(".deploy").classList.contains("z-0")`);
      await clickAt(await elementCentre("#sidebar-item-deploy"));
      await app.waitFor(deployShown, "the deployment panel in front");
      await clickAt(await elementCentre("#sidebar-item-floors"));
      await app.waitFor(async () => !(await deployShown()), "the drawing in front");
      let now = await waitDrawing((s) => field(s, "width") === "30", "the floor editor");
      assert.deepEqual([now.selected, now.rotate], [[], false]);
      // Delete finds nothing to remove; a click selects the locator again.
      await page(`async () => { document.querySelector(".project").focus(); return true; }`);
      await keys(KEY.delete);
      await sleep(GROUPING_MS + 100);
      assert.equal((await drawing()).locators.length, 4);
      await clickAt(await locatorPoint(ids[1]));
      now = await waitDrawing((s) => s.selected.join() === ids[1] && s.rotate, "the locator selected again");
      // Its editor shows.
      assert.equal(field(now, "x"), "-5");
    });

    it("saves with Ctrl+S, through the dialog, what the field being typed in holds", async () => {
      // A project without a file asks for one.
      await keys(KEY.ctrl, "n");
      await waitDrawing((s) => s.locators.length === 4 && !s.dirty && !s.canUndo, "a new project");
      const fresh = await locatorIds();
      await clickAt(await locatorPoint(fresh[2]));
      await waitDrawing((s) => s.selected.join() === fresh[2], "its third locator");
      queueDialogs(join(work, "typed"));
      await editField("name", "Door", { enter: false });
      await keys(KEY.ctrl, "s");
      await app.waitFor(() => existsSync(join(work, "typed.tw")), "the saved file");
      await waitDrawing((s) => !s.dirty, "saved");
      const plan = readPlan(join(work, "typed.tw"));
      assert.equal(plan.floors[0].locators[2].name, "Door");
      // Leaving the field now commits nothing more.
      await keys(KEY.enter);
      await sleep(GROUPING_MS + 100);
      assert.equal((await drawing()).dirty, false);
    });

    it("opens with Ctrl+O", async () => {
      queueDialogs(join(work, "typed.tw"));
      await keys(KEY.ctrl, "o");
      const opened = await waitDrawing(
        (s) => !s.dirty && !s.canUndo && s.locators.length === 4 && !s.locators.some((l) => l.id === ids[0]),
        "the opened project",
      );
      typedIds = opened.locators.map((l) => l.id);
      const third = opened.locators[2].id;
      await clickAt(await locatorPoint(third));
      const now = await waitDrawing((s) => s.selected.join() === third, "a locator of the opened project");
      assert.equal(field(now, "name"), "Door");
    });

    it("asks once about unsaved changes for Ctrl+N held down, and starts anew on Discard", async () => {
      await editField("name", "Porch");
      await waitDrawing((s) => s.dirty, "a change to lose");
      await holdWithCtrl("n", 4);
      const prompts = () => page(`async () => document.querySelectorAll("qz-modal #Discard").length`);
      await app.waitFor(async () => (await prompts()) > 0, "the unsaved-changes prompt");
      await sleep(GROUPING_MS + 100);
      assert.equal(await prompts(), 1);
      await page(`async () => { document.querySelector("qz-modal #Discard").click(); return true; }`);
      const now = await waitDrawing((s) => !s.dirty && !s.canUndo && s.locators.length === 4, "a new project");
      assert.equal(await prompts(), 0);
      assert.ok(!now.locators.some((l) => ids.includes(l.id)));
    });

    it("opens once for Ctrl+O held down (its press repeated)", async () => {
      const before = openDialogs();
      queueDialogs(join(work, "typed.tw"), join(work, "before.tw"));
      await holdWithCtrl("o", 4);
      await app.waitFor(() => openDialogs() > before, "the open dialog");
      await waitDrawing(
        (s) => !s.dirty && s.locators.map((l) => l.id).join() === typedIds.join(),
        "the opened project",
      );
      await sleep(GROUPING_MS + 300);
      assert.equal(openDialogs() - before, 1);
      assert.deepEqual(JSON.parse(readFileSync(answers, "utf8")), [join(work, "before.tw")]);
    });

    // The driven window reports the release of a right press that opened the
    // drawing's menu as a release of no button, with the right one still
    // held: a stale pointer that a later drag used to leave every click dead.
    // The window keeps that state (and loses Shift with it) for the rest of
    // its run, so this comes last.
    it("selects by click after Delete, undo, Add Dimension from the menu and a drag of its end handle", async () => {
      await sleep(GROUPING_MS + 100);
      const ids = await locatorIds();
      await clickAt(await floorPoint(8, -3));
      await clickAt(await locatorPoint(ids[0]));
      await waitDrawing((s) => s.selected.join() === ids[0], "the first locator");
      await keys(KEY.delete);
      await waitDrawing((s) => s.locators.length === 3, "the locator deleted");
      await sleep(GROUPING_MS + 100);
      await keys(KEY.ctrl, "z");
      await waitDrawing((s) => s.locators.length === 4, "the locator back");
      const spot = await floorPoint(1, -4);
      await perform([pointer([move(spot), { type: "pointerDown", button: 2 }, { type: "pointerUp", button: 2 }])]);
      const entry = await app.waitFor(async () => {
        await sleep(100);
        return page(`async () => {
          const r = document.querySelector("qz-context-menu #add-dimension")?.getBoundingClientRect();
          return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
        }`);
      }, "the drawing's menu");
      await sleep(300);
      await clickAt(entry);
      const added = await waitDrawing(
        (s) => s.selected.length === 1 && !ids.includes(s.selected[0]),
        "the new dimension selected",
      );
      // Its end handle, at (6, -4), once it takes the pointer.
      const handle = await app.waitFor(
        () =>
          page(`async () => {
        const stage = Konva.stages[Konva.stages.length - 1];
        const end = stage.findOne("#" + ${JSON.stringify(added.selected[0])}).end;
        const p = end.getAbsolutePosition();
        if (stage.getIntersection(p) !== end) return null;
        const c = stage.container().getBoundingClientRect();
        return { x: Math.round(c.left + p.x), y: Math.round(c.top + p.y) };
      }`),
        "the end handle drawn",
      );
      await drag(handle, await floorPoint(7, -5.5));
      await app.waitFor(async () => (await plan()).floors[0].dimensions.at(-1).points[3] < -5, "the handle moved");
      await sleep(GROUPING_MS + 100);
      await clickAt(await locatorPoint(ids[1]));
      await waitDrawing((s) => s.selected.join() === ids[1], "a click selects a locator");
      await clickAt(await floorPoint(8, -3));
      await waitDrawing((s) => s.selected.length === 0, "a click on the floor clears the selection");
      assert.deepEqual(await page(`async () => window.__tarnwickConsoleErrors`), []);
    });
  },
);
