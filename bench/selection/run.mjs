// Selecting and deleting many locators in the real app (the test build under
// its own Xvfb, driven by WebKitWebDriver). Each round opens a 100 x 60 m
// floor with 100 and then 1,000 locators, zooms out until the floor fits,
// and times, with the real pointer and keys:
//   band    a selection band over the whole floor (press, drag, release),
//   delete  the Delete key on that selection,
//   undo    Ctrl+Z, which brings every locator back,
//   redo    Ctrl+Shift+Z, which removes them again,
// each from the input event to the page having finished: the drawing and the
// title bar settled (and, for Delete, the history step formed), then the
// frame drawn. Besides the time it prints the longest the page's main thread
// was blocked meanwhile, and the ratios 1,000 / 100 per round.
// Usage: node bench/selection/run.mjs [--rounds N]
import { mkdtempSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { removeDir, startApp, startDisplay } from "../../tests/e2e/harness.mjs";
import { floor, id, locatorGrid, sealProject } from "../project-files.mjs";

const argument = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
};
const ROUNDS = argument("--rounds", 3);
const COUNTS = [100, 1000];
const FLOOR = { width: 100, height: 60 };
const STEPS = ["band", "delete", "undo", "redo"];

const KEY = { ctrl: "\uE009", shift: "\uE008", delete: "\uE017" };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page side: `arm` starts watching for one step's input and resolves
// `done` once the step has settled.
const PAGE_HELPERS = `async () => {
  if (window.__selectionBench) return true;
  const drawing = () => {
    const stage = Konva.stages.filter((s) => s.container().isConnected && s.container().classList.contains("project")).at(-1);
    const layer = stage?.getLayers().find((l) => l.isVisible() && l.name() === "floor");
    return { stage, layer };
  };
  // What the steps wait for, read cheaply (the longest-block ticks call it).
  const look = () => {
    const { stage, layer } = drawing();
    const area = document.querySelector(".titlebar-edit-area");
    const badge = document.getElementById("counter-locators");
    return {
      stage,
      layer,
      drawn: layer?.findOne(".locators")?.getChildren().length ?? -1,
      selected: layer?.findOne("Transformer")?.nodes().length ?? -1,
      severalEditor: !!area?.querySelector("#selected-model"),
      floorEditor: !!area?.querySelector("#width"),
      counter: badge && !badge.classList.contains("hidden") ? Number(badge.textContent) : 0,
      canUndo: !document.getElementById("titlebar-button-undo").disabled,
      canRedo: !document.getElementById("titlebar-button-redo").disabled,
    };
  };
  const log = console.log.bind(console);
  const bench = { steps: 0 };
  console.log = (...args) => {
    if (args[0] === "history") bench.steps += 1;
    log(...args);
  };
  const inputs = {
    band: (e) => e.type === "pointerup",
    delete: (e) => e.type === "keydown" && e.key === "Delete",
    undo: (e) => e.type === "keydown" && e.ctrlKey && !e.shiftKey && e.key.toLowerCase() === "z",
    redo: (e) => e.type === "keydown" && e.ctrlKey && e.shiftKey && e.key.toLowerCase() === "z",
  };
  // The drawing and the title bar as the step leaves them.
  const shown = {
    band: (s, n) => s.selected === n && s.severalEditor,
    delete: (s) => s.drawn === 0 && s.selected === 0 && s.floorEditor,
    undo: (s, n) => s.drawn === n && s.counter === n && s.canRedo,
    redo: (s) => s.drawn === 0 && s.counter === 0 && !s.canRedo && s.canUndo,
  };
  bench.look = look;
  bench.arm = (kind, count) => {
    // The band's frames while it is drawn count from the press on.
    const state = { pressAt: null, inputAt: null, shownAt: null, last: 0, longest: 0, dragLongest: 0 };
    const stepsBefore = bench.steps;
    const onInput = (event) => {
      if (kind === "band" && event.type === "pointerdown" && state.pressAt === null) {
        state.pressAt = performance.now();
        state.last = state.pressAt;
      }
      if (state.inputAt !== null || !inputs[kind](event)) return;
      state.inputAt = performance.now();
      state.dragLongest = Math.max(state.dragLongest, state.inputAt - state.last);
      state.last = state.inputAt;
    };
    const types = ["pointerdown", "pointerup", "keydown"];
    for (const type of types) window.addEventListener(type, onInput, true);
    bench.done = new Promise((resolve) => {
      const tick = setInterval(() => {
        const now = performance.now();
        if (state.inputAt === null) {
          if (state.pressAt !== null) state.dragLongest = Math.max(state.dragLongest, now - state.last);
          state.last = now;
          return;
        }
        state.longest = Math.max(state.longest, now - state.last);
        state.last = now;
        const s = look();
        if (!shown[kind](s, count)) return;
        state.shownAt ??= now;
        // Delete's removals form their history step once the grouping ends;
        // the sidebar counts it then.
        if (kind === "delete" && (bench.steps === stepsBefore || s.counter !== 0)) return;
        clearInterval(tick);
        for (const type of types) window.removeEventListener(type, onInput, true);
        // The frame that shows it: drawn by the canvas library's own frame
        // callback, requested before this one.
        const drawn = () =>
          requestAnimationFrame(() => {
            if (s.layer?._waitingForDraw) return drawn();
            const end = performance.now();
            resolve({
              ms: end - state.inputAt,
              shownMs: state.shownAt - state.inputAt,
              longestMs: Math.max(state.longest, end - state.last),
              dragLongestMs: state.dragLongest,
            });
          });
        drawn();
      }, 10);
    });
    return true;
  };
  window.__selectionBench = bench;
  return true;
}`;

