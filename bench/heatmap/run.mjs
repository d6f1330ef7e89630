// Runs the heat-map benchmark page and prints its figures: in headless
// chromium, with --webkit in WebKitGTK (the app's engine, MiniBrowser on an
// Xvfb display of its own), with --both in one and then the other.
// Usage: node bench/heatmap/run.mjs [--webkit | --both] [--render-only | --frames-only | --passes]
//          [--render-rounds=N] [--rounds=N]
// --passes times each kind of pass of the whole picture alone instead.
// Exits non-zero when a heat map differs from the reference's (the page
// fails then); an aim missed is printed, as a figure of this machine.
import { loadavg } from "node:os";
import { start, startServer } from "../../tests/browser/editor/harness.mjs";
import { resultInChromium, resultInWebKit } from "../page-result.mjs";

const args = process.argv.slice(2);
const query = new URLSearchParams();
if (args.includes("--render-only")) query.set("render-only", "");
if (args.includes("--frames-only")) query.set("frames-only", "");
for (const name of ["rounds", "render-rounds"]) {
  const arg = args.find((a) => a.startsWith(`--${name}=`));
  if (arg) query.set(name, arg.slice(name.length + 3));
}
const page = args.includes("--passes") ? "passes" : "index";
const path = `/bench/heatmap/${page}.html${query.size ? `?${query}` : ""}`;
const engines = args.includes("--both")
  ? ["chromium", "webkit"]
  : args.includes("--webkit")
    ? ["webkit"]
    : ["chromium"];

const TIMEOUT_MS = 1200000;
const ENGINE_NAMES = { chromium: "chromium", webkit: "WebKitGTK" };
// What the heat map must do in WebKitGTK, the app's engine: the whole
// picture with 200 locators within a frame at 60 Hz on 100 x 60 m, within
// two on 500 x 300 m.
const AIMS = [
  { width: 100, height: 60, locators: 200, ms: 16 },
  { width: 500, height: 300, locators: 200, ms: 33 },
];

