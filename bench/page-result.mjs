// Loads a benchmark page and waits for what it sets on its window: its
// `benchResult`, or its `benchError`, thrown here. In headless chromium (a
// context of tests/browser/editor/harness.mjs) or in WebKitGTK.
import { openInWebKit } from "../tests/browser/webkit/browser.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function resultInChromium(context, url, timeoutMs) {
  const page = await context.newPage();
  try {
    page.on("pageerror", (error) => console.error("page error:", error.message));
    await page.goto(url, { waitUntil: "commit" });
    await page.waitForFunction(() => window.benchResult || window.benchError, null, {
      timeout: timeoutMs,
      polling: 500,
    });
    const error = await page.evaluate(() => window.benchError);
    if (error) throw new Error(error);
    return await page.evaluate(() => window.benchResult);
  } finally {
    await page.close();
  }
}

export async function resultInWebKit(url, timeoutMs) {
  const browser = await openInWebKit(url);
  try {
    const until = Date.now() + timeoutMs;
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
}