const display = await startDisplay();
const work = mkdtempSync(join(tmpdir(), "tarnwick-bench-selection-"));
const answers = join(work, "answers.json");
writeFileSync(answers, "[]");
const app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
const page = (body, ...args) => app.run(body, ...args);

const perform = async (actions) => {
  await app.request("POST", "/actions", { actions });
  await app.request("DELETE", "/actions");
};
const pointer = (steps) => ({ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps });
const move = (p, duration = 0) => ({ type: "pointerMove", duration, origin: "viewport", x: p.x, y: p.y });
const keys = (...values) =>
  perform([
    {
      type: "key",
      id: "keyboard",
      actions: [
        ...values.map((value) => ({ type: "keyDown", value })),
        ...[...values].reverse().map((value) => ({ type: "keyUp", value })),
      ],
    },
  ]);

// Viewport point of a floor point.
const floorPoint = (x, y) =>
  page(
    `async (x, y) => {
      const stage = window.__selectionBench.look().stage;
      const r = stage.container().getBoundingClientRect();
      const p = stage.getAbsoluteTransform().point({ x, y });
      return { x: Math.round(r.left + p.x), y: Math.round(r.top + p.y) };
    }`,
    x,
    y,
  );

// Opens the file (discarding the changes of the round before) and waits for
// its floor and every locator drawn.
async function open(file, name, count) {
  writeFileSync(answers, JSON.stringify([file]));
  await page(`async () => { document.getElementById("titlebar-open-project").click(); return true; }`);
  await app.waitFor(
    () =>
      page(
        `async (name, count) => {
          document.querySelector("qz-modal #Discard")?.click();
          const s = window.__selectionBench.look();
          return document.querySelector(".titlebar-edit-area #name")?.textContent === name && s.drawn === count;
        }`,
        name,
        count,
      ),
    `the open of ${name}`,
    600_000,
  );
}

// Zooms out with Ctrl+- until the floor fits, centres it, and draws the
// band's cursor mode.
async function fitFloor() {
  const presses = await page(
    `async (width, height) => {
      const { stage } = window.__selectionBench.look();
      const fits = Math.min(stage.width() / (width + 8), stage.height() / (height + 8));
      return Math.max(0, Math.ceil(Math.log(stage.scaleX() / fits) / Math.log(1.1)));
    }`,
    FLOOR.width,
    FLOOR.height,
  );
  await perform([
    {
      type: "key",
      id: "keyboard",
      actions: [
        { type: "keyDown", value: KEY.ctrl },
        ...Array.from({ length: presses }, () => [
          { type: "keyDown", value: "-" },
          { type: "keyUp", value: "-" },
        ]).flat(),
        { type: "keyUp", value: KEY.ctrl },
      ],
    },
  ]);
  await page(
    `async (width, height) => {
      const { stage, layer } = window.__selectionBench.look();
      const s = stage.scaleX();
      stage.position({ x: stage.width() / 2 - (width / 2) * s, y: stage.height() / 2 - (height / 2) * s });
      layer.batchDraw();
      document.getElementById("titlebar-button-select").click();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return true;
    }`,
    FLOOR.width,
    FLOOR.height,
  );
}

