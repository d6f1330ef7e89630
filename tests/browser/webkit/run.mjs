// Browser tests in WebKitGTK, the engine the app draws with, where it draws
// otherwise than chromium: the large site's symbols copied from bitmaps
// against drawn by their shapes. Prints one line per test and a last line
// "N passed, M failed"; exits non-zero when a test failed.
import { startServer } from "../editor/harness.mjs";
import { openInWebKit } from "./browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(browser, expression, what, timeoutMs = 300_000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    // Before the page has loaded, the expression may not evaluate at all.
    const value = await browser.evaluate(expression).catch(() => undefined);
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(250);
  }
}

const server = await startServer();
let passed = 0;
let failed = 0;
try {
  const browser = await openInWebKit(`${server.baseUrl}/tests/browser/editor/index.html`);
  try {
    await waitFor(browser, 'document.body.dataset.ready === "true"', "the editor's test page");
    await browser.evaluate(
      'void document.fonts.load("12px Square").then(() => window.editorTest.compareLargeFloor([10, 100]))',
    );
    const results = await waitFor(browser, "window.symbolComparison", "the comparison");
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
    await browser.stop();
  }
} finally {
  await server.stop();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
