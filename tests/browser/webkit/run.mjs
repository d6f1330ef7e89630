// Browser tests in WebKitGTK, the engine the app draws with, where it draws
// otherwise than chromium: the large site's symbols copied from bitmaps
// against drawn by their shapes, where the model labels show on their
// symbols, and the heat map after every kind of change against its
// whole-surface reference. Each test runs in a browser of its own. Prints one line per test and a last line
// "N passed, M failed"; exits non-zero when a test failed.
//
// Under Xvfb, WebKitGTK composites through Mesa's software renderer, which
// now and then crashes the web process on a loaded machine (the crash is
// inside swrast_dri.so, under WebKit's compositor). A run whose web process
// crashed says so and is run again in a new browser, up to ATTEMPTS runs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { root, startServer } from "../editor/harness.mjs";
import { checkHeatmapChanges, HEATMAP_CHANGES_NAME } from "../editor/heatmap.tests.mjs";
import { LABEL_ZOOMS, labelFailures } from "../editor/label-checks.mjs";
import { openInWebKit } from "./browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const ATTEMPTS = 3;

const outDir = join(root, "test-results/webkit");
mkdirSync(outDir, { recursive: true });

class WebProcessCrashed extends Error {}

// Waits until `expression` is truthy in the page. Gives up once the page's
// `progress` expression has not changed for `stallMs`, or after `timeoutMs`,
// and then says what the page was waiting for.
async function waitFor(browser, expression, what, { progress = "null", stallMs = 120_000, timeoutMs = 600_000 } = {}) {
  const started = Date.now();
  let last;
  let lastChange = started;
  let lastError;
  for (;;) {
    // Before the page has loaded, the expression may not evaluate at all.
    const state = await browser.evaluate(`[${expression}, ${progress}]`).catch((error) => {
      lastError = error;
      return undefined;
    });
    if (state?.[0]) return state[0];
    if (browser.output().includes("WebProcess CRASHED")) {
      throw new WebProcessCrashed(`the web process crashed while waiting for ${what}, last at ${last}`);
    }
    const now = Date.now();
    const step = JSON.stringify(state?.[1]);
    if (step !== last) [last, lastChange] = [step, now];
    if (now - lastChange > stallMs || now - started > timeoutMs) {
      const waiting = await browser
        .evaluate("window.editorTest?.waitingFor()")
        .catch((error) => `no answer: ${error.message}`);
      throw new Error(
        `timed out waiting for ${what} after ${Math.round((now - started) / 1000)} s, last at ${last}: ` +
          `${JSON.stringify(waiting)}${lastError ? `; last error: ${lastError.message}` : ""}\n` +
          `the browser printed:\n${browser.output()}`,
      );
    }
    await sleep(250);
  }
}

// Runs `script` (an expression giving a promise) in the editor's test page,
// in a browser of its own; resolves to what the promise gives. `progress`
// is an expression that changes while the page gets on.
async function inWebKit(baseUrl, script, what, progress = "null") {
  const browser = await openInWebKit(`${baseUrl}/tests/browser/editor/index.html`);
  try {
    await waitFor(browser, 'document.body.dataset.ready === "true"', "the editor's test page");
    await browser.evaluate(
      `void document.fonts.load("12px Square").then(() => ${script}).then(
        (value) => { window.__answer = { value }; },
        (error) => { window.__answer = { error: String(error) }; })`,
    );
    const answer = await waitFor(browser, "window.__answer", what, { progress });
    if ("error" in answer) throw new Error(`${what} failed: ${answer.error}`);
    return answer.value;
  } finally {
    await browser.stop();
  }
}

// The same, run again in a new browser when the web process crashed.
async function inWebKitAgain(...args) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await inWebKit(...args);
    } catch (error) {
      if (!(error instanceof WebProcessCrashed) || attempt === ATTEMPTS) throw error;
      console.log(`     ${error.message}; once more`);
    }
  }
}

// Each test resolves to its failures, an empty list when it passed.
const tests = [
  {
    name: "the large site's symbols copied from bitmaps look as drawn by their shapes, at 10 % and 100 %",
    async run(baseUrl) {
      const results = await inWebKitAgain(
        baseUrl,
        "window.editorTest.compareLargeFloor([10, 100])",
        "the comparison",
        "window.symbolComparisonStep",
      );
      return Object.entries(results)
        .filter(([, c]) => !c.passed)
        .map(
          ([zoom, c]) =>
            `at ${zoom} %: ${c.beyond} of ${c.values} channel values beyond the tolerance (worst by ${c.worst}), ` +
            `darkening ${c.darkening.copies} against ${c.darkening.reference}; ${c.examples.join("; ")}`,
        );
    },
  },
  {
    name: "each model's label shows inside its body, centred in its box above the light, copied and drawn alike",
    async run(baseUrl) {
      const { rows, pictures } = await inWebKitAgain(
        baseUrl,
        `(async (T) => ({
          rows: await T.labelInk(${JSON.stringify(LABEL_ZOOMS)}),
          pictures: { 100: await T.labelPicture(100, 4), 300: await T.labelPicture(300, 4) },
        }))(window.editorTest)`,
        "the labels",
      );
      // For a look: the labels over the dark window and over white, enlarged.
      for (const [zoom, png] of Object.entries(pictures))
        writeFileSync(join(outDir, `symbol-labels-${zoom}.png`), Buffer.from(png.split(",")[1], "base64"));
      return labelFailures(rows);
    },
  },
  {
    name: HEATMAP_CHANGES_NAME,
    async run(baseUrl) {
      const results = await inWebKitAgain(
        baseUrl,
        'import("/tests/browser/editor/heatmap-changes.ts").then((m) => m.heatmapAfterChanges())',
        "the heat map",
      );
      const failures = [];
      checkHeatmapChanges(results, (condition, message) => {
        if (!condition) failures.push(message);
      });
      return failures;
    },
  },
];

const only = process.argv[2];
const server = await startServer();
let passed = 0;
let failed = 0;
try {
  for (const { name, run } of tests) {
    if (only && !name.includes(only)) continue;
    let failures;
    try {
      failures = await run(server.baseUrl);
    } catch (error) {
      failures = [String(error?.message ?? error)];
    }
    if (failures.length === 0) {
      passed++;
      console.log(`ok   ${name}`);
    } else {
      failed++;
      console.log(`FAIL ${name}\n     ${failures.join("\n").split("\n").join("\n     ")}`);
    }
  }
} finally {
  await server.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
