// Drives the real application window: an Xvfb display, WebKitWebDriver, and
// the test build of the app (tarnwick-test --automation), each started here
// and ended by its pid.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "../..");
export const appBinary = process.env.TARNWICK_TEST_BINARY ?? join(root, "build/src/main/tarnwick-test");

function freePort() {
  return new Promise((done, failed) => {
    const server = createServer();
    server.once("error", failed);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Removes a test folder. The app may still be ending (writing its caches)
// when its session is gone, so this tries for a few seconds.
export async function removeDir(dir) {
  for (let attempt = 0; ; attempt++) {
    try {
      rmSync(dir, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt >= 50) throw error;
      await sleep(100);
    }
  }
}

// Waits until `check` gives a true value. The limit only stops a test that
// hangs: a loaded two-core machine may take many seconds where a fast one
// takes milliseconds, so it is generous.
export const WAIT_LIMIT_MS = 60_000;

async function waitFor(check, what, timeoutMs = WAIT_LIMIT_MS) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch {
      // not ready yet
    }
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// One Xvfb display for a whole test file.
export async function startDisplay() {
  if (process.env.TARNWICK_DISPLAY) return { display: process.env.TARNWICK_DISPLAY, stop() {} };
  for (let n = 90 + Math.floor(Math.random() * 400); ; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const xvfb = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
      stdio: "ignore",
    });
    try {
      await waitFor(() => existsSync(`/tmp/.X11-unix/X${n}`), "Xvfb");
    } catch (error) {
      xvfb.kill();
      throw error;
    }
    return {
      display: `:${n}`,
      stop() {
        xvfb.kill();
      },
    };
  }
}

// A WebDriver session on a fresh run of the app. `home` keeps the app's data
// folders (XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME) so a later session
// can start the app again on the same data.
export async function startApp({ display, home, env = {} } = {}) {
  const ownHome = !home;
  home ??= mkdtempSync(join(tmpdir(), "tarnwick-e2e-"));
  const port = await freePort();
  const output = [];
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  driver.stdout.on("data", (d) => output.push(d.toString()));
  driver.stderr.on("data", (d) => output.push(d.toString()));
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
    capabilities: {
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: appBinary, args: ["--automation"] },
      },
    },
  });
  const session = `/session/${created.sessionId}`;

  const app = {
    home,
    output,
    request: (method, path, body) => request(method, `${session}${path}`, body),
    // Runs `body` (an async function's source, taking `args`) in the page.
    async run(body, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        (${body})(...Array.from(arguments).slice(0, -1))
          .then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`;
      const result = await request("POST", `${session}/execute/async`, { script, args });
      if (result && "error" in result) throw new Error(result.error);
      return result?.value;
    },
    // Calls a native command from the page; gives {ok} or {err}.
    invoke(name, args) {
      return app.run(
        `async (name, args) => { try { return { ok: await window.__tarnwick.invoke(name, args) }; }
           catch (err) { return { err }; } }`,
        name,
        args,
      );
    },
    async waitFor(check, what, timeoutMs) {
      return waitFor(check, what, timeoutMs);
    },
    async close() {
      try {
        await request("DELETE", session);
      } catch {
        // the window may already be gone
      }
      driver.kill();
      await new Promise((r) => (driver.exitCode !== null ? r() : driver.once("exit", r)));
      if (ownHome) await removeDir(home);
    },
  };
  await waitFor(() => app.run("async () => document.readyState === 'complete' && !!window.__tarnwick"), "the page");
  return app;
}
