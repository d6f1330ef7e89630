// Placement, timing and look of the widgets in a real browser (800 x 600).
import assert from "node:assert/strict";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const artifacts = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "test-results", "browser");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits, on a machine of any speed, until the page has drawn two frames (the
// widgets place their menus in the next one) and no transition or animation
// is running any more. The limit only guards against a hang.
async function settled(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.waitForFunction(
    () => document.getAnimations().every((animation) => animation.playState !== "running"),
    null,
    {
      timeout: 30_000,
    },
  );
}

// Waits until `selector` matches nothing.
const gone = (page, selector) =>
  page.waitForFunction((selector) => document.querySelector(selector) === null, selector, { timeout: 30_000 });

// Replaces the page's clock for the context menu's guard: Date.now gives
// what the test sets, so the guard's 500 ms do not depend on how fast the
// machine clicks.
const fakeClock = (page) =>
  page.evaluate(() => {
    window.fakeNow = Date.now();
    Date.now = () => window.fakeNow;
  });
const advanceClock = (page, ms) => page.evaluate((ms) => (window.fakeNow += ms), ms);
const near = (actual, expected, what, tolerance = 0.5) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected}`);

// Opens a context menu at (x, y) with an entry, a divider, a submenu entry and
// a last entry; resolves once it is placed.
async function openContextMenu(page, x, y) {
  await page.evaluate(
    ([x, y]) => {
      window.chosen = [];
      const menu = document.createElement("qz-context-menu");
      menu.id = "cm";
      menu.style.zIndex = "10000";
      menu.innerHTML = `
        <div class="qz-dropdown-menu-item" id="cm-add">Add Locator<span class="divider"></span><kbd>Ctrl + N</kbd></div>
        <div class="qz-dropdown-menu-divider"></div>
        <div class="qz-dropdown-menu-item has-submenu" id="cm-sub">More<span class="divider"></span>
          <svg viewBox="0 0 10 10"><path d="M3 1l4 4-4 4" stroke="currentColor" fill="none"/></svg>
          <div class="qz-dropdown-menu" id="cm-submenu">
            ${Array.from({ length: 12 }, (_, i) => `<div class="qz-dropdown-menu-item">Entry ${i + 1}</div>`).join("")}
          </div>
        </div>
        <div class="qz-dropdown-menu-item" id="cm-last">Set Current Position as Origin</div>`;
      menu.show(x, y, (index) => window.chosen.push(index));
      document.body.append(menu);
    },
    [x, y],
  );
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(() => {
    const menu = document.getElementById("cm");
    const r = menu.getBoundingClientRect();
    return {
      left: r.left,
      right: r.right,
      top: r.top,
      bottom: r.bottom,
      width: r.width,
      height: r.height,
      classes: [...menu.classList],
    };
  });
}

const rectOf = (page, selector) =>
  page.evaluate((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);

const connected = (page, selector) => page.evaluate((selector) => document.querySelector(selector) !== null, selector);

async function addDropdown(page, id, style) {
  await page.evaluate(
    ([id, style]) => {
      document.body.insertAdjacentHTML(
        "beforeend",
        `<qz-dropdown id="${id}" style="position: fixed; ${style}">
           <button id="${id}-trigger" style="width: 60px; height: 24px; background: #0a64f0; color: white">open</button>
           <div class="qz-dropdown-menu">
             <button class="qz-dropdown-menu-item">First entry</button>
             <div class="qz-dropdown-menu-divider"></div>
             <button class="qz-dropdown-menu-item">Second entry</button>
             <button class="qz-dropdown-menu-item">Third entry</button>
           </div>
         </qz-dropdown>`,
      );
      const dropdown = document.getElementById(id);
      dropdown.selected = [];
      dropdown.addEventListener("select", (event) => dropdown.selected.push(event.detail));
    },
    [id, style],
  );
}

async function openDropdown(page, id) {
  await page.click(`#${id}-trigger`);
  await settled(page); // placement frame plus the 0.2 s slide
  return { trigger: await rectOf(page, `#${id}-trigger`), menu: await rectOf(page, `#${id} > .qz-dropdown-menu`) };
}

