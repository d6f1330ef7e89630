// Runs every browser test (*.browser.mjs in this folder) in Debian's chromium
// against the widget test page served by Vite on a free loopback port. Prints
// one line per test and a final "N passed, M failed"; exits non-zero on any
// failure.
//
//   node tests/browser/run.mjs [name filter]
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM, CHROMIUM_ARGS, freePort } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, "..", "..");
const artifacts = join(repo, "test-results", "browser");

async function startVite(port) {
  const child = spawn(
    process.execPath,
    [
      join(repo, "node_modules", "vite", "bin", "vite.js"),
      "--config",
      join(here, "vite.config.mjs"),
      "--port",
      String(port),
    ],
    { cwd: repo, stdio: ["ignore", "pipe", "pipe"] },
  );
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const url = `http://127.0.0.1:${port}/widgets.html`;
  // A cold start of Vite on a loaded machine can take many seconds; the
  // limit only stops a server that never answers.
  const until = Date.now() + 60_000;
  while (Date.now() < until) {
    if (child.exitCode !== null) throw new Error(`vite ended early:\n${output}`);
    try {
      const response = await fetch(url);
      if (response.ok) return { child, url };
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  child.kill("SIGTERM");
  throw new Error(`vite did not answer on ${url}:\n${output}`);
}

// The native bridge the page expects before any of its scripts run.
function installFakeBridge() {
  const calls = [];
  window.__tarnwickCalls = calls;
  window.__tarnwick = {
    platform: "windows",
    invoke: async (name, args) => {
      calls.push({ name, args });
      return null;
    },
    listen: async () => () => {},
  };
}

async function loadTests(filter) {
  const tests = [];
  const files = readdirSync(here)
    .filter((name) => name.endsWith(".browser.mjs"))
    .sort();
  for (const file of files) {
    const module = await import(pathToFileURL(join(here, file)).href);
    for (const [name, run] of Object.entries(module.tests ?? {})) {
      const full = `${file.replace(".browser.mjs", "")}: ${name}`;
      if (filter === undefined || full.includes(filter)) tests.push({ name: full, run });
    }
  }
  return tests;
}

async function main() {
  const filter = process.argv[2];
  const tests = await loadTests(filter);
  mkdirSync(artifacts, { recursive: true });
  const profile = mkdtempSync(join(tmpdir(), "tarnwick-chromium-"));
  let vite;
  let browser;
  let passed = 0;
  let failed = 0;
  try {
    vite = await startVite(await freePort());
    browser = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      args: CHROMIUM_ARGS,
      headless: true,
      viewport: { width: 800, height: 600 },
    });
    await browser.addInitScript(installFakeBridge);
    for (const test of tests) {
      const page = await browser.newPage();
      const errors = [];
      page.on("pageerror", (error) => errors.push(String(error)));
      try {
        await page.goto(vite.url);
        await page.waitForFunction(() => document.body.dataset.ready === "true");
        await page.evaluate(() => window.tw.ready);
        await test.run(page);
        if (errors.length > 0) throw new Error(`page errors: ${errors.join("; ")}`);
        passed++;
        console.log(`ok    ${test.name}`);
      } catch (error) {
        failed++;
        console.log(
          `FAIL  ${test.name}\n      ${String(error?.stack ?? error)
            .split("\n")
            .join("\n      ")}`,
        );
      } finally {
        await page.close();
      }
    }
  } finally {
    await browser?.close();
    if (vite) {
      vite.child.kill("SIGTERM");
      await new Promise((resolve) => (vite.child.exitCode !== null ? resolve() : vite.child.once("exit", resolve)));
    }
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 && tests.length > 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
});
