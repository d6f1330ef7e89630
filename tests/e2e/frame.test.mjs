// The frame in the real window: floors reordered by dragging their entries in
// the slide-out panel (the page's own drag and drop: the shell takes no file
// drops), the new order kept by a save, and a screenshot of the frame.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const root = resolve(import.meta.dirname, "../..");
const shots = process.env.TARNWICK_SHOTS ?? join(root, "test-results/e2e");

function floor(id, name) {
  return {
    id,
    name,
    width: 30,
    height: 20,
    origin: { x: 0, y: 0 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: [],
    images: [],
    dimensions: [],
  };
}

describe("the frame in the real window", () => {
  let display;
  let work;
  let app;
  const answers = () => join(work, "dialog-answers.json");
  const plan = () => join(work, "three floors.tw");

  const floorOrder = () =>
    app.run(`async () => [...document.querySelectorAll("#sidebar-menu-content .floor-item")].map((e) => e.dataset.id)`);

  before(async () => {
    display = await startDisplay();
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-frame-"));
    writeFileSync(answers(), "[]");
    app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers() } });
    const text = JSON.stringify({
      id: "p",
      name: "Three floors",
      floors: [floor("f1", "One"), floor("f2", "Two"), floor("f3", "Three")],
    });
    assert.deepEqual(await app.invoke("save_tw", { path: plan(), data: text }), { ok: null });
    writeFileSync(answers(), JSON.stringify([plan()]));
    await app.run(`async () => { document.getElementById("titlebar-open-project").click(); return true; }`);
    await app.waitFor(
      () => app.run(`async () => document.getElementById("counter-floors")?.textContent === "3"`),
      "the opened project",
    );
    await app.run(`async () => { document.getElementById("sidebar-item-floors").click(); return true; }`);
    await app.waitFor(async () => (await floorOrder()).length === 3, "the floor entries");
    // The panel slides in before it can be pointed at.
    await app.waitFor(
      () =>
        app.run(
          `async () => document.querySelector("#sidebar-menu-content .floor-item").getBoundingClientRect().left >= 72`,
        ),
      "the open panel",
    );
    await new Promise((r) => setTimeout(r, 200));
  });

  after(async () => {
    await app?.close();
    display?.stop();
    if (work) await removeDir(work);
  });

  it("moves the third floor before the first by a real pointer drag", async () => {
    // The real pointer of the X server: WebKit starts a drag and drop only
    // from a pointer the window system moves.
    const x11 = (...args) =>
      execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display.display } })
        .toString()
        .trim();
    const [windowId] = x11("search", "--onlyvisible", "--name", "^Tarnwick$").split("\n");
    const geometry = Object.fromEntries(
      x11("getwindowgeometry", "--shell", windowId)
        .split("\n")
        .map((line) => line.split("=")),
    );
    const centre = (css) =>
      app.run(
        `async (css) => { const r = document.querySelector(css).getBoundingClientRect();
           return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; }`,
        css,
      );
    const from = await centre("#sidebar-menu-content .floor-item:nth-child(3)");
    const to = await centre("#sidebar-menu-content .floor-item:nth-child(1)");
    const screen = (p) => [String(Number(geometry.X) + p.x), String(Number(geometry.Y) + p.y)];
    x11("mousemove", "--sync", ...screen(from));
    x11("mousedown", "1");
    for (let step = 1; step <= 12; step++) {
      const p = { x: from.x, y: Math.round(from.y + ((to.y - from.y) * step) / 12) };
      x11("mousemove", "--sync", ...screen(p));
      await new Promise((r) => setTimeout(r, 60));
    }
    await new Promise((r) => setTimeout(r, 200));
    x11("mouseup", "1");
    const order = await app.waitFor(async () => {
      const now = await floorOrder();
      return now[0] === "f3" ? now : false;
    }, "the new order");
    assert.deepEqual(order, ["f3", "f1", "f2"]);
    // The reorder is a change: the close control shows the unsaved mark.
    assert.equal(
      await app.run(`async () => document.getElementById("titlebar-controls-close").classList.contains("dirty")`),
      true,
    );
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "frame-floors.png"), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
  });

  it("writes the new order with the next save", async () => {
    await app.run(`async () => { document.getElementById("titlebar-save").click(); return true; }`);
    await app.waitFor(
      () => app.run(`async () => !document.getElementById("titlebar-controls-close").classList.contains("dirty")`),
      "the save",
    );
    const out = join(work, "read.json");
    execFileSync("/usr/bin/python3", [join(root, "tests/tools/tw_reference.py"), "open", plan(), out]);
    assert.deepEqual(
      JSON.parse(readFileSync(out, "utf8")).floors.map((f) => f.id),
      ["f3", "f1", "f2"],
    );
    assert.ok(existsSync(plan()));
  });

  it("deletes a floor from its entry's menu, and undo brings it back in place", async () => {
    await app.run(`async () => {
      const entry = document.querySelector('#sidebar-menu-content .floor-item[data-id="f1"]');
      const r = entry.getBoundingClientRect();
      entry.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 20 }));
      await new Promise((done) => setTimeout(done, 100));
      document.querySelector("qz-context-menu .qz-dropdown-menu-item").click();
      return true;
    }`);
    await app.waitFor(async () => (await floorOrder()).join() === "f3,f2", "the floor gone");
    const undo = await app.waitFor(
      () => app.run(`async () => !document.getElementById("titlebar-button-undo").disabled`),
      "undo enabled",
    );
    assert.equal(undo, true);
    await app.run(`async () => { document.getElementById("titlebar-button-undo").click(); return true; }`);
    await app.waitFor(async () => (await floorOrder()).join() === "f3,f1,f2", "the floor back in place");
    assert.equal(await app.run(`async () => document.getElementById("counter-floors").textContent`), "3");
    assert.deepEqual(await app.run(`async () => window.__tarnwickConsoleErrors`), []);
  });
});
