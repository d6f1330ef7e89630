// The title bar, its menus and the sidebar's labels in the real window: a
// deployment password never reaches the console, typed text in a property
// field is asked about before New Project drops it, the property editors show
// their first field and only whole labels in four languages (with and without
// the slide-out panel), the language submenu shows that it scrolls, the
// picture dialog's texts follow the language, a language switch leaves no
// pixels of the last language's labels, and on a first start the floor
// editor stays at its first field when its row comes to overflow.
// Screenshots go to test-results/e2e.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";
import { decodePng, encodePng } from "./png.mjs";

const shots = process.env.TARNWICK_SHOTS ?? resolve(import.meta.dirname, "../../test-results/e2e");
const KEY = { control: "\uE009" };

// A small opaque grey PNG of `width` x `height` pixels.
const pngFile = (width, height) => encodePng(width, height, () => [0x80, 0x80, 0x80]);

// The page's editor, reached through the canvas library's list of stages:
// the `project` of the default project's dimension.
const FIND_EDITOR = `
  const editor = window.Konva.stages.map((s) => s.findOne(".dimension-line")).find(Boolean)?.getParent().project;
  if (!editor) throw new Error("no editor");
`;

describe("the title bar and the sidebar's labels in the real window", { timeout: 900_000 }, () => {
  let display;
  let home;
  let work;
  let answers;
  let dialogLog;
  let app;

  const page = (body, ...args) => app.run(body, ...args);
  const inEditor = (body, ...args) => page(`async (...args) => { ${FIND_EDITOR} ${body} }`, ...args);
  const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));
  const launch = () =>
    startApp({
      display: display.display,
      home,
      env: { TARNWICK_TEST_DIALOGS: answers, TARNWICK_TEST_DIALOG_LOG: dialogLog },
    });
  const ready = () => app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");

  // Two frames drawn and no transition running: what the page shows is drawn.
  const drawn = () =>
    app.waitFor(
      () =>
        page(`async () => {
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          return document.getAnimations().length === 0;
        }`),
      "the page to settle",
    );

  const pointer = async (actions) => {
    await app.request("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
    });
    await app.request("DELETE", "/actions");
  };
  const keys = async (actions) => {
    await app.request("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await app.request("DELETE", "/actions");
  };
  const typed = (text) =>
    [...text].flatMap((value) => [
      { type: "keyDown", value },
      { type: "keyUp", value },
    ]);
  const at = (p) => ({ type: "pointerMove", duration: 0, origin: "viewport", x: p.x, y: p.y });
  const click = (p, button = 0) => pointer([at(p), { type: "pointerDown", button }, { type: "pointerUp", button }]);
  const centreOf = (css) =>
    page(
      `async (css) => {
        const r = document.querySelector(css)?.getBoundingClientRect();
        return r && r.width > 0 ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
      }`,
      css,
    );
  const clickId = (id) => page(`async (id) => { document.getElementById(id).click(); return true; }`, id);
  const element = async (css) => {
    const found = await app.request("POST", "/element", { using: "css selector", value: css });
    return Object.values(found)[0];
  };

  // Chooses a language through its menu entry, as a click does.
  const switchTo = async (lang) => {
    await page(
      `async (lang) => {
        const entry = document.querySelector('#titlebar-language[data-id="' + lang + '"]');
        if (!entry) throw new Error("no language entry " + lang);
        entry.click();
        return true;
      }`,
      lang,
    );
    await drawn();
  };

  const screenshot = async (name) => {
    const bytes = Buffer.from(await app.request("GET", "/screenshot"), "base64");
    if (name) writeFileSync(join(shots, `titlebar-${name}.png`), bytes);
    return decodePng(bytes);
  };

  // An empty spot of the drawing (no element under it) in page pixels.
  const emptySpot = () =>
    inEditor(`const box = editor.container.getBoundingClientRect(); const s = editor.stage;
      for (let y = box.top + 20; y < box.bottom - 20; y += 17) {
        for (let x = box.right - 60; x > box.left + 300; x -= 23) {
          if (!s.getIntersection({ x: x - box.left, y: y - box.top })) return { x: Math.round(x), y: Math.round(y) };
        }
      }
      throw new Error("no empty spot on the drawing");`);

  // Each case starts on the drawing: no dialog, view, menu or panel in
  // front, no field focused.
  const toDrawing = async () => {
    await page(`async () => {
      for (const id of ["Cancel", "OK"]) document.querySelector("qz-modal #" + id)?.click();
      const front = [...document.querySelectorAll(".deploy, .device-management-table")].some((v) => !v.classList.contains("z-0"));
      if (front) document.getElementById("sidebar-item-floors").click();
      if (!document.querySelector(".sidebar-menu").classList.contains("folded")) document.getElementById("sidebar-menu-folder").click();
      for (const open of document.querySelectorAll(".qz-dropdown")) if (open.querySelector(":scope > .qz-dropdown-menu.open")) open.firstElementChild.click();
      document.activeElement?.blur?.();
      return true;
    }`);
    await drawn();
  };

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-titlebar-"));
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-titlebar-files-"));
    answers = join(work, "dialog-answers.json");
    dialogLog = join(work, "dialog-log.jsonl");
    writeFileSync(join(work, "plan.png"), pngFile(40, 20));
    queueDialogs();
    mkdirSync(shots, { recursive: true });
    app = await launch();
    await ready();
    // Every console line the page writes, kept where the test can read it.
    await page(`async () => {
      window.__consoleLines = [];
      const log = console.log.bind(console);
      console.log = (...args) => { window.__consoleLines.push(args.map(String)); log(...args); };
      return true;
    }`);
    await switchTo("en-US");
  });

  beforeEach(() => toDrawing());

  after(async () => {
    await app?.close();
    display?.stop();
    for (const dir of [home, work]) if (dir) await removeDir(dir);
  });

  it("writes no key of a password typed into the deployment panel to the console", async () => {
    await clickId("sidebar-item-deploy");
    await app.waitFor(() => centreOf("#password"), "the deployment panel");
    const consoleLines = () => page(`async () => window.__consoleLines.splice(0)`);
    await consoleLines();
    const secret = "Kq7#zX";
    const field = await element("#password");
    await app.request("POST", `/element/${field}/click`, {});
    await app.request("POST", `/element/${field}/value`, { text: secret });
    assert.equal(await page(`async () => document.getElementById("password").value`), secret);
    const url = await element("#zrvUrl");
    await app.request("POST", `/element/${url}/click`, {});
    await app.request("POST", `/element/${url}/value`, { text: "ab" });
    const lines = await consoleLines();
    // The text field's keys are written, the password's are not, not even
    // as bare "keydown" lines that would count them.
    assert.deepEqual(
      lines.filter(([first]) => first === "keydown"),
      [
        ["keydown", "a"],
        ["keydown", "b"],
      ],
    );
    const written = lines.flat().join("\n");
    for (const character of secret) assert.ok(!written.includes(character), `"${character}" reached the console`);
  });

  it("asks before New Project drops text typed into a property field, and keeps the text", async () => {
    await app.waitFor(() => page(`async () => !!document.getElementById("name")`), "the floor editor");
    // Its label selects the whole name, ready to be typed over.
    await page(`async () => { document.getElementById("name").previousElementSibling.click(); return true; }`);
    await app.waitFor(() => page(`async () => document.activeElement?.id === "name"`), "the name field's focus");
    await keys(typed("Atrium"));
    assert.equal(await page(`async () => document.getElementById("name").textContent`), "Atrium");
    assert.notEqual(await inEditor("return editor.floor.name;"), "Atrium");
    await keys([
      { type: "keyDown", value: KEY.control },
      { type: "keyDown", value: "n" },
      { type: "keyUp", value: "n" },
      { type: "keyUp", value: KEY.control },
    ]);
    await app.waitFor(() => centreOf("qz-modal #Discard"), "the unsaved-changes prompt");
    assert.equal(await inEditor("return editor.floor.name;"), "Atrium");
    await page(`async () => { document.querySelector("qz-modal #Cancel").click(); return true; }`);
    await app.waitFor(async () => !(await centreOf("qz-modal #Cancel")), "the prompt to close");
    assert.equal(await inEditor("return editor.floor.name;"), "Atrium");
    await app.waitFor(
      () => page(`async () => document.getElementById("titlebar-controls-close").classList.contains("dirty")`),
      "the unsaved mark",
    );
    await click(await emptySpot());
    await drawn();
  });

  // The edit area's fields and what of them is shown, measured at rest.
  const editArea = () =>
    page(`async () => {
      const area = document.querySelector(".titlebar-edit-area");
      const box = area.getBoundingClientRect();
      const left = box.left + area.clientLeft;
      const right = left + area.clientWidth;
      return {
        left, right, scrollLeft: area.scrollLeft,
        fields: [...area.querySelectorAll(":scope > .titlebar-edit-item")].map((item) => {
          // The model field has no label: its menu button stands for it.
          const label = item.querySelector(".editable-label") ?? item.querySelector("button");
          const r = label.getBoundingClientRect();
          const itemBox = item.getBoundingClientRect();
          return {
            label: label.textContent, left: r.left, right: r.right, lines: label.getClientRects().length,
            start: itemBox.left, shown: getComputedStyle(item).visibility === "visible",
          };
        }),
      };
    }`);

  // Measures the edit area once it has come to rest.
  const atRest = () => {
    let last = "";
    return app.waitFor(async () => {
      await drawn();
      const now = await editArea();
      const same = JSON.stringify(now) === last;
      last = JSON.stringify(now);
      return same ? now : false;
    }, "the edit area to come to rest");
  };

  // Scrolls the edit area (0 = its start) and measures it once it has come
  // to rest.
  const scrolledTo = async (offset) => {
    await page(
      `async (offset) => { document.querySelector(".titlebar-edit-area").scrollLeft = offset; return true; }`,
      offset,
    );
    return atRest();
  };

  // The editor's first field starts in view; at every place scrolling can
  // rest, the fields shown are whole and the first of them starts at the
  // left edge; every field is shown whole at one of those places.
  async function checkEditor(what) {
    const start = await scrolledTo(0);
    const fields = start.fields;
    assert.ok(fields.length >= 5, `${what}: ${fields.length} fields`);
    assert.ok(fields[0].left >= start.left - 0.5, `${what}: "${fields[0].label}" starts left of the area`);
    assert.ok(fields[0].shown, `${what}: the first field is hidden`);
    const seen = new Set();
    for (const offset of [0, ...fields.map((f) => f.start - fields[0].start), 1e6]) {
      const rest = await scrolledTo(offset);
      const shown = rest.fields.filter((f) => f.shown);
      assert.ok(shown.length > 0, `${what}: nothing shown at ${rest.scrollLeft}`);
      assert.ok(
        Math.abs(shown[0].start - rest.left) <= 1,
        `${what}: at ${rest.scrollLeft} the area starts inside "${rest.fields.find((f) => f.start < rest.left && f.start + 1 > 0)?.label}"`,
      );
      for (const field of shown) {
        assert.equal(field.lines, 1, `${what}: "${field.label}" is broken over lines`);
        assert.ok(
          field.left >= rest.left - 0.5 && field.right <= rest.right + 0.5,
          `${what}: "${field.label}" (${field.left}-${field.right}) is cut by the area (${rest.left}-${rest.right})`,
        );
        seen.add(field.label);
      }
    }
    assert.deepEqual(
      fields.map((f) => f.label).filter((l) => !seen.has(l)),
      [],
      `${what}: fields never shown whole`,
    );
    await scrolledTo(0);
  }

  const panelOpen = () => page(`async () => !document.querySelector(".sidebar-menu").classList.contains("folded")`);

  for (const lang of ["en-US", "de-DE", "fr-FR", "ru-RU"]) {
    it(`shows each editor from its first field with whole labels in ${lang}, with and without the panel`, async () => {
      await switchTo(lang);
      await click(await emptySpot());
      await app.waitFor(
        () => page(`async () => !!document.getElementById("defaultLocatorHeight")`),
        "the floor editor",
      );
      await drawn();
      await screenshot(`floor-${lang}`);
      await checkEditor(`${lang} floor editor`);

      await clickId("sidebar-item-floors");
      await app.waitFor(panelOpen, "the floors panel");
      await drawn();
      await screenshot(`floor-panel-${lang}`);
      await checkEditor(`${lang} floor editor beside the panel`);

      await clickId("sidebar-item-locators");
      await drawn();
      await page(
        `async () => { document.querySelector("#sidebar-menu-content .element[data-id]").click(); return true; }`,
      );
      await app.waitFor(() => page(`async () => !!document.getElementById("selected-model")`), "the locator editor");
      await drawn();
      await screenshot(`locator-panel-${lang}`);
      await checkEditor(`${lang} locator editor beside the panel`);

      await clickId("sidebar-menu-folder");
      await app.waitFor(async () => !(await panelOpen()), "the panel folded");
      await drawn();
      await screenshot(`locator-${lang}`);
      await checkEditor(`${lang} locator editor`);
      await click(await emptySpot());
      await drawn();
    });
  }

  // On a first start (no language stored: zh-CN, in which the floor
  // editor's row fits) the row must stay at its first field when it comes to
  // overflow: after a switch to English, or when a longer value, committed or
  // refused, widens a field. Each case runs on a fresh start, with a home of
  // its own.
  const FIRST_START_CASES = [
    {
      name: "a switch to English",
      act: () => switchTo("en-US"),
    },
    {
      name: "a long height committed",
      field: "defaultLocatorHeight",
      act: () => typeInto("defaultLocatorHeight", "3.14159265358979"),
      check: async () => assert.equal(await inEditor("return editor.floor.default_locator_height;"), 3.14159265358979),
    },
    {
      name: "a refused width",
      field: "width",
      act: () => typeInto("width", "10000000"),
      check: async () => {
        assert.equal(await page(`async () => document.getElementById("width").classList.contains("error")`), true);
        assert.equal(await inEditor("return editor.floor.width;"), 30);
      },
    },
  ];

  // Types `text` over a property field's value with real keys and ends the
  // edit with Enter.
  const typeInto = async (id, text) => {
    await page(`async (id) => { document.getElementById(id).previousElementSibling.click(); return true; }`, id);
    await app.waitFor(() => page(`async (id) => document.activeElement?.id === id`, id), `the focus in ${id}`);
    await keys(typed(text));
    await app.waitFor(
      () => page(`async (id) => document.getElementById(id).textContent`, id).then((now) => now === text),
      `${text} in ${id}`,
    );
    await keys(typed("\uE007"));
    await app.waitFor(() => page(`async (id) => document.activeElement?.id !== id`, id), `the edit of ${id} ended`);
  };

  // How the browser picks the field it keeps as snapped to varies from start
  // to start: each case runs on two.
  const FIRST_STARTS = 2;

  for (const { name, field, act, check } of FIRST_START_CASES) {
    it(`keeps the floor editor at its first field on a first start after ${name}`, async () => {
      for (let start = 0; start < FIRST_STARTS; start++) await onFirstStart(field, act, check);
    });
  }

  async function onFirstStart(field, act, check) {
    const main = app;
    app = await startApp({ display: display.display });
    try {
      await ready();
      await app.waitFor(
        () => page(`async () => !!document.getElementById("defaultLocatorHeight")`),
        "the floor editor",
      );
      assert.equal(await page(`async () => localStorage.getItem("__QzI18n__")`), null, "a language is stored");
      const before = await atRest();
      assert.equal(before.scrollLeft, 0);
      assert.ok(
        before.fields.every((f) => f.shown),
        `the row does not fit before: ${JSON.stringify(before.fields.filter((f) => !f.shown))}`,
      );
      await act();
      const after = await atRest();
      assert.ok(
        await page(
          `async () => { const a = document.querySelector(".titlebar-edit-area"); return a.scrollWidth > a.clientWidth; }`,
        ),
        "the change left the row fitting",
      );
      await screenshot(`first-start-${field ?? "english"}`);
      const hidden = after.fields.filter((f) => !f.shown).map((f) => f.label);
      assert.equal(after.scrollLeft, 0, `the row scrolled; hidden: ${hidden.join(", ")}`);
      assert.ok(after.fields[0].shown && after.fields[0].left >= after.left - 0.5, "the first field is not in view");
      if (field !== undefined) {
        const index = await page(
          `async (id) => [...document.querySelectorAll(".titlebar-edit-area > .titlebar-edit-item")].findIndex((item) => item.contains(document.getElementById(id)))`,
          field,
        );
        assert.ok(after.fields[index].shown, `the edited field ${field} is hidden`);
      }
      await check?.();
    } finally {
      await app.close();
      app = main;
    }
  }

  it("shows a scroll cue at each edge of the language submenu past which languages lie", async () => {
    await switchTo("en-US");
    await click(await centreOf("#titlebar-app-menu"));
    await app.waitFor(
      () =>
        page(`async () => document.querySelector(".titlebar-app-menu > .qz-dropdown-menu").classList.contains("open")`),
      "the application menu",
    );
    await drawn();
    const submenuCss = ".has-submenu:has(#current-language) > .qz-dropdown-menu";
    await pointer([at(await centreOf(".has-submenu:has(#current-language)"))]);
    await app.waitFor(
      () => page(`async (css) => getComputedStyle(document.querySelector(css)).opacity === "1"`, submenuCss),
      "the language submenu",
    );
    const submenu = (scrollTop) =>
      page(
        `async (css, scrollTop) => {
          const menu = document.querySelector(css);
          menu.scrollTop = scrollTop;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const r = menu.getBoundingClientRect();
          const last = menu.lastElementChild.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height,
                   scrollTop: menu.scrollTop, entries: menu.children.length, lastInView: last.bottom <= r.bottom };
        }`,
        submenuCss,
        scrollTop,
      );
    // The bright pixels of the 18 px gutter right of the entries, in its top
    // and bottom 16 px.
    const cues = async (scrollTop, name) => {
      const box = await submenu(scrollTop);
      const picture = await screenshot(name);
      const bright = (y0) => {
        let count = 0;
        for (let y = Math.ceil(y0); y < y0 + 16; y++) {
          for (let x = Math.ceil(box.right - 17); x < box.right - 1; x++) {
            const i = (y * picture.width + x) * picture.channels;
            if (Math.min(picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]) > 150) count++;
          }
        }
        return count;
      };
      return { box, up: bright(box.top + 1), down: bright(box.bottom - 17) };
    };
    const top = await cues(0, "languages-top");
    assert.equal(top.box.entries, 10);
    assert.ok(top.box.height <= 200.5, `the submenu is ${top.box.height} px tall`);
    assert.equal(top.box.lastInView, false, "every language fits: nothing to cue");
    assert.deepEqual([top.up > 0, top.down > 0], [false, true], JSON.stringify(top));
    const middle = await cues(40, "languages-middle");
    assert.deepEqual([middle.up > 0, middle.down > 0], [true, true], JSON.stringify(middle));
    const end = await cues(1e6, "languages-end");
    assert.equal(end.box.lastInView, true);
    assert.deepEqual([end.up > 0, end.down > 0], [true, false], JSON.stringify(end));
    await click(await centreOf("#titlebar-app-menu"));
    await drawn();
  });

  it("titles the picture dialog and names its filter in the current language, and names the picture", async () => {
    await switchTo("de-DE");
    queueDialogs(join(work, "plan.png"));
    const before = existsSync(dialogLog) ? readFileSync(dialogLog, "utf8").trim().split("\n").length : 0;
    const spot = await emptySpot();
    await click(spot, 2);
    await app.waitFor(() => centreOf("qz-context-menu #add-picture"), "the drawing's menu");
    await page(`async () => { document.querySelector("qz-context-menu #add-picture").click(); return true; }`);
    const added = await app.waitFor(
      () => inEditor(`const image = editor.floor.images.at(-1); return image ? image.name : false;`),
      "the new picture",
    );
    const asked = readFileSync(dialogLog, "utf8")
      .trim()
      .split("\n")
      .slice(before)
      .map((line) => JSON.parse(line));
    const open = asked.find((entry) => entry.operation === "open");
    assert.ok(open, JSON.stringify(asked));
    assert.equal(open.title, "Bild auswählen");
    assert.deepEqual(
      open.filters.map((filter) => filter.name),
      ["Bilder"],
    );
    assert.equal(added, "Unbenanntes Bild");
  });

  it("left no errors on the console", async () => {
    await drawn();
    assert.deepEqual(await page(`async () => window.__tarnwickConsoleErrors`), []);
  });

  it("redraws every sidebar label whole after a language switch", async () => {
    // The label rows of the sidebar, the labels' boxes with the rows just
    // above and below them, where accents and descenders reach.
    const labelRows = async (picture) => {
      const rows = await page(`async () => [...document.querySelectorAll(".sidebar-item-label")].map((label) => {
        const r = label.getBoundingClientRect();
        return [Math.floor(r.top) - 3, Math.ceil(r.bottom) + 3];
      })`);
      return rows.map(([top, bottom]) => {
        const parts = [];
        for (let y = top; y < bottom; y++) {
          const start = y * picture.width * picture.channels;
          parts.push(picture.pixels.subarray(start, start + 72 * picture.channels));
        }
        return Buffer.concat(parts);
      });
    };
    // The rows once two screenshots in a row agree.
    const steadyRows = async (name) => {
      let last;
      return app.waitFor(async () => {
        await drawn();
        const rows = await labelRows(await screenshot(name));
        const same = last && rows.every((row, i) => row.equals(last[i]));
        last = rows;
        return same ? rows : false;
      }, "the sidebar to be drawn");
    };

    // The sidebar redrawn whole: hidden for a frame, then shown again.
    const redrawnRows = async (name) => {
      await page(`async () => { document.querySelector(".sidebar").style.display = "none"; return true; }`);
      await drawn();
      await page(`async () => { document.querySelector(".sidebar").style.display = ""; return true; }`);
      return steadyRows(name);
    };
    const shownLabels = () =>
      page(`async () => [...document.querySelectorAll(".sidebar-item-label")].map((l) => l.textContent)`);
    // Pixels that differ by more than the faint shading of text edges.
    const stale = (a, b) => a.some((value, i) => Math.abs(value - b[i]) > 24);
    const staleLabels = async (rows, whole) => (await shownLabels()).filter((_, i) => stale(rows[i], whole[i]));

    await switchTo("fr-FR");
    await app.close();
    app = await launch();
    await ready();
    assert.equal(
      await page(`async () => document.querySelector("#sidebar-item-dimensions qz-i18n").textContent`),
      "Cotes",
    );
    const fresh = await steadyRows("sidebar-fresh-fr-FR");
    // Every switch of a tour through languages with accents, descenders and
    // other scripts leaves the labels as a whole redraw draws them.
    const left = [];
    for (const lang of ["de-DE", "fr-FR", "ru-RU", "es-ES", "zh-CN", "it-IT", "de-DE"]) {
      await switchTo(lang);
      const rows = await steadyRows(`sidebar-${lang}`);
      const whole = await redrawnRows(`sidebar-${lang}-redrawn`);
      for (const label of await staleLabels(rows, whole)) left.push(`${lang}: ${label}`);
    }
    assert.deepEqual(left, [], "labels that kept pixels of the language before");
    // German to French, against French from the start.
    await switchTo("fr-FR");
    const switched = await steadyRows("sidebar-switched-fr-FR");
    assert.deepEqual(await staleLabels(switched, fresh), [], "labels that kept pixels of the German ones");
  });
});
