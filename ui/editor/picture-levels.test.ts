import { describe, expect, it } from "vitest";
import { levelCount, levelFor, screenPixelsPerPixel, visiblePart } from "./picture-levels";

const scale = (s: number, e = 0, f = 0) => ({ a: s, b: 0, c: 0, d: s, e, f });

describe("the copy a picture is drawn from", () => {
  it.each([
    [2, 0],
    [1, 0],
    [0.6, 0],
    [0.5, 1],
    [0.3, 1],
    [0.25, 2],
    [0.01, 5],
  ])("%d screen pixels per picture pixel: level %d (of 6)", (pixels, level) => {
    expect(levelFor(pixels, 5)).toBe(level);
  });

  it("measures a turned picture by its stretch, not its axes", () => {
    const turn = Math.PI / 6;
    expect(
      screenPixelsPerPixel({
        a: 0.5 * Math.cos(turn),
        b: 0.5 * Math.sin(turn),
        c: -0.5 * Math.sin(turn),
        d: 0.5 * Math.cos(turn),
        e: 0,
        f: 0,
      }),
    ).toBeCloseTo(0.5, 12);
  });

  it("halves an 8000 px scan down to under 256 px", () => {
    expect(levelCount(8000, 6000)).toBe(6);
    expect(levelCount(200, 100)).toBe(1);
  });
});

describe("the part of a picture on screen", () => {
  const size = { width: 8000, height: 6000 };
  const view = { width: 1000, height: 600 };
  it("is the whole picture when it fits", () => {
    expect(visiblePart(scale(0.1), view, size)).toEqual({ x: 0, y: 0, width: 8000, height: 6000 });
  });
  it("is cut to the view, a pixel wider each side", () => {
    expect(visiblePart(scale(1, -2000, -1000), view, size)).toEqual({ x: 1999, y: 999, width: 1002, height: 602 });
  });
  it("is nothing when the picture is off screen", () => {
    expect(visiblePart(scale(1, 2000, 0), view, size)).toBeNull();
  });
});
