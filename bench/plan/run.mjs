// Runs the floor-plan benchmark page with the symbols drawn by their shapes as
// before and as the app draws them now, and prints the figures, the
// ratios the drawing is held to, and how the symbols compare with their
// shapes' drawing. In headless chromium, or with --webkit in WebKitGTK (the
// app's engine). Exits non-zero when the symbols do not compare equal.
// Usage: node bench/plan/run.mjs [--webkit] [--locators N] [--rounds N]
import { start, startServer } from "../../tests/browser/editor/harness.mjs";
import { resultInChromium, resultInWebKit } from "../page-result.mjs";

const webkit = process.argv.includes("--webkit");
const option = (name, otherwise) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? otherwise : Number(process.argv[at + 1]);
};
// Locators on the floor (200 by default, at most the floor limit of 1,000).
const LOCATORS = option("--locators", 200);
const TIMEOUT_MS = 1_200_000;

// Each drawing is run ROUNDS times, in turn with the other, and each figure
// is the median of its rounds: a first draw is one sample a run.
const ROUNDS = option("--rounds", 5);

async function runBoth() {
  const paths = [
    `/bench/plan/index.html?drawing=shapes&locators=${LOCATORS}`,
    `/bench/plan/index.html?locators=${LOCATORS}`,
  ];
  const runs = [[], []];
  const server = webkit ? await startServer() : await start();
  try {
    for (let round = 0; round < ROUNDS; round++) {
      for (const [i, path] of paths.entries()) {
        runs[i].push(
          webkit
            ? await resultInWebKit(`${server.baseUrl}${path}`, TIMEOUT_MS)
            : await resultInChromium(server.context, `${server.baseUrl}${path}`, TIMEOUT_MS),
        );
      }
    }
  } finally {
    await server.stop();
  }
  return runs.map(medianRun);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The run with each figure the median of the runs' (the comparison is the
// last run's).
function medianRun(runs) {
  const last = runs[runs.length - 1];
  const of = (pick) => median(runs.map(pick));
  return {
    ...last,
    firstDrawMs: of((r) => r.firstDrawMs),
    firstDrawSpread: [Math.min(...runs.map((r) => r.firstDrawMs)), Math.max(...runs.map((r) => r.firstDrawMs))],
    copiedMs: of((r) => r.copiedMs),
    firstLooks: { ms: of((r) => r.firstLooks.ms), longestWait: of((r) => r.firstLooks.longestWait) },
    rounds: runs,
    rows: last.rows.map((row, i) =>
      Object.fromEntries(Object.keys(row).map((key) => [key, of((r) => r.rows[i][key])])),
    ),
    comparison: Object.fromEntries(
      Object.keys(last.comparison).map((zoom) => {
        const all = runs.map((r) => r.comparison[zoom]);
        return [zoom, all.find((c) => !c.passed) ?? last.comparison[zoom]];
      }),
    ),
  };
}

const [before, now] = await runBoth();
const ms = (v) => v.toFixed(1).padStart(8);
const ratio = (a, b) => (a / b).toFixed(2).padStart(6);
const line = (what, a, b, withRatio = true) =>
  console.log(`  ${what.padEnd(30)}${ms(a)}${ms(b)}${withRatio ? ratio(b, a) : ""}`);

console.log(
  `${webkit ? "WebKitGTK" : "chromium"}, drawing ${now.page.width} x ${now.page.height} px at pixel ratio ${now.page.pixelRatio}`,
);
console.log(
  `8000 x 6000 px picture (${(now.dataUrlBytes / 1e6).toFixed(1)} MB as a data URL) under ${now.locators} locators on 160 x 120 m`,
);
console.log(`  ${"median ms".padEnd(30)}${"shapes".padStart(8)}${"copies".padStart(8)}${"ratio".padStart(6)}`);
line("open to first draw", before.firstDrawMs, now.firstDrawMs);
const spread = ([low, high]) => `${low.toFixed(0)}-${high.toFixed(0)}`;
console.log(
  `    (range of the rounds: shapes ${spread(before.firstDrawSpread)}, copies ${spread(now.firstDrawSpread)})`,
);
line("open to every symbol copied", before.copiedMs, now.copiedMs);
line("first draw to every look drawn", before.firstLooks.ms, now.firstLooks.ms, false);
line("  longest wait for a task then", before.firstLooks.longestWait, now.firstLooks.longestWait, false);
for (const [i, r] of now.rows.entries()) {
  const b = before.rows[i];
  line(`pan at ${r.zoom} %`, b.pan, r.pan);
  line(`zoom step at ${r.zoom} %`, b.zoomStep, r.zoomStep);
  line(`pan without locators at ${r.zoom} %`, b.panWithout, r.panWithout);
  line(`zoom step to a new zoom`, b.newZoomStep, r.newZoomStep);
  line(`pan without locators then`, b.newPanWithout, r.newPanWithout);
  line(`next pointer move at ${r.zoom} %`, b.hitGraph, r.hitGraph, false);
  line(`looks drawn after the zoom`, b.looksMs, r.looksMs, false);
  line(`  longest wait for a task then`, b.longestWait, r.longestWait, false);
}
console.log("  (shapes: hit graph drawn with every frame; copies: drawn on the next pointer move)");
console.log("  (zoom step: back and forth between two zooms; to a new zoom: one no frame was drawn at before)");
// Each round's figures at 10 %, copies, to show their spread.
console.log("rounds at 10 %, copies: pan / zoom step / new zoom / pan without (ms), looks after the first draw (ms)");
for (const r of now.rounds) {
  const at = r.rows.find((row) => row.zoom === 10);
  console.log(
    `  ${[at.pan, at.zoomStep, at.newZoomStep, at.panWithout].map((v) => v.toFixed(1)).join(" / ")}` +
      `  ratios ${(at.pan / at.panWithout).toFixed(2)} / ${(at.zoomStep / at.panWithout).toFixed(2)} / ` +
      `${(at.newZoomStep / at.newPanWithout).toFixed(2)}, looks ${r.firstLooks.ms.toFixed(0)}`,
  );
}

const aims = [];
const at10 = now.rows.find((r) => r.zoom === 10);
for (const [what, value] of [
  ["pan", at10.pan],
  ["zoom step", at10.zoomStep],
]) {
  const times = value / at10.panWithout;
  aims.push([`${what} at 10 %, times the pan without locators`, times, times <= 2]);
}
const newTimes = at10.newZoomStep / at10.newPanWithout;
console.log(`  (a zoom step to a new zoom at 10 % takes ${newTimes.toFixed(2)} times the pan without locators)`);
aims.push(["every look drawn after the first draw, seconds", now.firstLooks.ms / 1000, now.firstLooks.ms <= 1000]);
aims.push(["every look drawn after the zoom to 10 %, seconds", at10.looksMs / 1000, at10.looksMs <= 1000]);
for (const r of now.rows.filter((row) => row.zoom === 100 || row.zoom === 300)) {
  const b = before.rows.find((row) => row.zoom === r.zoom);
  aims.push([`pan at ${r.zoom} %, times before`, r.pan / b.pan, r.pan <= b.pan]);
  aims.push([`zoom step at ${r.zoom} %, times before`, r.zoomStep / b.zoomStep, r.zoomStep <= b.zoomStep]);
}
// The open is mostly the picture's decoding, the same code in both, which
// swings by a fifth between rounds of one drawing: its range is printed.
aims.push(["first draw, times before", now.firstDrawMs / before.firstDrawMs, now.firstDrawMs <= before.firstDrawMs]);
console.log("aims");
for (const [what, value, met] of aims) {
  console.log(`  ${what.padEnd(52)}${value.toFixed(2).padStart(6)}  ${met ? "met" : "NOT MET"}`);
}

let equal = true;
console.log("symbols copied against drawn by their shapes");
for (const [zoom, c] of Object.entries(now.comparison)) {
  equal &&= c.passed;
  const share = ((c.darkening.copies / c.darkening.reference - 1) * 100).toFixed(1);
  console.log(
    `  at ${zoom} %: ${c.passed ? "equal" : "DIFFERENT"}: ${c.beyond} of ${c.values} channel values beyond the ` +
      `tolerance, ${c.differing} differ at all; darkening ${share} % off` +
      (c.examples.length ? `\n    ${c.examples.join("\n    ")}` : ""),
  );
}
process.exit(equal ? 0 : 1);
