// The finished frame in the real window: every element's place, size and
// stacking order measured against the frame's tables, and the order checked
// where views overlap (what the pointer would hit, what may take the focus).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { startApp, startDisplay } from "./harness.mjs";

describe("the frame's geometry and stacking in the real window", () => {
  let display;
  let app;
  const page = (body, ...args) => app.run(body, ...args);
  const click = (id) => page(`async (id) => { document.getElementById(id).click(); return true; }`, id);

  // Place, size and stacking order of the element `css` (created from
  // `make`, markup of the program's own, when the page has none yet).
  const measure = (css, make) =>
    page(
      `async (css, make) => {
        let element = document.querySelector(css);
        let made = null;
        if (!element && make) {
          const holder = document.createElement("div");
          holder.innerHTML = make;
          made = holder.firstElementChild;
          document.body.append(made);
          element = document.querySelector(css);
        }
        if (!element) throw new Error("no element " + css);
        const r = element.getBoundingClientRect();
        const style = getComputedStyle(element);
        const result = {
          left: r.left, top: r.top, right: window.innerWidth - r.right, bottom: window.innerHeight - r.bottom,
          width: r.width, height: r.height, z: style.zIndex, position: style.position,
        };
        made?.remove();
        return result;
      }`,
      css,
      make ?? null,
    );

  const settle = () => new Promise((r) => setTimeout(r, 400));

  before(async () => {
    display = await startDisplay();
    app = await startApp({ display: display.display });
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  });

  after(async () => {
    await app?.close();
    display?.stop();
  });

  it("places every element of the frame as the tables say", async () => {
    const rows = [
      ["window controls", ".titlebar-controls", null, { left: 0, top: 0, width: 72, height: 36, z: "10000" }],
      ["title bar", "#titlebar", null, { left: 72, top: 0, right: 0, height: 36, z: "10001" }],
      ["sidebar", ".sidebar", null, { left: 0, top: 36, bottom: 0, width: 72, z: "10000" }],
      ["sidebar item", ".sidebar-item", null, { left: 0, width: 72, height: 72 }],
      ["folded panel", ".sidebar-menu", null, { left: -207, top: 0, bottom: 0, width: 264, z: "9999" }],
      ["status bar", ".statusbar", null, { left: 72, bottom: 0, right: 0, height: 24, z: "101" }],
      [
        "work area",
        ".project:not(.device-management-table)",
        null,
        { left: 72, top: 36, right: 0, bottom: 24, z: "100" },
      ],
      [
        "device list",
        // A list in front (the page's own lists lie behind the drawing).
        ".project.device-management-table:not(.z-0)",
        `<div class="project device-management-table"></div>`,
        { left: 72, top: 36, right: 0, bottom: 0, z: "102" },
      ],
      ["deployment panel", ".deploy", null, { left: 72, top: 0, right: 0, bottom: 0, z: "0" }],
      ["axes widget", ".axes", null, { right: 36, bottom: 44, width: 36, height: 36, z: "101" }],
      ["dropdown menu", ".qz-dropdown > .qz-dropdown-menu", null, { z: "20000", position: "fixed" }],
      // Its owner sets 10000; it still opens above the title bar.
      [
        "context menu",
        "qz-context-menu",
        `<qz-context-menu style="z-index: 10000"><div class="qz-dropdown-menu-item">x</div></qz-context-menu>`,
        { z: "20000", position: "fixed" },
      ],
      // Above everything, the deployment panel included.
      [
        "modal backdrop",
        "qz-modal",
        `<qz-modal noaction="true"></qz-modal>`,
        { left: 0, top: 0, right: 0, bottom: 0, z: "100000" },
      ],
    ];
    for (const [name, css, make, expected] of rows) {
      const got = await measure(css, make);
      const picked = Object.fromEntries(Object.keys(expected).map((key) => [key, got[key]]));
      assert.deepEqual(picked, expected, name);
      if (name !== "sidebar item") assert.equal(got.position, "fixed", `${name} is fixed`);
    }
    const controls = await page(`async () => [...document.querySelectorAll(".titlebar-controls button")].map((b) => {
      const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })`);
    assert.equal(controls.length, 3);
    for (const [, top, width, height] of controls) assert.deepEqual([top, width, height], [11, 14, 14]);
    assert.deepEqual([controls[1][0] - controls[0][0], controls[2][0] - controls[1][0]], [19, 19]);
    assert.equal(controls[0][0], (72 - (3 * 14 + 2 * 5)) / 2);
    const padding = await page(`async () => { const s = getComputedStyle(document.getElementById("titlebar"));
      return [s.paddingLeft, s.paddingRight, s.transitionDuration, s.transitionTimingFunction]; }`);
    assert.deepEqual(padding.slice(0, 2), ["0px", "10px"]);
    const edges = await page(`async () => {
      const bar = getComputedStyle(document.querySelector(".statusbar"));
      const panel = getComputedStyle(document.querySelector(".sidebar-menu"));
      return [bar.paddingLeft, bar.paddingRight, bar.fontSize, panel.borderLeftWidth, panel.transitionDuration];
    }`);
    assert.deepEqual(edges.slice(0, 4), ["12px", "12px", "10px", "1px"]);
    assert.match(edges[4], /^0\.15s/);
    assert.match(padding[2], /^0\.15s/);
    assert.match(padding[3], /^ease-in-out/);
  });

  it("draws the deployment panel's cards, inputs and buttons in their colours", async () => {
    const colours = await page(`async () => {
      const panel = document.querySelector(".deploy");
      const style = (element, property) => getComputedStyle(element)[property];
      const probe = (tag, className, disabled = false) => {
        const element = document.createElement(tag);
        element.className = className;
        element.disabled = disabled;
        panel.querySelector(".card").append(element);
        const result = tag === "input" ? style(element, "borderColor") : style(element, "backgroundColor");
        element.remove();
        return result;
      };
      return {
        card: [style(panel.querySelector(".card"), "backgroundColor"), style(panel.querySelector(".card"), "borderColor")],
        input: probe("input", ""),
        invalid: probe("input", "is-invalid"),
        button: probe("button", ""),
        secondary: probe("button", "secondary"),
        submit: probe("button", "submit"),
        remove: probe("button", "delete"),
        success: probe("button", "submit bg-success"),
        error: probe("button", "bg-error"),
        disabled: probe("button", "submit", true),
        // The feedback keeps its button disabled: the state colour shows.
        successWhileDisabled: probe("button", "submit bg-success", true),
        errorWhileDisabled: probe("button", "secondary bg-error", true),
        inputFill: style(panel.querySelector("#zrvUrl"), "backgroundColor"),
      };
    }`);
    assert.deepEqual(colours, {
      card: ["rgb(37, 41, 50)", "rgb(51, 56, 66)"],
      input: "rgb(68, 75, 89)",
      invalid: "rgb(248, 113, 113)",
      button: "rgb(59, 130, 246)",
      secondary: "rgb(75, 85, 99)",
      submit: "rgb(16, 185, 129)",
      remove: "rgb(244, 67, 54)",
      success: "rgb(5, 150, 105)",
      error: "rgb(252, 76, 76)",
      disabled: "rgb(75, 85, 99)",
      successWhileDisabled: "rgb(5, 150, 105)",
      errorWhileDisabled: "rgb(252, 76, 76)",
      inputFill: "rgb(37, 41, 50)",
    });
  });

  it("opens the slide-out panel beside the sidebar and shifts the title bar clear of it", async () => {
    await click("sidebar-item-floors");
    // The panel slides for 0.15 s; wait until it rests.
    await app.waitFor(async () => (await measure(".sidebar-menu")).left === 72, "the open panel");
    await app.waitFor(async () => (await measure("#titlebar")).left === 336, "the shifted title bar");
    const open = {
      width: (await measure(".sidebar-menu")).width,
      padding: await page(`async () => getComputedStyle(document.getElementById("titlebar")).paddingLeft`),
      // Nothing of the title bar lies under the panel.
      hit: await page(`async () => !!document.elementFromPoint(330, 18)?.closest(".sidebar-menu")`),
    };
    assert.deepEqual(open, { width: 264, padding: "10px", hit: true });
    await click("sidebar-menu-folder");
    await app.waitFor(async () => (await measure(".sidebar-menu")).left === -207, "the folded panel");
    await app.waitFor(async () => (await measure("#titlebar")).left === 72, "the title bar back");
  });

  it("puts a shown view in front, hides a pushed-back one and lets no hidden view take the focus", async () => {
    const hits = await page(`async () => {
      const list = document.createElement("div");
      list.className = "project device-management-table";
      const input = document.createElement("input");
      list.append(input);
      document.body.append(list);
      const bar = document.querySelector(".statusbar").getBoundingClientRect();
      const x = bar.left + bar.width / 2, y = bar.top + bar.height / 2;
      const inFront = list.contains(document.elementFromPoint(x, y));
      list.classList.add("z-0");
      const behind = document.elementFromPoint(x, y);
      input.focus();
      const focused = document.activeElement === input;
      const visibility = getComputedStyle(list).visibility;
      list.remove();
      return { inFront, behindIsBar: document.querySelector(".statusbar").contains(behind), focused, visibility };
    }`);
    assert.deepEqual(hits, { inFront: true, behindIsBar: true, focused: false, visibility: "hidden" });

    // The deployment panel behind the drawing: its inputs take no focus.
    const behind = await page(`async () => {
      const url = document.getElementById("zrvUrl");
      url.focus();
      return { focused: document.activeElement === url, inert: document.querySelector(".deploy").inert };
    }`);
    assert.deepEqual(behind, { focused: false, inert: true });
  });

  it("stacks the deployment panel over the title bar, a modal over the panel, a context menu over the title bar", async () => {
    await click("sidebar-item-deploy");
    await settle();
    const order = await page(`async () => {
      const at = (x, y) => document.elementFromPoint(x, y);
      const panel = document.querySelector(".deploy");
      const overTitlebar = panel.contains(at(600, 18));
      const modal = document.createElement("qz-modal");
      modal.setAttribute("noaction", "true");
      document.body.append(modal);
      const modalOverPanel = at(600, 300) === modal;
      modal.remove();
      await new Promise((r) => setTimeout(r, 500));
      return { overTitlebar, modalOverPanel, modalGone: !document.querySelector("qz-modal") };
    }`);
    assert.deepEqual(order, { overTitlebar: true, modalOverPanel: true, modalGone: true });
    const shown = await measure(".deploy");
    assert.deepEqual([shown.left, shown.top, shown.right, shown.bottom, shown.z], [72, 0, 0, 0, "99999"]);
    // In front, its inputs take the focus and show it in the panel's blue;
    // a marked input keeps its red.
    const focus = await page(`async () => {
      const url = document.getElementById("zrvUrl");
      url.focus();
      const focused = document.activeElement === url;
      const blue = getComputedStyle(url).borderColor;
      url.classList.add("is-invalid");
      const red = getComputedStyle(url).borderColor;
      url.classList.remove("is-invalid");
      url.blur();
      return { focused, blue, red };
    }`);
    assert.deepEqual(focus, { focused: true, blue: "rgb(59, 130, 246)", red: "rgb(248, 113, 113)" });

    await click("sidebar-item-locators");
    await settle();
    const menu = await page(`async () => {
      const menu = document.createElement("qz-context-menu");
      menu.style.zIndex = "10000";
      const item = document.createElement("div");
      item.className = "qz-dropdown-menu-item";
      item.textContent = "entry";
      menu.append(item);
      menu.show(400, 4);
      document.body.append(menu);
      await new Promise((r) => setTimeout(r, 400));
      const r = item.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      const titlebar = document.getElementById("titlebar").getBoundingClientRect();
      const overlaps = r.top < titlebar.bottom;
      menu.remove();
      return { overlaps, onTop: menu.contains(hit) || hit === item };
    }`);
    assert.deepEqual(menu, { overlaps: true, onTop: true });
    assert.deepEqual(await page(`async () => window.__tarnwickConsoleErrors`), []);
  });
});
