import { describe, expect, it } from "vitest";
import {
  levelCount,
  levelFor,
  levelSize,
  screenPixelsPerPixel,
  smallestLevelAtLeast,
  thumbnailSize,
  visiblePart,
} from "./picture-levels";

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

describe("a picture's thumbnail", () => {
  const box = { width: 528, height: 252 };

  it.each([
    [8000, 6000, { width: 528, height: 396 }],
    [16_384, 16_384, { width: 528, height: 528 }],
    [16_384, 1000, { width: 4129, height: 252 }],
    [300, 100, { width: 300, height: 100 }],
    [1, 1, { width: 1, height: 1 }],
  ])("covers the entry: %d x %d gives %o", (width, height, size) => {
    expect(thumbnailSize(width, height, box)).toEqual(size);
  });

  it("halves with rounding up, as the copies are made", () => {
    expect(levelSize(8000, 6001, 0)).toEqual({ width: 8000, height: 6001 });
    expect(levelSize(8000, 6001, 1)).toEqual({ width: 4000, height: 3001 });
    expect(levelSize(8000, 6001, 3)).toEqual({ width: 1000, height: 751 });
    expect(levelSize(3, 1, 5)).toEqual({ width: 1, height: 1 });
  });

  it.each<[string, number[], number]>([
    ["no copies made: the picture itself", [], 0],
    ["every copy made: the smallest still as large as the thumbnail", [1, 2, 3, 4, 5], 3],
    ["only a larger copy made", [1], 1],
    ["only copies smaller than the thumbnail made", [4, 5], 0],
    ["some copies made", [1, 2], 2],
  ])("%s", (_, made, level) => {
    // 8000 x 6000 halves to 4000, 2000, 1000, 500, 250; the thumbnail is 528 x 396.
    expect(smallestLevelAtLeast(8000, 6000, thumbnailSize(8000, 6000, box), (k) => made.includes(k))).toBe(level);
  });
});
