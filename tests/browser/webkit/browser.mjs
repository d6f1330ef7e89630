// Opens a page of a loopback server in WebKitGTK, the engine the app draws
// with: MiniBrowser under WebKitWebDriver on an Xvfb display of its own.
// Everything started here is ended by its handle in `stop`.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { freePort } from "../chromium.mjs";

export const MINIBROWSER = process.env.TARNWICK_MINIBROWSER ?? "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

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

// Starts the display, the driver and a browser session showing `url` in a
// page of `width` × `height`; returns { evaluate(expression), stop }.
export async function openInWebKit(url, { width = 1200, height = 700 } = {}) {
  const children = [];
  const stop = async () => {
    for (const child of children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await ended(child);
    }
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
      stdio: "ignore",
    });
    children.push(driver);
    const base = `http://127.0.0.1:${port}`;
    await waitFor(async () => (await fetch(`${base}/status`)).ok, "WebKitWebDriver");
    const request = async (method, path, body) => {
      const response = await fetch(`${base}${path}`, {
        method,
        headers: { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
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
      async stop() {
        await request("DELETE", session).catch(() => {});
        await close();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
