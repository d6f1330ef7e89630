// Opens a page of a loopback server in WebKitGTK, the engine the app draws
// with: MiniBrowser under WebKitWebDriver on an Xvfb display of its own.
// Everything started here is ended by its handle in `stop`.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { freePort } from "../chromium.mjs";

export const MINIBROWSER = process.env.TARNWICK_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

const OUTPUT_LINES = 60;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await check()) return;
    } catch {
      // not ready yet
    }
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function ended(child) {
  return new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once("exit", r)));
}

// Ends the child by its handle: SIGTERM, then SIGKILL when it is still
// there after five seconds.
async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
  await ended(child);
  clearTimeout(timer);
}

// Starts the display, the driver and a browser session showing `url` in a
// page of `width` × `height`; returns { evaluate(expression), output(), stop }.
export async function openInWebKit(url, { width = 1200, height = 700 } = {}) {
  const children = [];
  const output = [];
  const stop = async () => {
    for (const child of children.reverse()) await end(child);
  };
  try {
    let n = 400 + Math.floor(Math.random() * 400);
    while (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) n++;
    const xvfb = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: "ignore" });
    children.push(xvfb);
    await waitFor(() => existsSync(`/tmp/.X11-unix/X${n}`), "Xvfb");

    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env: { ...process.env, DISPLAY: `:${n}` },
      stdio: ["ignore", "pipe", "pipe"],
    });
    children.push(driver);
    // What the driver and the browser under it print, its last lines kept
    // for a caller that lost the page.
    for (const stream of [driver.stdout, driver.stderr]) {
      stream.setEncoding("utf8");
      stream.on("data", (text) => {
        output.push(...text.split("\n").filter((line) => line.trim() !== ""));
        output.splice(0, Math.max(0, output.length - OUTPUT_LINES));
      });
    }
    const base = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await fetch(`${base}/status`)).ok, "WebKitWebDriver");
    // A driver whose browser has gone may never answer: every request has
    // a time limit.
    const request = async (method, path, body, timeoutMs = 60_000) => {
      const response = await fetch(`${base}${path}`, {
        method,
        headers: { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeoutMs),
      });
      const answer = await response.json();
      if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
      return answer.value;
    };
    const created = await request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] } } },
    });
    const session = `${base}/session/${created.sessionId}`.slice(base.length);
    const evaluate = (expression) =>
      request("POST", `${session}/execute/sync`, { script: `return JSON.stringify(${expression});`, args: [] }).then(
        (text) => (text === undefined ? undefined : JSON.parse(text)),
      );
    // The page, not the window with its tool bar, gets the size asked for.
    await request("POST", `${session}/window/rect`, { width, height });
    const inner = await evaluate("[innerWidth, innerHeight]");
    await request("POST", `${session}/window/rect`, { width: 2 * width - inner[0], height: 2 * height - inner[1] });
    await request("POST", `${session}/url`, { url });
    const close = stop;
    return {
      evaluate,
      // The last lines the driver and the browser printed.
      output: () => output.join("\n"),
      async stop() {
        await request("DELETE", session, undefined, 5000).catch(() => {});
        await close();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
