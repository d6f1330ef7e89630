// Starts what the editor's browser tests and the heat-map benchmark need: a
// Vite server on loopback serving the repository, and Debian's chromium
// through playwright-core with a fresh profile. Both are ended by their pid /
// handle in `stop`. The server alone serves the benchmark's WebKit run.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM, CHROMIUM_ARGS, freePort } from "../chromium.mjs";

export const root = resolve(import.meta.dirname, "../../..");

async function waitForHttp(url, child, timeoutMs = 60_000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`vite exited with ${child.exitCode}`);
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > until) throw new Error(`vite did not answer at ${url}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Starts Vite on a free loopback port; returns { baseUrl, stop }.
export async function startServer() {
  const port = await freePort();
  const vite = spawn(
    process.execPath,
    // Each run has a port of its own, so a test run and a benchmark (or
    // another helper's run) may serve the repository at the same time.
    [
      join(root, "node_modules/vite/bin/vite.js"),
      "--config",
      join(root, "tests/browser/editor/vite.config.mjs"),
      "--port",
      String(port),
      "--bypass-lock",
    ],
    { cwd: root, stdio: ["ignore", "inherit", "inherit"] },
  );
  const baseUrl = `http://127.0.0.1:${port}`;
  const stop = async () => {
    if (vite.exitCode !== null) return;
    vite.kill("SIGTERM");
    await new Promise((r) => {
      const timer = setTimeout(() => {
        if (vite.exitCode === null) vite.kill("SIGKILL");
        r();
      }, 3000);
      vite.once("exit", () => {
        clearTimeout(timer);
        r();
      });
    });
  };
  try {
    await waitForHttp(`${baseUrl}/tests/browser/editor/index.html`, vite);
  } catch (error) {
    await stop();
    throw error;
  }
  return { baseUrl, stop };
}

// Starts Vite and chromium; returns { context, baseUrl, stop }.
export async function start() {
  const server = await startServer();
  const profile = mkdtempSync(join(tmpdir(), "tarnwick-editor-chromium-"));
  let browser;
  const stop = async () => {
    try {
      if (browser) await browser.close();
    } finally {
      await server.stop();
      rmSync(profile, { recursive: true, force: true });
    }
  };
  try {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      args: CHROMIUM_ARGS,
      headless: true,
      viewport: { width: 1200, height: 700 },
    });
    browser = context;
    return { context, baseUrl: server.baseUrl, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
