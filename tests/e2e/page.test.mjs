// The page in the real window: its first language, a language switch that
// survives a restart, the three fonts, the default project drawn, and a
// console without errors.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const shots = process.env.TARNWICK_SHOTS ?? resolve(import.meta.dirname, "../../test-results/e2e");

describe("the page in the real window", () => {
  let display;
  let home;
  let app;

  const newProjectText = () =>
    app.run(`async () => document.querySelector('#titlebar-new-project qz-i18n')?.textContent ?? null`);

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-page-"));
    app = await startApp({ display: display.display, home });
  });
  after(async () => {
    await app?.close();
    display?.stop();
    if (home) await removeDir(home);
  });

  it("starts in the first language of the list", async () => {
    assert.equal(await newProjectText(), "新建项目");
  });

  it("has the three faces loaded before anything draws with them", async () => {
    const faces = await app.run(`async () => {
      await document.fonts.ready;
      return ["Square", "NameSmile", "Number"].map((family) => document.fonts.check("16px " + family));
    }`);
    assert.deepEqual(faces, [true, true, true]);
  });

  it("draws the default project: one floor with four locators and the heat map", async () => {
    const drawn = await app.waitFor(
      () =>
        app.run(`async () => {
          const canvases = document.querySelectorAll(".project canvas");
          const counter = document.getElementById("counter-locators");
          return canvases.length > 0 ? { canvases: canvases.length, locators: counter?.textContent } : false;
        }`),
      "the drawing",
    );
    assert.ok(drawn.canvases >= 1, JSON.stringify(drawn));
    assert.equal(drawn.locators, "4");
    mkdirSync(shots, { recursive: true });
    const png = await app.request("GET", "/screenshot");
    writeFileSync(join(shots, "default-project.png"), Buffer.from(png, "base64"));
  });

  it("switches to fr-FR and keeps it over a restart", async () => {
    await app.run(`async () => {
      document.querySelector('#titlebar-language[data-id="fr-FR"]').click();
      return true;
    }`);
    assert.equal(await newProjectText(), "Nouveau projet");
    assert.deepEqual(await app.run(`async () => window.__tarnwickConsoleErrors`), []);
    await app.close();
    app = await startApp({ display: display.display, home });
    assert.equal(await newProjectText(), "Nouveau projet");
  });

  it("shows no errors on the console", async () => {
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await app.run(`async () => window.__tarnwickConsoleErrors`), []);
  });
});