// Runs one step: arms the page, gives the input, waits for the result.
async function step(kind, count, input) {
  await page(`async (kind, count) => window.__selectionBench.arm(kind, count)`, kind, count);
  await input();
  return page(`async () => window.__selectionBench.done`);
}

async function band(count) {
  const from = await floorPoint(-2, -2);
  const to = await floorPoint(FLOOR.width + 2, FLOOR.height + 2);
  const empty = await page(
    `async (x, y) => {
      const { stage } = window.__selectionBench.look();
      const r = stage.container().getBoundingClientRect();
      return stage.getIntersection({ x: x - r.left, y: y - r.top }) === null;
    }`,
    from.x,
    from.y,
  );
  if (!empty) throw new Error("the band's start is not on the empty drawing");
  const middle = { x: Math.round((from.x + to.x) / 2), y: Math.round((from.y + to.y) / 2) };
  return step("band", count, () =>
    perform([
      pointer([
        move(from),
        { type: "pointerDown", button: 0 },
        move(middle, 150),
        move(to, 150),
        { type: "pointerUp", button: 0 },
      ]),
    ]),
  );
}

async function runCount(round, count) {
  const name = `selection ${count} round ${round}`;
  const document = {
    id: id(),
    name: "Untitled Project",
    floors: [floor({ ...FLOOR, name, locators: locatorGrid(count, FLOOR.width, FLOOR.height) })],
  };
  const { file } = sealProject(work, `selection-${count}-${round}`, document);
  await open(file, name, count);
  await fitFloor();
  await sleep(300);
  const result = { band: await band(count) };
  const focused = await page(`async () => document.activeElement === window.__selectionBench.look().stage.container()`);
  if (!focused) throw new Error("the drawing does not have the focus after the band");
  result.delete = await step("delete", 0, () => keys(KEY.delete));
  await sleep(300);
  result.undo = await step("undo", count, () => keys(KEY.ctrl, "z"));
  await sleep(300);
  result.redo = await step("redo", 0, () => keys(KEY.ctrl, KEY.shift, "z"));
  await sleep(300);
  return result;
}

const f = (v, width = 7) => v.toFixed(0).padStart(width);
try {
  await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  await page(PAGE_HELPERS);
  const load = () =>
    loadavg()
      .map((v) => v.toFixed(1))
      .join(" ");
  console.log(`real app window (WebKitGTK), ${await page(`async () => innerWidth + " x " + innerHeight`)} px`);
  console.log(`load average before: ${load()}`);
  console.log("ms from the input to the page settled (longest main-thread block); ratio 1000/100");
  console.log(`round  step    ${COUNTS.map((n) => `${n} locators`.padStart(22)).join("")}   ratio`);
  for (let round = 1; round <= ROUNDS; round++) {
    const results = {};
    for (const count of COUNTS) results[count] = await runCount(round, count);
    for (const kind of STEPS) {
      const cells = COUNTS.map((n) => {
        const r = results[n][kind];
        return `${f(r.ms)} (${f(r.longestMs, 6)})`.padStart(22);
      });
      const ratio = results[COUNTS[1]][kind].ms / results[COUNTS[0]][kind].ms;
      console.log(`${String(round).padStart(5)}  ${kind.padEnd(7)} ${cells.join("")}  ${ratio.toFixed(1).padStart(6)}`);
    }
    const both = (pick) => COUNTS.map((n) => f(pick(results[n]), 0)).join(" / ");
    console.log(`       longest block while the band is drawn: ${both((r) => r.band.dragLongestMs)} ms`);
    console.log(`       delete drawn and titled before its step formed: ${both((r) => r.delete.shownMs)} ms`);
  }
  console.log(`load average after: ${load()}`);
} catch (error) {
  // What the driver and the app wrote says why (a web process that crashed).
  console.error(app.output.join("").split("\n").slice(-30).join("\n"));
  throw error;
} finally {
  await app.close();
  display.stop();
  await removeDir(work);
}