export const tests = {
  async "context menu 10 px from the right edge opens to the left, submenus too"(page) {
    const menu = await openContextMenu(page, 790, 100);
    assert.ok(menu.classes.includes("overflow-right"));
    assert.ok(!menu.classes.includes("overflow-bottom"));
    near(menu.right, 790, "menu right edge");
    near(menu.top, 100, "menu top edge");
    await page.hover("#cm-sub");
    await settled(page);
    const entry = await rectOf(page, "#cm-sub");
    const sub = await rectOf(page, "#cm-submenu");
    assert.ok(sub.right <= entry.left + 1, `submenu ${sub.right} not left of entry ${entry.left}`);
    assert.ok(sub.left >= 0, "submenu leaves the window");
    near(sub.height, 200, "submenu height capped");
  },

  async "context menu near the bottom opens upwards from the point"(page) {
    const menu = await openContextMenu(page, 100, 590);
    assert.ok(menu.classes.includes("overflow-bottom"));
    assert.ok(!menu.classes.includes("overflow-right"));
    near(menu.bottom, 590, "menu bottom edge");
    near(menu.left, 100, "menu left edge");
    await page.hover("#cm-sub");
    await settled(page);
    const entry = await rectOf(page, "#cm-sub");
    const sub = await rectOf(page, "#cm-submenu");
    assert.ok(sub.left >= entry.right - 1, "submenu opens to the right");
    assert.ok(sub.bottom <= 600, `submenu bottom ${sub.bottom} below the window`);
  },

  async "context menu that fits exactly is not flipped"(page) {
    const probe = await openContextMenu(page, 10, 10);
    await page.evaluate(() => document.getElementById("cm").remove());
    const x = 800 - probe.width;
    const y = 600 - probe.height;
    const menu = await openContextMenu(page, x, y);
    assert.deepEqual(
      menu.classes.filter((name) => name.startsWith("overflow")),
      [],
    );
    near(menu.left, x, "left edge");
    near(menu.top, y, "top edge");
  },

  async "context menu ignores outside clicks for 500 ms after show"(page) {
    await fakeClock(page);
    await openContextMenu(page, 300, 200);
    await advanceClock(page, 300);
    await page.mouse.click(100, 500);
    assert.ok(await connected(page, "#cm"), "closed by a click 300 ms after show");
    await advanceClock(page, 199);
    await page.mouse.click(100, 500);
    assert.ok(await connected(page, "#cm"), "closed by a click 499 ms after show");
    await advanceClock(page, 101);
    await page.mouse.click(100, 500);
    assert.ok(!(await connected(page, "#cm")), "still open after a click 600 ms after show");
  },

  async "context menu closes on an outside right-click after the guard"(page) {
    await fakeClock(page);
    await openContextMenu(page, 300, 200);
    await page.mouse.click(100, 500, { button: "right" });
    assert.ok(await connected(page, "#cm"), "closed by an early right-click");
    await advanceClock(page, 600);
    await page.mouse.click(100, 500, { button: "right" });
    assert.ok(!(await connected(page, "#cm")));
  },

  async "context menu choice calls back with the index and removes it"(page) {
    await openContextMenu(page, 300, 200);
    await page.click("#cm-last");
    assert.deepEqual(await page.evaluate(() => window.chosen), [3]);
    assert.ok(!(await connected(page, "#cm")));
  },

  async "dropdown at the bottom covers its trigger, bottoms level"(page) {
    await addDropdown(page, "dd", "left: 100px; bottom: 0");
    const { trigger, menu } = await openDropdown(page, "dd");
    near(menu.bottom, trigger.bottom, "menu bottom");
    near(menu.left, trigger.left, "menu left");
    assert.ok(menu.top < trigger.top, "menu does not cover the trigger");
  },

  async "dropdown near the right edge aligns right edges"(page) {
    await addDropdown(page, "dd", "right: 4px; top: 40px");
    const { trigger, menu } = await openDropdown(page, "dd");
    near(menu.right, trigger.right, "menu right");
    near(menu.top, trigger.bottom, "menu top");
  },

  async "dropdown menu is invisible and not hit-testable until open"(page) {
    await addDropdown(page, "dd", "left: 100px; top: 40px");
    const { menu } = await openDropdown(page, "dd");
    await page.click("#dd-trigger"); // closes
    await settled(page);
    const state = await page.evaluate(
      ([x, y]) => {
        const menu = document.querySelector("#dd > .qz-dropdown-menu");
        return { opacity: getComputedStyle(menu).opacity, hit: menu.contains(document.elementFromPoint(x, y)) };
      },
      [menu.left + menu.width / 2, menu.top + menu.height / 2],
    );
    assert.deepEqual(state, { opacity: "0", hit: false });
  },

  async "dropdown choice raises select with dividers counted; outside click and other dropdowns close it"(page) {
    await addDropdown(page, "one", "left: 20px; top: 40px");
    await addDropdown(page, "two", "left: 400px; top: 40px");
    await openDropdown(page, "one");
    await page.click("#one .qz-dropdown-menu > :nth-child(3)");
    assert.deepEqual(await page.evaluate(() => document.getElementById("one").selected), [2]);
    const isOpen = (id) => page.evaluate((id) => document.getElementById(id).isOpen, id);
    assert.equal(await isOpen("one"), false);
    await openDropdown(page, "one");
    await openDropdown(page, "two");
    assert.deepEqual([await isOpen("one"), await isOpen("two")], [false, true]);
    await page.mouse.click(300, 500, { button: "right" });
    assert.equal(await isOpen("two"), true, "a right-click closed it");
    await page.mouse.click(300, 500);
    assert.equal(await isOpen("two"), false);
  },

  async "message box fades in, closes through its callback and leaves nothing that blocks"(page) {
    await page.evaluate(() => {
      window.tw.showMessageBox(`<qz-i18n key="titlebar-save-alert-message"></qz-i18n>`, [
        { text: "Cancel", callback: (modal) => modal.remove() },
        { text: "Save", className: "primary" },
      ]);
    });
    await settled(page);
    const shown = await page.evaluate(() => {
      const modal = document.querySelector("qz-modal");
      const r = modal.getBoundingClientRect();
      return {
        bg: getComputedStyle(modal).backgroundColor,
        z: getComputedStyle(modal).zIndex,
        w: r.width,
        h: r.height,
        hit: document.elementFromPoint(30, 310) === modal,
      };
    });
    assert.deepEqual(shown, { bg: "rgba(0, 0, 0, 0.6)", z: "100000", w: 800, h: 600, hit: true });
    const box = await rectOf(page, ".modal-box");
    near(box.left + box.width / 2, 400, "box centred");
    await page.click("#Save"); // no callback: stays
    assert.ok(await connected(page, "qz-modal"));
    await page.click("#Cancel");
    assert.equal(
      await page.evaluate(() => document.querySelector("qz-modal")?.childElementCount),
      0,
      "content not gone at once",
    );
    await page.mouse.click(30, 310); // the page below takes clicks during the fade
    assert.equal(await page.evaluate(() => document.getElementById("below").dataset.clicks), "1");
    await gone(page, "qz-modal");
  },

  async "modal removed before or during its fade-in still leaves"(page) {
    await page.evaluate(() => {
      const modal = document.createElement("qz-modal");
      modal.id = "early";
      modal.innerHTML = "<div>content</div>";
      document.body.append(modal);
      modal.remove();
      const later = document.createElement("qz-modal");
      later.id = "during";
      document.body.append(later);
    });
    assert.ok(!(await connected(page, "#early")));
    await sleep(100);
    await page.evaluate(() => document.getElementById("during").remove());
    await gone(page, "qz-modal");
    await page.mouse.click(30, 310);
    assert.equal(await page.evaluate(() => document.getElementById("below").dataset.clicks), "1");
  },

  async "modal without noaction closes on a backdrop click, not on its content"(page) {
    await page.evaluate(() => {
      const modal = document.createElement("qz-modal");
      modal.innerHTML = `<div class="modal-box" id="inner"><div class="content">x</div></div>`;
      document.body.append(modal);
    });
    await settled(page);
    await page.click("#inner");
    assert.ok(await connected(page, "qz-modal"));
    await page.mouse.click(20, 20);
    await gone(page, "qz-modal");
  },

  async "toggle moves its knob on a click; noaction and the attribute"(page) {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML(
        "beforeend",
        `<div class="dark" style="position: fixed; left: 20px; top: 20px">
           <qz-toggle id="t1" label="3D Mode"></qz-toggle>
           <qz-toggle id="t2" noaction="true"></qz-toggle>
         </div>`,
      );
      window.changes = [];
      document.body.addEventListener("change", (event) => window.changes.push(event.detail));
    });
    const knob = (id) => page.evaluate((id) => document.querySelector(`#${id} .toggle-indicator`).offsetLeft, id);
    const track = (id) =>
      page.evaluate((id) => getComputedStyle(document.querySelector(`#${id} .toggle-bg`)).backgroundColor, id);
    assert.equal(await knob("t1"), 2);
    await page.click("#t1");
    await settled(page);
    assert.equal(await knob("t1"), 26);
    assert.equal(await track("t1"), "rgb(15, 122, 255)");
    assert.deepEqual(
      await page.evaluate(() => [window.changes, document.getElementById("t1").getAttribute("checked")]),
      [[true], "true"],
    );
    await page.click("#t2");
    await settled(page);
    assert.equal(await knob("t2"), 2, "noaction toggle moved");
    await page.evaluate(() => document.getElementById("t2").setAttribute("checked", "true"));
    await settled(page);
    assert.equal(await knob("t2"), 26);
    await page.evaluate(() => document.getElementById("t2").setAttribute("checked", "yes"));
    await settled(page);
    assert.equal(await knob("t2"), 2);
    assert.equal(await track("t2"), "rgb(85, 85, 85)");
    assert.deepEqual(await page.evaluate(() => window.changes), [true]);
  },

  async "check box shows its glyphs; an indeterminate one keeps the dash"(page) {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML(
        "beforeend",
        `<div style="position: fixed; left: 20px; top: 20px; color: white">
           <qz-checkbox id="c1" label="2401"></qz-checkbox>
           <qz-checkbox id="c2" indeterminate="true" label="All Channels"></qz-checkbox>
         </div>`,
      );
      window.changes = [];
      document.body.addEventListener("change", (event) => window.changes.push(event.detail));
    });
    const glyph = (id) =>
      page.evaluate((id) => {
        const svg = document.querySelector(`#${id} .qz-checkbox-content svg`);
        return svg === null ? "none" : svg.firstElementChild.tagName;
      }, id);
    const box = await rectOf(page, "#c1 .qz-checkbox-content");
    assert.deepEqual([box.width, box.height], [16, 16]);
    assert.equal(await glyph("c1"), "none");
    await page.click("#c1");
    assert.equal(await glyph("c1"), "polyline");
    await page.click("#c2");
    assert.equal(await glyph("c2"), "line");
    assert.deepEqual(await page.evaluate(() => window.changes), [true, true]);
    await page.evaluate(() => document.getElementById("c2").removeAttribute("indeterminate"));
    assert.equal(await glyph("c2"), "polyline");
  },

  async "editable delivers the trimmed number on Enter"(page) {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML(
        "beforeend",
        `<qz-editable id="e" type="number" style="position: fixed; left: 20px; top: 20px; color: white; min-width: 80px">1</qz-editable>`,
      );
      window.values = [];
      document.getElementById("e").addEventListener("change", (event) => window.values.push(event.detail));
    });
    await page.click("#e");
    await page.keyboard.press("Control+A");
    await page.keyboard.type(" 12.50 ");
    await page.keyboard.press("Enter");
    assert.deepEqual(
      await page.evaluate(() => [window.values, document.getElementById("e").textContent, document.activeElement.id]),
      [[12.5], " 12.50 ", ""],
    );
  },

  async "pickFile resolves with the chosen file, and null when the chooser is dismissed"(page) {
    const [chooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.evaluate(() => {
        window.picked = window.tw
          .pickFile(".glb")
          .then(async (file) => file && [file.name, file.type, await window.tw.fileToDataUrl(file)]);
      }),
    ]);
    assert.equal(await chooser.element().getAttribute("accept"), ".glb");
    await chooser.setFiles({ name: "model.glb", mimeType: "model/gltf-binary", buffer: Buffer.from([1, 2, 3]) });
    assert.deepEqual(await page.evaluate(() => window.picked), [
      "model.glb",
      "model/gltf-binary",
      "data:model/gltf-binary;base64,AQID",
    ]);
    const untyped = await page.evaluate(() =>
      Promise.all(
        [new File([new Uint8Array([1, 2, 3])], "fw"), new File([], "empty")].map((file) =>
          window.tw.fileToDataUrl(file),
        ),
      ),
    );
    assert.deepEqual(untyped, ["data:application/octet-stream;base64,AQID", "data:application/octet-stream;base64,"]);
    const [dismissed] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.evaluate(() => {
        window.picked = window.tw.pickFile(".bin");
      }),
    ]);
    await dismissed.element().evaluate((input) => input.dispatchEvent(new Event("cancel")));
    assert.equal(await page.evaluate(() => window.picked), null);
    assert.equal(await page.evaluate(() => document.querySelectorAll("input[type=file]").length), 0);
  },

  async "the three faces load before use"(page) {
    const state = await page.evaluate(async () => {
      await window.tw.loadFonts();
      const width = (font, text) => {
        const context = document.createElement("canvas").getContext("2d");
        context.font = font;
        return context.measureText(text).width;
      };
      return {
        faces: [...document.fonts].map((face) => [face.family.replaceAll('"', ""), face.status]).sort(),
        checks: ["Square", "NameSmile", "Number"].map((family) => document.fonts.check(`12px "${family}"`, "0")),
        differs: ['"Square"', '"NameSmile"', '"Number"'].map(
          (family) => width(`20px ${family}, monospace`, "8888,") !== width("20px monospace", "8888,"),
        ),
      };
    });
    assert.deepEqual(state.faces, [
      ["NameSmile", "loaded"],
      ["Number", "loaded"],
      ["Square", "loaded"],
    ]);
    assert.deepEqual(state.checks, [true, true, true]);
    assert.deepEqual(state.differs, [true, true, true]);
  },

  async "the theme and helpers reach the page"(page) {
    const state = await page.evaluate(() => {
      const root = getComputedStyle(document.documentElement);
      const hidden = document.createElement("div");
      hidden.className = "flex hidden";
      document.body.append(hidden);
      return {
        primary: root.getPropertyValue("--primary-color").trim(),
        bg: getComputedStyle(document.body).backgroundColor,
        overflow: getComputedStyle(document.body).overflow,
        hidden: getComputedStyle(hidden).display,
        shortcut: window.tw.formatShortcut(window.tw.platform, "Ctrl+Shift+S", true),
      };
    });
    assert.deepEqual(state, {
      primary: "#0a64f0",
      bg: "rgb(17, 17, 17)",
      overflow: "hidden",
      hidden: "none",
      shortcut: "SHIFT + CTRL + S",
    });
  },

  async "screenshot of the widget set"(page) {
    await page.evaluate(() => {
      document.body.insertAdjacentHTML(
        "beforeend",
        `<div class="dark flex col gap-12" style="position: fixed; left: 20px; top: 20px; color: white">
           <qz-toggle label="3D Mode"></qz-toggle>
           <qz-toggle label="Heat map" checked="true"></qz-toggle>
           <div class="flex gap-16">
             <qz-checkbox label="2401"></qz-checkbox>
             <qz-checkbox label="2402" checked="true"></qz-checkbox>
             <qz-checkbox label="All Channels" indeterminate="true"></qz-checkbox>
           </div>
           <div style="font: 18px Square">LX430-TOP-M2 · LX320-V</div>
           <div style="font: 18px NameSmile">X Y NameSmile</div>
           <div style="font: 18px Number, sans-serif">12,345.67m</div>
           <div class="flex gap-8"><span class="success">success</span><span class="warning">warning</span><span class="danger">danger</span></div>
         </div>`,
      );
    });
    await addDropdown(page, "dd", "left: 250px; top: 20px");
    await openDropdown(page, "dd");
    await page.hover("#dd .qz-dropdown-menu > :nth-child(3)");
    await openContextMenu(page, 790, 330);
    await page.hover("#cm-sub");
    await settled(page);
    await page.screenshot({ path: join(artifacts, "widgets.png") });
    await page.evaluate(() =>
      window.tw.showMessageBox(`<qz-i18n key="Current project has unsaved changes."></qz-i18n>`, [
        { text: "Cancel" },
        { text: "Discard", className: "danger" },
        { text: "Save", className: "primary" },
      ]),
    );
    await settled(page);
    await page.screenshot({ path: join(artifacts, "message-box.png") });
  },
};
