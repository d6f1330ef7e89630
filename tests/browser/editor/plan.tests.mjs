// Browser tests of the plan elements: pictures, dimensions, the drawing's
// context menus with the add actions, and the constraint polygon editor.
// Registered into the editor's runner (run.mjs).

const GROUPING_MS = 200;

export function registerPlanTests(test, { check, near }) {
  // Waits until the history has formed its step and is idle.
  const settle = (page) =>
    page.waitForFunction(
      (ms) => new Promise((resolve) => setTimeout(() => resolve(!window.editorTest.history().busy), ms + 50)),
      GROUPING_MS,
    );

  // ---- dimensions ------------------------------------------------------------------

  test("the default project's dimension is drawn, labelled and shows its handles only while selected", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      const group = e.dimensionLayer.getChildren()[0];
      const before = {
        name: group.name(),
        editType: group.getAttr("editType"),
        id: group.id() === e.floor.dimensions[0].id,
        draggable: group.draggable(),
        parts: group.getChildren().map((c) => c.name()),
        label: group.findOne(".dimension-text").text(),
        points: group.findOne(".dimension-line").points(),
      };
      e.layers.get(e.floor.id).select([group]);
      const selected = {
        parts: group.getChildren().map((c) => c.name()),
        opacity: group.findOne(".dimension-line").opacity(),
        radius: group.findOne(".dimension-circle").radius() * e.stage.scaleX(),
      };
      e.layers.get(e.floor.id).unselectAll();
      return { before, selected, after: group.getChildren().map((c) => c.name()) };
    });
    check(
      r.before.name === "editable" && r.before.editType === "dimension" && r.before.id,
      `node ${JSON.stringify(r.before)}`,
    );
    check(!r.before.draggable, "a dimension is not dragged whole");
    check(r.before.label === "5m" && r.before.points.join() === "0,10,5,10", `label ${r.before.label}`);
    check(r.before.parts.join() === "dimension-line,dimension-text", `parts ${r.before.parts}`);
    check(r.selected.parts.filter((n) => n === "dimension-circle").length === 2, `selected ${r.selected.parts}`);
    check(r.selected.opacity === 0.5, "selected opacity");
    near(r.selected.radius, 5, 1e-9, "handle radius in screen pixels");
    check(r.after.join() === "dimension-line,dimension-text", `after ${r.after}`);
  });

  test("dragging a dimension's handle relabels it live and records its unrounded points as one step", async (page) => {
    await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      const group = e.dimensionLayer.getChildren()[0];
      e.layers.get(e.floor.id).select([group]);
      e.gotoPosition(5, 10);
      e.stage.draw();
    });
    const from = await page.evaluate(() => window.editorTest.toPage(5, 10));
    const to = await page.evaluate(() => window.editorTest.toPage(8, 14));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++)
      await page.mouse.move(from.x + ((to.x - from.x) * i) / 8, from.y + ((to.y - from.y) * i) / 8);
    const live = await page.evaluate(() => window.editorTest.editor().dimensionLayer.findOne(".dimension-text").text());
    await page.mouse.up();
    await settle(page);
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = T.editor();
      const d = e.floor.dimensions[0];
      const text = () => e.dimensionLayer.findOne(".dimension-text").text();
      const after = { points: [...d.points], label: text(), steps: T.history().items.length };
      await T.history().undo();
      const undone = {
        points: [...d.points],
        line: e.dimensionLayer.findOne(".dimension-line").points(),
        label: text(),
      };
      await T.history().redo();
      return { after, undone, redone: { points: [...d.points], label: text() }, op: T.history().items[0][0] };
    });
    check(live === "8.94m", `label while dragging ${live}`);
    near(r.after.points[2], 8, 0.05, "end x");
    near(r.after.points[3], 14, 0.05, "end y");
    check(r.after.label === "8.94m" && r.after.steps === 1, `after ${JSON.stringify(r.after)}`);
    check(r.op.type === "dimension" && r.op.data.prev.points.join() === "0,10,5,10", `op ${JSON.stringify(r.op)}`);
    check(r.op.data.curr.points.join() === r.after.points.join(), "the op holds the stored, unrounded points");
    check(
      r.undone.points.join() === "0,10,5,10" && r.undone.line.join() === "0,10,5,10" && r.undone.label === "5m",
      `undone ${JSON.stringify(r.undone)}`,
    );
    check(r.redone.points.join() === r.after.points.join(), "redone");
  });

  test("a dimension's handle dragged to an odd point stores it unrounded and the label follows", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      const group = e.dimensionLayer.getChildren()[0];
      e.layers.get(e.floor.id).select([group]);
      // Moved along with other selected elements, the group keeps its place.
      group.position({ x: 3, y: 1 });
      const stays = [group.x(), group.y()].join();
      group.end.position({ x: 2.123456, y: 3 });
      group.end.fire("dragmove");
      group.end.fire("dragend");
      return { stays, points: e.floor.dimensions[0].points, label: group.text.text() };
    });
    check(r.stays === "0,0", `group moved to ${r.stays}`);
    check(r.points.join() === "0,10,2.123456,3", `points ${r.points}`);
    check(r.label === "7.31m", `label ${r.label}`);
  });

  // Zoom changes made one after the other, the view then centred on the line.
  const DIMENSION_ZOOMS = [
    { what: "as opened", steps: 0 },
    { what: "zoomed out five steps", steps: -5 },
    { what: "zoomed in ten steps", steps: 10 },
    { what: "at 250 %", percent: 250 },
  ];

  test("a dimension takes clicks a few pixels around its line, label and handles, at every zoom", async (page) => {
    const ids = await page.evaluate(async () => {
      const T = window.editorTest;
      const doc = T.defaultProject();
      const [floor] = doc.floors;
      // Beside the dimension [0, 10, 5, 10]: a locator 3.9 m above its middle.
      const locator = T.locator({ x: 2.5, y: 6.1 });
      floor.locators.push(locator);
      const e = await T.open(doc);
      return { dimension: floor.dimensions[0].id, locator: locator.id, floor: e.floor.id };
    });
    const selected = () =>
      page.evaluate(() =>
        window.editorTest
          .editor()
          .transformer.nodes()
          .map((n) => n.id()),
      );
    // Page pixels of a floor point, moved by (dx, dy) screen pixels, once the
    // view is centred on it.
    const at = (x, y, dx = 0, dy = 0) =>
      page.evaluate(
        ([x, y, dx, dy]) => {
          const e = window.editorTest.editor();
          e.gotoPosition(x, y);
          e.stage.draw();
          const p = window.editorTest.toPage(x, y);
          return { x: p.x + dx, y: p.y + dy };
        },
        [x, y, dx, dy],
      );
    const clickAt = async (p) => {
      await page.mouse.click(p.x, p.y);
      return selected();
    };
    for (const { what, steps, percent } of DIMENSION_ZOOMS) {
      const sizes = await page.evaluate(
        ({ steps, percent }) => {
          const e = window.editorTest.editor();
          if (percent) e.zoomTo(percent);
          for (let i = 0; i < Math.abs(steps ?? 0); i++) e._zoom(Math.sign(steps));
          const group = e.dimensionLayer.getChildren()[0];
          const s = e.stage.scaleX();
          return { scale: s, hit: group.line.hitStrokeWidth() * s, font: group.text.fontSize() * s };
        },
        { steps, percent },
      );
      near(sizes.hit, 8, 1e-9, `${what}: the line's hit width in pixels`);
      near(sizes.font, 15, 1e-9, `${what}: the label's font size in pixels`);
      const cases = [
        ["3 m above the line", [2.5, 7], []],
        ["3 px below the line", [1, 10, 0, 3], [ids.dimension]],
        ["6 px below the line", [1, 10, 0, 6], []],
        ["on the locator 3.9 m away", [2.5, 6.1], [ids.locator]],
        ["3 m below the line", [2.5, 13], []],
      ];
      for (const [where, point, expected] of cases) {
        const now = await clickAt(await at(...point));
        check(now.join() === expected.join(), `${what} (${sizes.scale / 50}), a click ${where}: selected ${now}`);
      }
      // The label and, while selected, the handles: a few pixels each.
      const hits = await page.evaluate(() => {
        const e = window.editorTest.editor();
        const group = e.dimensionLayer.getChildren()[0];
        e.layers.get(e.floor.id).select([group]);
        e.gotoPosition(2.5, 10);
        e.stage.draw();
        const name = (p) => e.stage.getIntersection(p)?.name() ?? null;
        const label = group.text.getClientRect();
        const middle = { x: label.x + label.width / 2, y: label.y + label.height / 2 };
        const end = group.end.getAbsolutePosition();
        const result = {
          label: name(middle),
          aboveLabel: name({ x: middle.x, y: label.y - 20 }),
          handle: name(end),
          besideHandle: name({ x: end.x + 9, y: end.y - 9 }),
        };
        e.layers.get(e.floor.id).unselectAll();
        return result;
      });
      check(
        JSON.stringify(hits) ===
          JSON.stringify({ label: "dimension-text", aboveLabel: null, handle: "dimension-circle", besideHandle: null }),
        `${what}: ${JSON.stringify(hits)}`,
      );
    }
  });

  test("an undone dimension delete comes back with its name on its own floor", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const a = T.floor({ dimensions: [{ id: "d".repeat(24), name: "Hall", points: [0, 0, 3, 4], locked: false }] });
      const b = T.floor();
      const e = await T.open(T.project([a, b]));
      const d = a.dimensions[0];
      const group = e.dimensionLayer.getChildren()[0];
      e.layers.get(a.id).select([group]);
      T.plan.removeDimension(a, d);
      const selectedAfterRemove = e.layers.get(a.id).transformer.nodes().length;
      T.history().push([T.plan.rmDimensionOp(a.id, 0, d)]);
      await new Promise((r) => setTimeout(r, 300));
      await e.openFloor(b);
      await T.history().undo();
      return {
        selectedAfterRemove,
        back: a.dimensions.map((x) => [x.name, x.points.join()]),
        drawn: e.layers
          .get(a.id)
          .dimensionLayer.getChildren()
          .map((g) => g.text.text()),
      };
    });
    check(r.selectedAfterRemove === 0, "a removed node leaves the selection");
    check(JSON.stringify(r.back) === JSON.stringify([["Hall", "0,0,3,4"]]), `back ${JSON.stringify(r.back)}`);
    check(r.drawn.join() === "5m", `drawn ${r.drawn}`);
  });

  test("removing a selected element takes it out of the selection, the others stay selected", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      const layers = e.layers.get(e.floor.id);
      const [a, b] = e.locatorLayer.getChildren();
      const group = e.dimensionLayer.getChildren()[0];
      layers.select([a, b, group]);
      T.plan.removeLocator(e.floor, e.floor.locators[0]);
      const afterLocator = e.transformer.nodes().map((n) => n.id());
      T.plan.removeDimension(e.floor, e.floor.dimensions[0]);
      return {
        afterLocator,
        afterDimension: e.transformer.nodes().map((n) => n.id()),
        b: b.id(),
        group: group.id(),
        handles: group.selected,
      };
    });
    check(r.afterLocator.join() === [r.b, r.group].join(), `after the locator ${r.afterLocator}`);
    check(r.afterDimension.join() === r.b, `after the dimension ${r.afterDimension}`);
  });

  // ---- pictures ----------------------------------------------------------------------

  test("a picture is drawn from its bitmap, completed from it, and moved by a drag to a rounded place", async (page) => {
    await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor()]));
      const image = {
        id: "a".repeat(24),
        name: "Plan",
        dataUrl: T.plan.pngDataUrl(100, 50),
        locked: false,
        x: -2,
        y: -3,
        scaleX: 0.02,
        scaleY: 0.02,
      };
      await T.plan.insertImage(e.floor, image, 0);
      e.stage.draw();
    });
    const info = await page.evaluate(() => {
      const T = window.editorTest;
      const e = T.editor();
      const node = e.accessoryLayer.getChildren()[0];
      const image = e.floor.images[0];
      return {
        record: { width: image.width, height: image.height, rotation: image.rotation },
        node: {
          name: node.name(),
          editType: node.getAttr("editType"),
          draggable: node.draggable(),
          w: node.width() * node.scaleX(),
        },
      };
    });
    check(
      info.record.width === 100 && info.record.height === 50 && info.record.rotation === 0,
      `record ${JSON.stringify(info.record)}`,
    );
    check(
      info.node.name === "editable" && info.node.editType === "image" && info.node.draggable,
      `node ${JSON.stringify(info.node)}`,
    );
    near(info.node.w, 2, 1e-9, "shown width in metres");
    const from = await page.evaluate(() => window.editorTest.toPage(-1, -2.5));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let i = 1; i <= 6; i++) await page.mouse.move(from.x + 11.3 * i, from.y + 7.1 * i);
    await page.mouse.up();
    await settle(page);
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = T.editor();
      const image = e.floor.images[0];
      const node = e.accessoryLayer.getChildren()[0];
      const moved = {
        x: image.x,
        y: image.y,
        nodeX: node.x(),
        selected: e.transformer.nodes().includes(node),
        opacity: node.opacity(),
      };
      await T.history().undo();
      return { moved, undone: { x: image.x, y: image.y, nodeX: node.x() }, op: T.history().items[0][0] };
    });
    check(r.moved.x === Math.round(r.moved.x * 1000) / 1000 && r.moved.x !== -2, `moved ${JSON.stringify(r.moved)}`);
    near(r.moved.x, -2 + (6 * 11.3) / 50, 0.03, "dragged x");
    check(r.moved.nodeX === r.moved.x, "node and record agree");
    check(r.moved.selected && r.moved.opacity === 0.5, "a dragged picture is selected");
    check(
      r.op.type === "image" && r.op.data.prev.x === -2 && r.op.data.curr.x === r.moved.x,
      `op ${JSON.stringify(r.op)}`,
    );
    check(r.undone.x === -2 && r.undone.nodeX === -2 && r.undone.y === -3, `undone ${JSON.stringify(r.undone)}`);
  });

  test("a large picture zoomed out is drawn from a halved copy, in place, turned about its corner", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor({ width: 100, height: 100, origin: { x: 50, y: 50 } })]));
      T.toggleHeatmap();
      const image = {
        id: "9".repeat(24),
        name: "Scan",
        dataUrl: T.plan.pngDataUrl(2000, 1000, "#ff0000"),
        locked: false,
        x: 0,
        y: 0,
        scaleX: 0.02,
        scaleY: 0.02,
      };
      const node = await T.plan.insertImage(e.floor, image, 0);
      e.zoomTo(10);
      e.centerStage();
      // Canvas pixel of a floor point.
      const at = (x, y) => {
        const px = T.layerOnWhite(
          Math.round(e.stage.x() + x * e.stage.scaleX()),
          Math.round(e.stage.y() + y * e.stage.scaleY()),
          0,
        );
        return [...px.data.slice(0, 3)];
      };
      const flat = { inside: at(20, 10), outside: at(-5, -5), below: at(20, 25) };
      node.rotation(90);
      const turned = { inside: at(-10, 20), old: at(20, 10) };
      T.toggleHeatmap();
      return { flat, turned, copies: node.halved.filter(Boolean).length };
    });
    const red = (p) => p[0] > 200 && p[1] < 60 && p[2] < 60;
    check(red(r.flat.inside) && !red(r.flat.outside) && !red(r.flat.below), `flat ${JSON.stringify(r.flat)}`);
    check(red(r.turned.inside) && !red(r.turned.old), `turned ${JSON.stringify(r.turned)}`);
    check(r.copies >= 1, "drawn from a halved copy");
  });

  test("a transform stores the scale as drawn: 0.0004 m per pixel stays 0.0004 through undo and redo", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor()]));
      const image = {
        id: "b".repeat(24),
        name: "Scan",
        dataUrl: T.plan.pngDataUrl(80, 60),
        locked: false,
        x: 0,
        y: 0,
        scaleX: 0.02,
        scaleY: 0.02,
      };
      const node = await T.plan.insertImage(e.floor, image, 0);
      node.setAttrs({ scaleX: 0.0004, scaleY: 0.0246, rotation: 12.34567, x: 1.23456 });
      node.fire("transformend");
      const stored = { scaleX: image.scaleX, scaleY: image.scaleY, rotation: image.rotation, x: image.x };
      await new Promise((r) => setTimeout(r, 300));
      await T.history().undo();
      const undone = { scaleX: image.scaleX, nodeScale: node.scaleX() };
      await T.history().redo();
      return { stored, undone, redone: { scaleX: image.scaleX, nodeScale: node.scaleX(), nodeY: node.scaleY() } };
    });
    check(r.stored.scaleX === 0.0004 && r.stored.scaleY === 0.0246, `stored ${JSON.stringify(r.stored)}`);
    check(r.stored.rotation === 12.346 && r.stored.x === 1.235, "position and rotation to three decimals");
    check(r.undone.scaleX === 0.02 && r.undone.nodeScale === 0.02, `undone ${JSON.stringify(r.undone)}`);
    check(
      r.redone.scaleX === 0.0004 && r.redone.nodeScale === 0.0004 && r.redone.nodeY === 0.0246,
      `redone ${JSON.stringify(r.redone)}`,
    );
  });

  test("a picture that cannot be decoded is not kept, and an undo waiting for it still ends", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor()]));
      const broken = {
        id: "c".repeat(24),
        name: "Broken",
        dataUrl: "data:image/png;base64,AAAA",
        locked: false,
        x: 0,
        y: 0,
      };
      const node = await T.plan.insertImage(e.floor, broken, 0);
      const afterInsert = e.floor.images.length;
      // A deletion of a picture whose bitmap no longer decodes, undone.
      T.history().push([T.plan.rmImageOp(e.floor.id, 0, broken)]);
      await new Promise((r) => setTimeout(r, 300));
      const undone = await T.history().undo();
      return {
        node,
        afterInsert,
        undone,
        busy: T.history().busy,
        images: e.floor.images.length,
        again: await T.history().redo(),
      };
    });
    check(r.node === null && r.afterInsert === 0, `insert ${JSON.stringify(r)}`);
    check(r.undone === true && r.busy === false && r.images === 0, `undo ${JSON.stringify(r)}`);
    check(r.again === true, "undo and redo go on working");
  });

  test("pictures stack in list order and an undone delete of the lowest goes back under the others", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const make = (id, size) => ({
        id: id.repeat(24),
        name: id,
        dataUrl: T.plan.pngDataUrl(size, size),
        locked: false,
        x: 0,
        y: 0,
        width: size,
        height: size,
        scaleX: 0.02,
        scaleY: 0.02,
        rotation: 0,
      });
      // The largest bitmap first: it finishes loading last.
      const floor = T.floor({ images: [make("1", 1500), make("2", 4), make("3", 8)] });
      const e = await T.open(T.project([floor]));
      await T.editor().stage.draw();
      const waitDrawn = async () => {
        for (let i = 0; i < 200 && e.accessoryLayer.getChildren().length < floor.images.length; i++)
          await new Promise((r) => setTimeout(r, 20));
      };
      await waitDrawn();
      const order = () =>
        e.accessoryLayer
          .getChildren()
          .map((n) => n.name() === "editable" && n.id()[0])
          .join("");
      const loaded = order();
      const lowest = floor.images[0];
      T.plan.removeImage(floor, lowest);
      T.history().push([T.plan.rmImageOp(floor.id, 0, lowest)]);
      await new Promise((r) => setTimeout(r, 300));
      await T.history().undo();
      return { loaded, restored: order(), list: floor.images.map((i) => i.name).join("") };
    });
    check(r.loaded === "123", `stacking ${r.loaded}`);
    check(r.restored === "123" && r.list === "123", `restored ${JSON.stringify(r)}`);
  });

  test("a floor's pictures are admitted in list order by their true sizes: one past the floor's limit is never given to the web view", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const watch = T.plan.watchImageSources();
      const record = (id, dataUrl, size = {}) => ({
        id: id.repeat(24),
        name: id,
        dataUrl,
        locked: false,
        x: 0,
        y: 0,
        ...size,
      });
      const eight = T.plan.pngHeaderDataUrl(8000, 8000);
      const small = T.plan.pngDataUrl(4, 4, "#ff0000");
      const images = [
        // Two 8000 x 8000 bitmaps, one without a size record, one whose record says 10 x 10: the floor's limit.
        record("a", eight),
        record("b", eight, { width: 10, height: 10, scaleX: 1, scaleY: 1, rotation: 0 }),
        // Four pixels more, then a 16384 x 16384 bitmap whose record says 64 x 48.
        record("c", small),
        record("d", T.plan.pngHeaderDataUrl(16384, 16384), {
          width: 64,
          height: 48,
          scaleX: 1,
          scaleY: 1,
          rotation: 0,
        }),
      ];
      const floor = T.floor({ images });
      const e = await T.open(T.project([floor]));
      // The first two are tried in turn (their data is no whole picture); wait for both to end.
      for (let i = 0; i < 400 && watch.sources.length < 2; i++) await new Promise((r) => setTimeout(r, 10));
      await new Promise((r) => setTimeout(r, 200));
      const given = (url) => watch.sources.some((s) => s.startsWith(url.slice(0, 64)) && s.endsWith(`…${url.length}`));
      const first = {
        a: given(eight),
        c: given(small),
        d: watch.sources.length,
        drawnC: !!e.accessoryLayer.findOne("#" + "c".repeat(24)),
      };
      // With one of the large ones taken off the floor, the small one has room.
      T.plan.removeImage(floor, images[0]);
      const node = await T.plan.insertImage(floor, record("e", small), 0);
      watch.stop();
      return { first, later: { given: given(small), drawn: !!node, list: floor.images.map((i) => i.name).join("") } };
    });
    check(r.first.a && !r.first.c && r.first.d === 2 && !r.first.drawnC, `admitted ${JSON.stringify(r.first)}`);
    check(r.later.given && r.later.drawn && r.later.list.startsWith("e"), `later ${JSON.stringify(r.later)}`);
  });

  test("a picture's thumbnail is made from the drawing's copy at the panel's size, none for a picture not drawn", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor({ width: 100, height: 100, origin: { x: 50, y: 50 } })]));
      const image = {
        id: "t".repeat(24),
        name: "Scan",
        dataUrl: T.plan.pngDataUrl(2000, 1000, "#ff0000"),
        locked: false,
        x: 0,
        y: 0,
        scaleX: 0.02,
        scaleY: 0.02,
      };
      const pending = T.plan.pictureThumbnail(image);
      const inserting = T.plan.insertImage(e.floor, image, 0);
      const whileDrawn = T.plan.pictureThumbnail(image);
      const node = await inserting;
      e.zoomTo(10);
      e.centerStage();
      e.stage.draw();
      const made = node.halved.map((copy) => (copy ? `${copy.width}x${copy.height}` : null));
      const url = await whileDrawn;
      const again = T.plan.pictureThumbnail(image);
      const shown = await new Promise((resolve) => {
        const img = new window.Image();
        img.onload = () => {
          const c = document.createElement("canvas");
          c.width = img.naturalWidth;
          c.height = img.naturalHeight;
          const ctx = c.getContext("2d");
          ctx.drawImage(img, 0, 0);
          resolve({
            size: [img.naturalWidth, img.naturalHeight],
            middle: [...ctx.getImageData(c.width / 2, c.height / 2, 1, 1).data],
          });
        };
        img.onerror = () => resolve(null);
        img.src = url;
      });
      const broken = {
        id: "u".repeat(24),
        name: "Broken",
        dataUrl: "data:image/png;base64,AAAA",
        locked: false,
        x: 0,
        y: 0,
      };
      await T.plan.insertImage(e.floor, broken, 0);
      return {
        pending,
        promised: whileDrawn instanceof Promise,
        same: again === url,
        made,
        shown,
        dpr: window.devicePixelRatio,
        broken: T.plan.pictureThumbnail(broken),
      };
    });
    // 2000 x 1000 covers 264 x 126 at 264 x 132 (device pixels at a ratio of 1).
    check(r.dpr === 1, `device pixel ratio ${r.dpr}`);
    check(r.pending === null && r.promised && r.same, `requests ${JSON.stringify(r)}`);
    check(JSON.stringify(r.shown?.size) === "[264,132]", `thumbnail ${JSON.stringify(r.shown)}`);
    check(r.shown.middle[0] > 200 && r.shown.middle[1] < 60 && r.shown.middle[3] === 255, `colour ${r.shown.middle}`);
    check(r.made.filter(Boolean).length >= 1, `copies ${JSON.stringify(r.made)}`);
    check(r.broken === null, "no thumbnail for a picture not drawn");
  });

  // ---- context menus and add actions -----------------------------------------------

  test("the drawing's menu lists its entries in order; a model adds a locator selected alone, one step", async (page) => {
    await page.evaluate(async () => {
      const T = window.editorTest;
      const floor = T.floor({ default_locator_height: 2.5, default_locator_angles: { yaw: 90, pitch: 0, roll: 0 } });
      const e = await T.open(T.project([floor]));
      e.stage.draw();
    });
    const at = await page.evaluate(() => window.editorTest.toPage(1.5, -2));
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.waitForSelector("qz-context-menu");
    const menu = await page.evaluate(() => {
      const m = document.querySelector("qz-context-menu");
      return {
        z: m.style.zIndex,
        entries: [...m.children].map((c) => c.id || c.className),
        models: [...m.querySelectorAll(".has-submenu button")].map((b) => `${b.id}:${b.dataset.id}`),
        chevron: !!m.querySelector(".has-submenu > svg[data-icon=chevron-right]"),
      };
    });
    check(menu.z === "10000", "stacking order");
    check(
      menu.entries.join() ===
        "qz-dropdown-menu-item has-submenu,add-picture,add-dimension,add-floor,qz-dropdown-menu-divider,set-origin-to-current-position",
      `entries ${menu.entries}`,
    );
    check(
      menu.models.join() ===
        "add-locator:LX430-TOP-M2,add-locator:LX210-M2,add-locator:LX320-M2,add-locator:LX320-V,add-locator:LX320-K",
      `models ${menu.models}`,
    );
    check(menu.chevron, "chevron beside the submenu entry");
    // Clicking the submenu entry itself only closes the menu.
    await page.evaluate(() => document.querySelector("qz-context-menu .has-submenu").click());
    check((await page.$("qz-context-menu")) === null, "the menu closed");
    check(await page.evaluate(() => window.editorTest.editor().floor.locators.length === 0), "nothing added");

    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.waitForSelector("qz-context-menu");
    // The submenu shows on hover through the page's style sheet, which this
    // page does not load: the button is clicked directly.
    await page.evaluate(() => document.querySelector('qz-context-menu button[data-id="LX320-K"]').click());
    await settle(page);
    const r = await page.evaluate(() => {
      const T = window.editorTest;
      const e = T.editor();
      const l = e.floor.locators[0];
      return {
        locator: { name: l.name, model: l.model, z: l.position.z, yaw: l.angles.yaw, x: l.position.x, y: l.position.y },
        selected: e.transformer.nodes().map((n) => n.id()),
        id: l.id,
        steps: T.history().items.map((s) => s.map((o) => o.type)),
        menuGone: !document.querySelector("qz-context-menu"),
      };
    });
    check(
      r.locator.name === "LX320-K" && r.locator.model === "LX320-K" && r.locator.z === 2.5 && r.locator.yaw === 90,
      `locator ${JSON.stringify(r.locator)}`,
    );
    near(r.locator.x, 1.5, 0.05, "x at the clicked point");
    near(r.locator.y, -2, 0.05, "y at the clicked point");
    check(r.selected.join() === r.id, `selected ${r.selected}`);
    check(
      JSON.stringify(r.steps) === JSON.stringify([["add-locator"]]) && r.menuGone,
      `steps ${JSON.stringify(r.steps)}`,
    );
  });

  test("Add Dimension at (2, 3) makes [2, 3, 7, 3] labelled 5m, selected alone; undo and redo", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      const layers = e.layers.get(e.floor.id);
      layers.select([e.locatorLayer.getChildren()[0]]);
      e.contextMenuPosition = { x: 2, y: 3 };
      const d = T.plan.addDimension(e);
      const group = e.dimensionLayer.getChildren().find((g) => g.id() === d.id);
      const made = {
        points: d.points.join(),
        label: group.text.text(),
        selected: e.transformer.nodes().map((n) => n.id()),
        handles: group.find(".dimension-circle").length,
      };
      await new Promise((r) => setTimeout(r, 300));
      await T.history().undo();
      const undone = {
        count: e.floor.dimensions.length,
        nodes: e.dimensionLayer.getChildren().length,
        selected: e.transformer.nodes().length,
      };
      await T.history().redo();
      return { id: d.id, made, undone, redone: e.floor.dimensions.map((x) => x.points.join()) };
    });
    check(r.made.points === "2,3,7,3" && r.made.label === "5m", `made ${JSON.stringify(r.made)}`);
    check(r.made.selected.join() === r.id && r.made.handles === 2, "the new dimension is selected alone");
    check(
      r.undone.count === 1 && r.undone.nodes === 1 && r.undone.selected === 0,
      `undone ${JSON.stringify(r.undone)}`,
    );
    check(r.redone.join("|") === "0,10,5,10|2,3,7,3", `redone ${r.redone}`);
  });

  test("Add Picture reads the chosen file, types it by extension, adds it selected; an undecodable file adds nothing and says so", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([T.floor()]));
      e.contextMenuPosition = { x: -4, y: 1 };
      const seen = T.plan.fakeFiles(["/pics/plan.PNG", "/pics/scan.tiff", null], {
        "/pics/plan.PNG": T.plan.pngDataUrl(120, 40),
        "/pics/scan.tiff": new Uint8Array([0x49, 0x49, 0x2a, 0, 1, 2, 3]),
      });
      const added = await T.plan.addPicture(e);
      const refused = await T.plan.addPicture(e);
      const message = document.querySelector("qz-modal .content qz-i18n")?.getAttribute("key");
      document.querySelector("qz-modal #OK")?.click();
      const cancelled = await T.plan.addPicture(e);
      await new Promise((r) => setTimeout(r, 300));
      const image = e.floor.images[0];
      return {
        dialog: seen.dialogs[0],
        added: !!added,
        refused: refused === undefined,
        cancelled: cancelled === undefined,
        message,
        images: e.floor.images.length,
        record: {
          type: image.dataUrl.slice(0, 15),
          x: image.x,
          y: image.y,
          w: image.width,
          h: image.height,
          s: image.scaleX,
          r: image.rotation,
          name: image.name,
        },
        selected:
          e.transformer
            .nodes()
            .map((n) => n.id())
            .join() === image.id,
        steps: T.history().items.map((s) => s.map((o) => `${o.type}:${o.data.width}x${o.data.height}`)),
      };
    });
    check(
      r.dialog.filters[0].extensions.join() === "jpg,jpeg,png,gif,bmp,webp,svg,ico,tiff,tif,heic,heif,avif",
      `dialog ${JSON.stringify(r.dialog)}`,
    );
    check(r.added && r.refused && r.cancelled && r.images === 1, `adds ${JSON.stringify(r)}`);
    check(r.message === "picture-cannot-be-shown", `message ${r.message}`);
    check(
      r.record.type === "data:image/png;" && r.record.x === -4 && r.record.y === 1,
      `record ${JSON.stringify(r.record)}`,
    );
    check(
      r.record.w === 120 &&
        r.record.h === 40 &&
        r.record.s === 0.02 &&
        r.record.r === 0 &&
        r.record.name === "Untitled Picture",
      `record ${JSON.stringify(r.record)}`,
    );
    check(r.selected, "the new picture is selected alone");
    check(JSON.stringify(r.steps) === JSON.stringify([["add-image:120x40"]]), `steps ${JSON.stringify(r.steps)}`);
  });

  test("the add-floor form checks its fields live and on OK; a new floor opens with its origin centred, one step", async (page) => {
    await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open();
      T.plan.showAddFloorDialog(e);
    });
    await page.waitForSelector("qz-modal input#width");
    await page.fill("input#width", "12.5");
    const live = await page.evaluate(() =>
      ["name", "width", "height"].map(
        (id) => document.querySelector(`#${id}-error qz-i18n`)?.getAttribute("key") ?? "",
      ),
    );
    await page.fill("input#height", "5000");
    await page.fill("input#name", "   ");
    await page.click("qz-modal button#OK");
    const refused = await page.evaluate(() => ({
      open: !!document.querySelector("qz-modal input#name"),
      errors: ["name", "width", "height"].map(
        (id) => document.querySelector(`#${id}-error qz-i18n`)?.getAttribute("key") ?? "",
      ),
      floors: window.editorTest.editor().twData.floors.length,
    }));
    await page.fill("input#name", " Hall ");
    await page.fill("input#width", " 030 ");
    await page.fill("input#height", "20");
    await page.click("qz-modal button#OK");
    // The step is pushed once the floor is open, after the switch pause;
    // under load that ends later than the history's grouping time.
    await page.waitForFunction(() => {
      const e = window.editorTest.editor();
      return e.floor === e.twData.floors[1];
    });
    await settle(page);
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = T.editor();
      const f = e.twData.floors[1];
      const made = {
        open: e.floor === f,
        floor: { name: f?.name, width: f?.width, height: f?.height, origin: f?.origin, h: f?.default_locator_height },
        zoom: e.stage.scaleX(),
        steps: T.history().items.map((s) => s.map((o) => `${o.type}:${o.data.index}`)),
        formGone: !document.querySelector("qz-modal input#name"),
        floorsChanged: T.eventNames().includes("SIDEBAR_MENU_FLOORS_CHANGE"),
      };
      await T.history().undo();
      return { made, afterUndo: e.twData.floors.length, openAfterUndo: e.floor === e.twData.floors[0] };
    });
    check(live[0] === "" && live[1] === "Width must be a positive integer" && live[2] === "", `live ${live}`);
    check(refused.open && refused.floors === 1, "invalid input keeps the form open");
    check(
      refused.errors.join() === "Name is required,Width must be a positive integer,floor-height-too-large",
      `errors ${refused.errors}`,
    );
    check(r.made.open && r.made.formGone && r.made.floorsChanged, `made ${JSON.stringify(r.made)}`);
    check(
      JSON.stringify(r.made.floor) ===
        JSON.stringify({ name: "Hall", width: 30, height: 20, origin: { x: 15, y: 10 }, h: 3 }),
      `floor ${JSON.stringify(r.made.floor)}`,
    );
    check(
      r.made.zoom === 50 && JSON.stringify(r.made.steps) === JSON.stringify([["add-floor:1"]]),
      `steps ${JSON.stringify(r.made)}`,
    );
    check(r.afterUndo === 1 && r.openAfterUndo, "undo removes the floor and shows the first");
  });

  test("without an open floor the drawing area offers only Add Floor", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const e = await T.open(T.project([]));
      const box = e.container.getBoundingClientRect();
      e.container.dispatchEvent(
        new MouseEvent("contextmenu", {
          bubbles: true,
          cancelable: true,
          clientX: box.left + 50,
          clientY: box.top + 50,
        }),
      );
      const m = document.querySelector("qz-context-menu");
      return { entries: m ? [...m.children].map((c) => c.id) : [] };
    });
    check(r.entries.join() === "add-floor", `entries ${r.entries}`);
  });

  // ---- constraint polygon editor -----------------------------------------------------

  test("constraint editor: hover shows a preview on the edge, a click inserts there; drag moves; right-click removes; each one step", async (page) => {
    await page.evaluate(async () => {
      const T = window.editorTest;
      const square = [
        { x: -3, y: -3 },
        { x: -3, y: 3 },
        { x: 3, y: 3 },
        { x: 3, y: -3 },
      ];
      const l = T.locator({ id: "e".repeat(24), x: 2, y: 1, z: 3, constraint: square });
      const e = await T.open(T.project([T.floor({ locators: [l] })]));
      e.stage.draw();
    });
    const heatAt = (x, y) =>
      page.evaluate(
        ([x, y]) => {
          const T = window.editorTest;
          const px = T.heatPixels();
          const w = T.heatmap().width;
          const i = (Math.floor((y + 10) * 3) * w + Math.floor((x + 10) * 3)) * 4;
          return px[i + 3];
        },
        [x, y],
      );
    check((await heatAt(2 + 2.5, 1)) > 0 && (await heatAt(2 + 3.5, 1)) === 0, "heat map clipped by the square");
    // Near edge 1 (y = +3 relative), at x = +1 relative: 2 px off the edge.
    const near1 = await page.evaluate(() => window.editorTest.toPage(2 + 1, 1 + 3 - 2 / 50));
    await page.mouse.move(near1.x - 10, near1.y - 10);
    await page.mouse.move(near1.x, near1.y);
    const preview = await page.evaluate(() => {
      const g = window.editorTest.editor().constraintLayer.getChildren()[0];
      const p = g.findOne(".constraint-circle-preview");
      return p ? { x: p.x(), y: p.y(), last: g.getChildren().at(-1) === p } : null;
    });
    check(
      preview && Math.abs(preview.y - 3) < 1e-9 && Math.abs(preview.x - 1) < 0.05 && preview.last,
      `preview ${JSON.stringify(preview)}`,
    );
    await page.mouse.click(near1.x, near1.y);
    await settle(page);
    const inserted = await page.evaluate(() => {
      const T = window.editorTest;
      const l = T.editor().floor.locators[0];
      return { polygon: l.constraint.map((p) => [p.x, p.y]), op: T.history().items.at(-1)[0] };
    });
    check(
      inserted.polygon.length === 5 && inserted.polygon[2][1] === 3,
      `inserted ${JSON.stringify(inserted.polygon)}`,
    );
    check(
      inserted.op.type === "add-constraint-point" && inserted.op.data.index === 2 && inserted.op.data.y === 3,
      `op ${JSON.stringify(inserted.op)}`,
    );

    // Drag vertex 0 from (-3, -3) to about (-5, -4); a heat-map render in the
    // middle of the drag leaves the dragged editor alone.
    const v0 = await page.evaluate(() => window.editorTest.toPage(2 - 3, 1 - 3));
    await page.mouse.move(v0.x, v0.y);
    await page.mouse.down();
    await page.mouse.move(v0.x - 50, v0.y - 25, { steps: 5 });
    const during = await page.evaluate(() => {
      const T = window.editorTest;
      const before = T.editor().constraintLayer.getChildren()[0];
      T.render();
      return {
        same: T.editor().constraintLayer.getChildren()[0] === before,
        groups: T.editor().constraintLayer.getChildren().length,
      };
    });
    await page.mouse.move(v0.x - 100, v0.y - 50, { steps: 5 });
    await page.mouse.up();
    await settle(page);
    const dragged = await page.evaluate(() => {
      const T = window.editorTest;
      const l = T.editor().floor.locators[0];
      const g = T.editor().constraintLayer.getChildren()[0];
      return { v0: l.constraint[0], op: T.history().items.at(-1)[0], outline: g.polygon.points().slice(0, 2) };
    });
    check(during.same && during.groups === 1, `render during the drag ${JSON.stringify(during)}`);
    near(dragged.v0.x, -5, 0.05, "dragged vertex x");
    near(dragged.v0.y, -4, 0.05, "dragged vertex y");
    check(
      dragged.op.type === "constraint-point" && dragged.op.data.prev.x === -3 && dragged.op.data.curr.index === 0,
      `op ${JSON.stringify(dragged.op)}`,
    );

    // Right-click vertex 2 (the inserted one) removes it, without the menu.
    const v2 = await page.evaluate(() => {
      const l = window.editorTest.editor().floor.locators[0];
      return window.editorTest.toPage(2 + l.constraint[2].x, 1 + l.constraint[2].y);
    });
    await page.mouse.click(v2.x, v2.y, { button: "right" });
    await settle(page);
    const removed = await page.evaluate(() => {
      const T = window.editorTest;
      const l = T.editor().floor.locators[0];
      return {
        count: l.constraint.length,
        op: T.history().items.at(-1)[0],
        menu: !!document.querySelector("qz-context-menu"),
      };
    });
    check(
      removed.count === 4 && removed.op.type === "rm-constraint-point" && removed.op.data.index === 2 && !removed.menu,
      `removed ${JSON.stringify(removed)}`,
    );

    // Undo all three, then redo all three.
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const l = T.editor().floor.locators[0];
      const snap = () => JSON.stringify(l.constraint);
      const drawn = () => JSON.stringify(T.editor().constraintLayer.getChildren()[0].polygon.points());
      const end = snap();
      for (let i = 0; i < 3; i++) await T.history().undo();
      const start = {
        doc: snap(),
        drawn: drawn(),
        handles: T.editor().constraintLayer.getChildren()[0].circles.length,
      };
      for (let i = 0; i < 3; i++) await T.history().redo();
      return { start, end, redone: snap() };
    });
    check(
      r.start.doc ===
        JSON.stringify([
          { x: -3, y: -3 },
          { x: -3, y: 3 },
          { x: 3, y: 3 },
          { x: 3, y: -3 },
        ]),
      `undone ${r.start.doc}`,
    );
    check(r.start.drawn === "[-3,-3,-3,3,3,3,3,-3]" && r.start.handles === 4, `drawn ${JSON.stringify(r.start)}`);
    check(r.redone === r.end, "redo gives the edited polygon back");
  });

  test("a triangle keeps its three vertices; the closing edge appends; a click without a preview inserts nothing", async (page) => {
    const r = await page.evaluate(async () => {
      const T = window.editorTest;
      const triangle = [
        { x: 0, y: -2 },
        { x: 2, y: 2 },
        { x: -2, y: 2 },
      ];
      const l = T.locator({ id: "f".repeat(24), x: 0, y: 0, constraint: triangle });
      const e = await T.open(T.project([T.floor({ locators: [l] })]));
      const g = e.constraintLayer.getChildren()[0];
      e.stage.draw();
      // The outline takes the pointer anywhere inside it, not only on its line.
      const inside = e.stage
        .getIntersection({ x: e.stage.x() + 0.8 * e.stage.scaleX(), y: e.stage.y() + 1.2 * e.stage.scaleY() })
        ?.name();
      g.circles[1].fire("contextmenu", { evt: new MouseEvent("contextmenu") });
      const kept = l.constraint.length;
      const stepsAfterRefusal = T.history().buffer?.length ?? 0;
      g.polygon.fire("mousedown", { evt: new MouseEvent("mousedown", { button: 0 }) });
      g.polygon.fire("mouseup", { evt: new MouseEvent("mouseup", { button: 0 }) });
      const afterBareClick = l.constraint.length;
      g.addCirlePreview(-1, 0, 2);
      T.plan.commitPendingConstraintPoint();
      return {
        inside,
        kept,
        stepsAfterRefusal,
        afterBareClick,
        polygon: l.constraint,
        handles: g.circles.length,
        outline: g.polygon.points().length,
      };
    });
    check(r.inside === "constraint-line", `inside the outline: ${r.inside}`);
    check(r.kept === 3 && r.stepsAfterRefusal === 0, `refused ${JSON.stringify(r)}`);
    check(r.afterBareClick === 3, "a click inside without a preview inserts nothing");
    check(
      JSON.stringify(r.polygon.at(-1)) === JSON.stringify({ x: -1, y: 0 }) && r.polygon.length === 4,
      `appended ${JSON.stringify(r.polygon)}`,
    );
    check(r.handles === 4 && r.outline === 8, "handles and outline follow");
  });
}