// Loads the page in the chosen engine and waits for its result.
async function runBench(engine) {
  const server = engine === "webkit" ? await startServer() : await start();
  try {
    return engine === "webkit"
      ? await resultInWebKit(`${server.baseUrl}${path}`, TIMEOUT_MS)
      : await resultInChromium(server.context, `${server.baseUrl}${path}`, TIMEOUT_MS);
  } finally {
    await server.stop();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => v.toFixed(2).padStart(8);
const load = () =>
  loadavg()
    .map((v) => v.toFixed(1))
    .join(" ");

// Prints the render figures round by round; returns the aims missed.
function printRender(engine, render) {
  const missed = [];
  console.log("renderHeatmap, ms per render, round by round (each the mean of several renders), then the median;");
  console.log("  whole: the whole picture drawn (a floor opened, a new history); reference: every pass over the");
  console.log("  whole surface; moved: one locator moved 2 m (a history step); unchanged: no locator changed");
  console.log("  (a save, a step on a picture); ratio: reference / whole. Every picture equals the reference's.");
  // The lowest per-floor median of the ratios, and the lowest single round.
  let lowest = { ratio: Infinity, where: "" };
  let lowestRound = { ratio: Infinity, where: "" };
  for (const r of render) {
    const ratios = r.rounds.map((x) => x.referenceMs / x.fastMs);
    console.log(`  ${r.floor}, ${r.locators} locators`);
    const line = (label, values, format = ms) =>
      console.log(`    ${label.padEnd(10)}${values.map(format).join("")}   median ${format(median(values)).trim()}`);
    line(
      "whole",
      r.rounds.map((x) => x.fastMs),
    );
    line(
      "reference",
      r.rounds.map((x) => x.referenceMs),
    );
    line("ratio", ratios, (v) => `${v.toFixed(2)}x`.padStart(8));
    line(
      "moved",
      r.rounds.map((x) => x.movedMs),
    );
    line(
      "unchanged",
      r.rounds.map((x) => x.unchangedMs),
    );
    const where = `${r.floor}, ${r.locators} locators`;
    if (median(ratios) < lowest.ratio) lowest = { ratio: median(ratios), where };
    if (Math.min(...ratios) < lowestRound.ratio) lowestRound = { ratio: Math.min(...ratios), where };
  }
  console.log("aims:");
  if (engine === "webkit") {
    for (const aim of AIMS) {
      const row = render.find((r) => r.width === aim.width && r.height === aim.height && r.locators === aim.locators);
      if (!row) continue;
      const whole = median(row.rounds.map((x) => x.fastMs));
      const met = whole < aim.ms;
      if (!met) missed.push(`${row.floor} with ${aim.locators} locators under ${aim.ms} ms`);
      console.log(
        `  ${row.floor}, ${aim.locators} locators, whole picture under ${aim.ms} ms: median ${whole.toFixed(2)} ms, ` +
          `slowest round ${Math.max(...row.rounds.map((x) => x.fastMs)).toFixed(2)} ms: ${met ? "met" : "MISSED"}`,
      );
    }
  } else {
    console.log("  (the time aims are for WebKitGTK, the app's engine)");
  }
  const met = lowest.ratio >= 1;
  if (!met) missed.push("the whole picture never slower than the reference");
  console.log(
    `  the whole picture never slower than the reference: lowest median ratio ${lowest.ratio.toFixed(2)} ` +
      `(${lowest.where}): ${met ? "met" : "MISSED"}; lowest single round ${lowestRound.ratio.toFixed(2)} ` +
      `(${lowestRound.where})`,
  );
  return missed;
}

function printPasses(passes) {
  console.log("the whole picture's passes, each kind timed alone over all locators (median of rounds, ms,");
  console.log("and its share of the whole paint); the kinds take turns, round by round");
  for (const r of passes) {
    const whole = r.ms["whole paint"];
    console.log(`  ${r.floor}, ${r.locators} locators in ${r.levels} levels`);
    for (const [name, value] of Object.entries(r.ms)) {
      const share = name === "reference" || name === "whole paint" ? "" : `${((100 * value) / whole).toFixed(0)} %`;
      console.log(`    ${name.padEnd(26)}${ms(value)}  ${share.padStart(5)}`);
    }
  }
}

function printFrames(rows, differences) {
  console.log("frames, 200 locators on 100 x 60 m (best median of rounds, ms, layer draw with hit graph)");
  console.log(
    "  shadows: off; bitmap = as drawn, copied from pre-blurred bitmaps; canvas = blurred by the canvas on every draw",
  );
  console.log("                       off     bitmap     canvas   bitmap/off");
  const at = (what, zoom, shadows) => rows.find((r) => r.what === what && r.zoom === zoom && r.shadows === shadows).ms;
  for (const what of ["pan", "zoom step"]) {
    for (const zoom of [...new Set(rows.map((r) => r.zoom))]) {
      const off = at(what, zoom, "off");
      const bitmap = at(what, zoom, "bitmap");
      console.log(
        `  ${what.padEnd(10)} ${String(zoom).padStart(4)} % ${ms(off)}   ${ms(bitmap)}   ${ms(at(what, zoom, "canvas"))}   ${(bitmap / off).toFixed(2).padStart(6)}x`,
      );
    }
  }
  console.log("the whole drawing over a white page: largest channel difference, channel values that differ,");
  console.log("and the darkening by the shadows (sum over all channels) of the bitmaps against the canvas's own");
  for (const d of differences) {
    const darkening = d.darkening === undefined ? "" : `   ${d.darkening.toFixed(3)}`;
    console.log(
      `  ${d.what.padEnd(26)} ${String(d.zoom).padStart(4)} % ${String(d.largest).padStart(5)} ${String(d.differing).padStart(9)}${darkening}`,
    );
  }
}

const missed = [];
for (const engine of engines) {
  const before = load();
  const { render = [], rows = [], differences, passes, page } = await runBench(engine);
  console.log(
    `${ENGINE_NAMES[engine]}${page ? `, drawing ${page.width} x ${page.height} px at pixel ratio ${page.pixelRatio}` : ""}; ` +
      `load average ${before} before, ${load()} after`,
  );
  if (passes) printPasses(passes);
  if (render.length) missed.push(...printRender(engine, render).map((aim) => `${ENGINE_NAMES[engine]}: ${aim}`));
  if (rows.length) printFrames(rows, differences);
}
if (missed.length) console.log(`aims missed: ${missed.join("; ")}`);
