// Runs the floor-plan benchmark page and prints its figures: in headless
// chromium, or with --webkit in WebKitGTK (the app's engine).
// Usage: node bench/plan/run.mjs [--webkit]
import { start, startServer } from "../../tests/browser/editor/harness.mjs";
import { openInWebKit } from "../heatmap/webkit.mjs";

const webkit = process.argv.includes("--webkit");
const path = `/bench/plan/index.html${process.argv.includes("--split") ? "?split" : ""}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const TIMEOUT_MS = 600000;

async function runBench() {
  if (webkit) {
    const server = await startServer();
    try {
      const browser = await openInWebKit(`${server.baseUrl}${path}`);
      try {
        const until = Date.now() + TIMEOUT_MS;
        for (;;) {
          const state = await browser.evaluate("{ result: window.benchResult, error: window.benchError }");
          if (state?.error) throw new Error(state.error);
          if (state?.result) return state.result;
          if (Date.now() > until) throw new Error("the benchmark did not finish");
          await sleep(1000);
        }
      } finally {
        await browser.stop();
      }
    } finally {
      await server.stop();
    }
  }
  const { context, baseUrl, stop } = await start();
  try {
    const page = await context.newPage();
    page.on("pageerror", (error) => console.error("page error:", error.message));
    await page.goto(`${baseUrl}${path}`, { waitUntil: "commit" });
    await page.waitForFunction(() => window.benchResult || window.benchError, null, {
      timeout: TIMEOUT_MS,
      polling: 500,
    });
    const error = await page.evaluate(() => window.benchError);
    if (error) throw new Error(error);
    return await page.evaluate(() => window.benchResult);
  } finally {
    await stop();
  }
}

const { firstDrawMs, dataUrlBytes, rows, page } = await runBench();
const ms = (v) => v.toFixed(2).padStart(8);
console.log(
  `${webkit ? "WebKitGTK" : "chromium"}, drawing ${page.width} x ${page.height} px at pixel ratio ${page.pixelRatio}`,
);
console.log(
  `8000 x 6000 px picture (${(dataUrlBytes / 1e6).toFixed(1)} MB as a data URL) under 200 locators on 160 x 120 m`,
);
console.log(`  open to first draw ${ms(firstDrawMs)} ms`);
console.log("frames (median ms, layer draw with hit graph)");
for (const r of rows) console.log(`  ${r.what.padEnd(22)} ${String(r.zoom).padStart(4)} % ${ms(r.ms)}`);
