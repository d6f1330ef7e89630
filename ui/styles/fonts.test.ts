import { afterEach, describe, expect, it, vi } from "vitest";
import { loadFonts } from "./fonts";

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
  it("asks for each family with text it draws", async () => {
    const load = fakeFonts(async () => [{} as FontFace]);
    await loadFonts();
    expect(load.mock.calls).toEqual([
      ['16px "Square"', "LX430-TOP-M2"],
      ['16px "NameSmile"', "XY"],
      ['16px "Number"', "0123456789,"],
    ]);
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
