// Runs the heat-map benchmark page and prints its figures: in headless
// chromium, or with --webkit in WebKitGTK (the app's engine, MiniBrowser on
// an Xvfb display of its own).
// Usage: node bench/heatmap/run.mjs [--webkit] [--render-only | --frames-only] [--rounds=N]
import { start, startServer } from "../../tests/browser/editor/harness.mjs";
import { resultInChromium, resultInWebKit } from "../page-result.mjs";

const args = process.argv.slice(2);
const query = new URLSearchParams();
if (args.includes("--render-only")) query.set("render-only", "");
if (args.includes("--frames-only")) query.set("frames-only", "");
const rounds = args.find((a) => a.startsWith("--rounds="));
if (rounds) query.set("rounds", rounds.slice("--rounds=".length));
const path = `/bench/heatmap/index.html${query.size ? `?${query}` : ""}`;
const webkit = args.includes("--webkit");

const TIMEOUT_MS = 1200000;

// Loads the page in the chosen engine and waits for its result.
async function runBench() {
  const server = webkit ? await startServer() : await start();
  try {
    return webkit
      ? await resultInWebKit(`${server.baseUrl}${path}`, TIMEOUT_MS)
      : await resultInChromium(server.context, `${server.baseUrl}${path}`, TIMEOUT_MS);
  } finally {
    await server.stop();
  }
}

const { render, rows, differences, page } = await runBench();
const ms = (v) => v.toFixed(2).padStart(8);
console.log(
  `${webkit ? "WebKitGTK" : "chromium"}, drawing ${page.width} x ${page.height} px at pixel ratio ${page.pixelRatio}`,
);
if (render.length) {
  console.log("renderHeatmap (median ms; fast and reference pictures identical on every floor)");
  console.log("                                  fast   reference   ratio");
  for (const r of render) {
    console.log(
      `  ${r.floor.padEnd(12)} ${String(r.locators).padStart(4)} locators ${ms(r.fastMs)} ${ms(r.referenceMs)}   ${r.ratio.toFixed(1).padStart(5)}x`,
    );
  }
}
if (rows.length) {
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
