// Browser tests in WebKitGTK, the engine the app draws with, where it draws
// otherwise than chromium: the large site's symbols copied from bitmaps
// against drawn by their shapes. Prints one line per test and a last line
// "N passed, M failed"; exits non-zero when a test failed.
//
// Under Xvfb, WebKitGTK composites through Mesa's software renderer, which
// now and then crashes the web process on a loaded machine (the crash is
// inside swrast_dri.so, under WebKit's compositor). A run whose web process
// crashed says so and is run again in a new browser, up to ATTEMPTS runs.
import { startServer } from "../editor/harness.mjs";
import { openInWebKit } from "./browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const ATTEMPTS = 3;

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

// The comparison at 10 % and 100 %, in a browser of its own.
async function compare(baseUrl) {
  const browser = await openInWebKit(`${baseUrl}/tests/browser/editor/index.html`);
  try {
    await waitFor(browser, 'document.body.dataset.ready === "true"', "the editor's test page");
    await browser.evaluate(
      'void document.fonts.load("12px Square").then(() => window.editorTest.compareLargeFloor([10, 100]))',
    );
    const results = await waitFor(
      browser,
      "window.symbolComparison ?? window.symbolComparisonError",
      "the comparison",
      { progress: "window.symbolComparisonStep" },
    );
    if (typeof results === "string") throw new Error(`the comparison failed: ${results}`);
    return results;
  } finally {
    await browser.stop();
  }
}

const server = await startServer();
let passed = 0;
let failed = 0;
try {
  let results;
  for (let attempt = 1; !results; attempt++) {
    try {
      results = await compare(server.baseUrl);
    } catch (error) {
      if (!(error instanceof WebProcessCrashed) || attempt === ATTEMPTS) throw error;
      console.log(`     ${error.message}; once more`);
    }
  }
  const name = "the large site's symbols copied from bitmaps look as drawn by their shapes, at 10 % and 100 %";
  const failures = Object.entries(results)
    .filter(([, c]) => !c.passed)
    .map(
      ([zoom, c]) =>
        `at ${zoom} %: ${c.beyond} of ${c.values} channel values beyond the tolerance (worst by ${c.worst}), ` +
        `darkening ${c.darkening.copies} against ${c.darkening.reference}; ${c.examples.join("; ")}`,
    );
  if (failures.length === 0) {
    passed++;
    console.log(`ok   ${name}`);
  } else {
    failed++;
    console.log(`FAIL ${name}\n     ${failures.join("\n     ")}`);
  }
} finally {
  await server.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
