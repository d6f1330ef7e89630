// Opens project files at the limits of what the editor draws in the real app
// (the test build under its own Xvfb, driven by WebKitWebDriver) and prints,
// for each: how long the open takes from the Open click to the floor drawn,
// the longest the page's main thread was blocked meanwhile, and what a pan
// and a zoom step then cost (median of 7 frames, layer drawn at once).
// Usage: node bench/open-limits/run.mjs [scenario ...]
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { removeDir, startApp, startDisplay } from "../../tests/e2e/harness.mjs";
import { encodePng } from "../../tests/e2e/png.mjs";
import { floor, id, locatorGrid, many, sealProject } from "../project-files.mjs";

// A grey PNG (a large one compresses to little).
const png = (width, height) => encodePng(width, height, () => [230]);

// Locators on a square grid over a side x side m floor, every other one
// with the octagon the drawing would give it when asked: the floor's
// polygons then hold as many vertices as the editor draws.
const locators = (count, side, constrained) => locatorGrid(count, side, side, constrained);

const dimensions = (count, side) =>
  many(count, (i) => {
    const x = (i * 7.3) % side;
    const y = (i * 3.1) % side;
    return { id: id(), name: "", points: [x, y, x + 6.33, y], locked: false };
  });

let bigPicture;
const pictures = (count) => {
  bigPicture ??= `data:image/png;base64,${png(8000, 8000).toString("base64")}`;
  return many(count, (i) => ({
    id: id(),
    name: `plan ${i}`,
    dataUrl: bigPicture,
    locked: false,
    x: 0,
    y: 0,
    width: 8000,
    height: 8000,
    scaleX: 0.125,
    scaleY: 0.125,
    rotation: 0,
  }));
};

const SCENARIOS = {
  // The size of the default project, to compare with on the same machine.
  baseline: () => [floor({ locators: locators(4, 20, false) })],
  "floor-1000m": () => [floor({ width: 1000, height: 1000 })],
  "locators-1000": () => [floor({ width: 1000, height: 1000, locators: locators(1000, 1000, false) })],
  "locators-1000-30m": () => [floor({ width: 30, height: 30, locators: locators(1000, 30, false) })],
  "polygons-4000-vertices": () => [floor({ width: 1000, height: 1000, locators: locators(1000, 1000, true) })],
  "dimensions-1000": () => [floor({ width: 100, height: 100, dimensions: dimensions(1000, 100) })],
  "pictures-2x64Mpx": () => [floor({ width: 1000, height: 1000, images: pictures(2) })],
  "floors-200": () => many(200, () => floor({ width: 100, height: 100, locators: locators(5, 100, true) })),
  "all-at-once": () => [
    floor({
      width: 1000,
      height: 1000,
      locators: locators(1000, 1000, true),
      dimensions: dimensions(1000, 1000),
      images: pictures(2),
    }),
  ],
};

const chosen = process.argv.slice(2).length > 0 ? process.argv.slice(2) : Object.keys(SCENARIOS);
const display = await startDisplay();
const work = mkdtempSync(join(tmpdir(), "tarnwick-bench-open-"));
const answers = join(work, "answers.json");
writeFileSync(answers, "[]");
const app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
const page = (body, ...args) => app.run(body, ...args);
try {
  await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  console.log(`real app window (WebKitGTK), ${await page(`async () => innerWidth + " x " + innerHeight`)} px`);
  console.log("scenario                  file MB   open ms  longest block ms   pan ms  zoom ms");
  for (const name of chosen) {
    const document = { id: id(), name: "Untitled Project", floors: SCENARIOS[name]() };
    document.floors[0].name = `bench ${name}`;
    const { file, textBytes } = sealProject(work, name, document);
    writeFileSync(answers, JSON.stringify([file]));
    // The page counts its longest pause between timer ticks from the click on.
    await page(`async () => {
      window.__bench = { start: performance.now(), longest: 0, last: performance.now() };
      window.__bench.timer = setInterval(() => {
        const now = performance.now();
        window.__bench.longest = Math.max(window.__bench.longest, now - window.__bench.last);
        window.__bench.last = now;
      }, 10);
      document.getElementById("titlebar-open-project").click();
      return true;
    }`);
    const result = await app.waitFor(
      () =>
        page(
          `async (name, pictures) => {
            const stage = Konva.stages.filter((s) => s.container().isConnected && s.container().classList.contains("project")).at(-1);
            const layer = stage?.getLayers().find((l) => l.isVisible());
            if (!layer || document.querySelector("qz-modal")) return document.querySelector("qz-modal .content")?.textContent || false;
            const floorName = document.querySelector(".titlebar-edit-area #name")?.textContent;
            if (floorName !== name) return false;
            // Pictures show once their bitmaps are decoded, after the open.
            const drawnPictures = () => layer.find((n) => n.getAttr("editType") === "image").length;
            while (drawnPictures() < pictures) await new Promise((r) => setTimeout(r, 20));
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            const open = performance.now() - window.__bench.start;
            clearInterval(window.__bench.timer);
            const longest = Math.max(window.__bench.longest, performance.now() - window.__bench.last);
            const frames = (change) => {
              const times = [];
              for (let i = 0; i < 7; i++) {
                change(i);
                const t = performance.now();
                layer.draw();
                times.push(performance.now() - t);
              }
              return times.sort((a, b) => a - b)[3];
            };
            const pan = frames((i) => stage.x(stage.x() + (i % 2 ? -40 : 40)));
            const scale = stage.scaleX();
            const zoom = frames((i) => stage.scale({ x: scale * (i % 2 ? 1 : 1.1), y: scale * (i % 2 ? 1 : 1.1) }));
            stage.scale({ x: scale, y: scale });
            return { open, longest, pan, zoom };
          }`,
          `bench ${name}`,
          document.floors[0].images.length,
        ),
      `the open of ${name}`,
      600_000,
    );
    if (typeof result === "string") {
      console.log(`${name.padEnd(24)} refused: ${result}`);
      await page(`async () => { document.querySelector("qz-modal #OK")?.click(); return true; }`);
      continue;
    }
    const f = (v) => v.toFixed(0).padStart(8);
    console.log(
      `${name.padEnd(24)} ${(textBytes / 1e6).toFixed(1).padStart(7)} ${f(result.open)} ${f(result.longest).padStart(18)} ${f(result.pan)} ${f(result.zoom)}`,
    );
  }
} finally {
  await app.close();
  display.stop();
  await removeDir(work);
}
