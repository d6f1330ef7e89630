import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it, vi } from "vitest";
import { loadFonts } from "./fonts";

// The families that the style sheets of this folder declare with @font-face.
function declaredFamilies(): string[] {
  const here = dirname(fileURLToPath(import.meta.url));
  return readdirSync(here)
    .filter((name) => name.endsWith(".css"))
    .flatMap((name) => [
      ...readFileSync(join(here, name), "utf8").matchAll(/@font-face\s*\{[^}]*font-family:\s*"([^"]+)"/g),
    ])
    .map((match) => match[1]!);
}

const realFonts = Object.getOwnPropertyDescriptor(document, "fonts");

function fakeFonts(load: (font: string, text?: string) => Promise<FontFace[]>): ReturnType<typeof vi.fn> {
  const spy = vi.fn(load);
  Object.defineProperty(document, "fonts", { configurable: true, value: { load: spy } });
  return spy;
}

afterEach(() => {
  vi.restoreAllMocks();
  if (realFonts) Object.defineProperty(document, "fonts", realFonts);
  else delete (document as { fonts?: unknown }).fonts;
});

describe("loadFonts", () => {
  it("waits for every face the style sheet declares, each asked for with text", async () => {
    const load = fakeFonts(async () => [{} as FontFace]);
    await loadFonts();
    const asked = load.mock.calls.map(([font]) => /^\d+px "([^"]+)"$/.exec(font)?.[1]);
    expect(asked.sort()).toEqual(declaredFamilies().sort());
    expect(declaredFamilies()).toHaveLength(3);
    for (const [, text] of load.mock.calls) expect(text).toMatch(/\S/);
  });

  it("retries a missing face once after the page has loaded and reports it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const load = fakeFonts(async (font) => (font.includes("Number") ? [] : [{} as FontFace]));
    await loadFonts();
    expect(load.mock.calls.filter(([font]) => font.includes("Number"))).toHaveLength(2);
    expect(warn).toHaveBeenCalledWith("font not loaded:", "Number");
  });

  it("settles when a load fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    fakeFonts(async () => {
      throw new Error("bad font");
    });
    await expect(loadFonts()).resolves.toBeUndefined();
  });
});
