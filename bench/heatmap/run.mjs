// Runs the heat-map benchmark page in headless chromium and prints its
// figures. Usage: node bench/heatmap/run.mjs [--render-only]
import { start } from "../../tests/browser/editor/harness.mjs";

const { context, baseUrl, stop } = await start();
try {
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("page error:", error.message));
  await page.goto(`${baseUrl}/bench/heatmap/index.html${process.argv.includes("--render-only") ? "?render-only" : ""}`, { waitUntil: "commit" });
  await page.waitForFunction(() => window.benchResult || window.benchError, null, { timeout: 600000, polling: 500 });
  const error = await page.evaluate(() => window.benchError);
  if (error) throw new Error(error);
  const { render, rows, shadowDifference } = await page.evaluate(() => window.benchResult);
  const ms = (v) => v.toFixed(2).padStart(8);
  console.log("renderHeatmap (median ms)      fast   reference   ratio");
  for (const r of render) {
    console.log(`  ${r.floor.padEnd(12)} ${String(r.locators).padStart(4)} locators ${ms(r.fastMs)} ${ms(r.referenceMs)}   ${r.ratio.toFixed(1).padStart(5)}x`);
  }
  console.log("frames, 200 locators on 100 x 60 m (median ms, layer draw with hit graph)");
  for (const r of rows) {
    console.log(`  ${r.what.padEnd(10)} at ${String(r.zoom).padStart(4)} %, shadows ${r.shadows ? "on " : "off"} ${ms(r.ms)}`);
  }
  console.log(`largest channel difference with shadows on vs off, whole drawing at 100 %: ${shadowDifference}`);
} finally {
  await stop();
}
