// Text in Chinese, Japanese and Korean in the real window: the labels must be
// drawn with real glyphs, not the box a face shows for a character it lacks.
// Each language's sidebar and menu labels are drawn one character per cell,
// and every cell's picture is compared with the picture of a character that
// no face has. A screenshot of each language is kept for a look.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";
import { decodePng, regionKey } from "./png.mjs";

const shots = process.env.TARNWICK_SHOTS ?? resolve(import.meta.dirname, "../../test-results/e2e");
// Two code points of the last private-use plane, which no face covers.
const MISSING = ["\u{10FFFD}", "\u{10FFFC}"];

describe("CJK text in the real window", () => {
  let display;
  let home;
  let app;

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-text-"));
    app = await startApp({ display: display.display, home });
    mkdirSync(shots, { recursive: true });
  });
  after(async () => {
    await app?.close();
    display?.stop();
    if (home) await removeDir(home);
  });

  // Switches the language through its menu entry, as a click would.
  const switchTo = (lang) =>
    app.run(
      `async (lang) => {
        const entry = document.querySelector('#titlebar-language[data-id="' + lang + '"]');
        if (!entry) throw new Error("no language entry " + lang);
        entry.click();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return document.querySelector("#sidebar-item-floors qz-i18n").textContent;
      }`,
      lang,
    );

  // Draws `characters` one per cell in the sidebar labels' face, each cell
  // the same size, takes a screenshot and gives the pixels of every cell.
  async function cellPictures(characters) {
    const cells = await app.run(
      `async (characters) => {
        document.getElementById("cjk-probe")?.remove();
        const label = document.querySelector("#sidebar-item-floors qz-i18n");
        const style = getComputedStyle(label);
        const probe = document.createElement("div");
        probe.id = "cjk-probe";
        probe.style.cssText = "position: fixed; left: 100px; top: 60px; z-index: 2147483647; display: flex; gap: 4px;" +
          "background: #111; color: #fff; padding: 4px";
        for (const character of characters) {
          const cell = document.createElement("span");
          cell.textContent = character;
          cell.style.cssText = "display: inline-block; width: 40px; height: 40px; line-height: 40px; text-align: center;" +
            "font-family: " + style.fontFamily + "; font-size: 28px; font-weight: " + style.fontWeight;
          probe.append(cell);
        }
        document.body.append(probe);
        await document.fonts.ready;
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const scale = window.devicePixelRatio;
        return [...probe.children].map((cell) => {
          const r = cell.getBoundingClientRect();
          return { x: Math.round(r.left * scale), y: Math.round(r.top * scale),
                   width: Math.round(r.width * scale), height: Math.round(r.height * scale) };
        });
      }`,
      characters,
    );
    const screenshot = decodePng(Buffer.from(await app.request("GET", "/screenshot"), "base64"));
    await app.run(`async () => { document.getElementById("cjk-probe").remove(); return true; }`);
    assert.equal(cells.length, characters.length);
    return cells.map((cell) => regionKey(screenshot, cell));
  }

  // The distinct characters (no blanks, no ASCII) of the labels on screen.
  const labelCharacters = () =>
    app.run(`async () => {
      const texts = [...document.querySelectorAll(".sidebar qz-i18n, #titlebar qz-i18n")].map((l) => l.textContent);
      return [...new Set([...texts.join("")].filter((c) => c.codePointAt(0) > 0x2e7f))];
    }`);

  for (const [lang, floors] of [
    ["zh-CN", "楼层"],
    ["ja-JP", null],
    ["ko-KR", null],
  ]) {
    it(`draws the ${lang} labels with glyphs, not boxes`, { timeout: 120_000 }, async () => {
      const shown = await switchTo(lang);
      if (floors !== null) assert.equal(shown, floors);
      writeFileSync(join(shots, `text-${lang}.png`), Buffer.from(await app.request("GET", "/screenshot"), "base64"));

      const characters = await labelCharacters();
      assert.ok(characters.length >= 8, `only ${characters.length} CJK characters in the ${lang} labels`);
      const pictures = await cellPictures([...MISSING, ...characters]);
      const [box, otherBox, ...glyphs] = pictures;
      // A character no face has is drawn as the one box, whichever it is.
      assert.equal(box, otherBox, "two missing characters are drawn differently");
      const boxes = characters.filter((_, i) => glyphs[i] === box);
      assert.deepEqual(boxes, [], `${lang} characters drawn as the box`);
      // Real glyphs have shapes of their own.
      const shapes = new Set(glyphs).size;
      assert.ok(shapes > characters.length * 0.9, `${characters.length} characters in only ${shapes} shapes`);
    });
  }
});
