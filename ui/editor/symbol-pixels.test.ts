import { describe, expect, it } from "vitest";
import {
  alphaBounds,
  alphaOf,
  cropPixels,
  darkened,
  darkerSteps,
  keptShare,
  MOST_DARKER_STEPS,
  silhouette,
  touchesEdge,
} from "./symbol-pixels";

// A picture `width` pixels across from rows of alphas; each pixel's colour is
// (10 × its index, 200, 255) where it is not clear.
function picture(rows: number[][]): { rgba: Uint8ClampedArray; width: number; height: number } {
  const width = rows[0]!.length;
  const rgba = new Uint8ClampedArray(width * rows.length * 4);
  rows.flat().forEach((alpha, i) => {
    if (alpha > 0) rgba.set([10 * i, 200, 255, alpha], i * 4);
  });
  return { rgba, width, height: rows.length };
}

describe("where a picture's pixels lie", () => {
  it.each([
    [
      "nothing",
      [
        [0, 0],
        [0, 0],
      ],
      null,
      false,
    ],
    [
      "one pixel inside",
      [
        [0, 0, 0],
        [0, 9, 0],
        [0, 0, 0],
      ],
      { left: 1, top: 1, width: 1, height: 1 },
      false,
    ],
    [
      "a pixel on the left edge",
      [
        [0, 0, 0],
        [1, 0, 0],
        [0, 0, 0],
      ],
      { left: 0, top: 1, width: 1, height: 1 },
      true,
    ],
    [
      "a pixel on the bottom edge",
      [
        [0, 0, 0],
        [0, 0, 0],
        [0, 0, 255],
      ],
      { left: 2, top: 2, width: 1, height: 1 },
      true,
    ],
    [
      "two far apart",
      [
        [0, 0, 0, 0],
        [0, 5, 0, 0],
        [0, 0, 0, 7],
        [0, 0, 0, 0],
      ],
      { left: 1, top: 1, width: 3, height: 2 },
      true,
    ],
    [
      "a wide picture",
      [
        [0, 0, 0, 0, 0],
        [0, 0, 3, 0, 0],
      ],
      { left: 2, top: 1, width: 1, height: 1 },
      true,
    ],
  ])("%s", (_, rows, bounds, edge) => {
    const { rgba, width, height } = picture(rows);
    expect(alphaBounds(rgba, width, height)).toEqual(bounds);
    expect(touchesEdge(rgba, width, height)).toBe(edge);
  });

  it("cuts out a rectangle and reads its alpha", () => {
    const { rgba, width } = picture([
      [0, 0, 0, 0],
      [0, 5, 6, 0],
      [0, 7, 8, 0],
    ]);
    const cut = cropPixels(rgba, width, { left: 1, top: 1, width: 2, height: 2 });
    expect([...alphaOf(cut)]).toEqual([5, 6, 7, 8]);
    expect([...cut.subarray(0, 4)]).toEqual([50, 200, 255, 5]);
    expect([...cut.subarray(12, 16)]).toEqual([100, 200, 255, 8]);
  });
});

describe("darker copies", () => {
  it.each([
    [255, 0],
    [254, 0],
    [253, 1],
    [251, 1],
    [250, 1],
    [249, 2],
    [128, 32],
    [2, 63],
    [1, 64],
    [0, 64],
  ])("white %d at a symbol's middle darkens it by %d steps", (white, steps) => {
    expect(darkerSteps(white)).toBe(steps);
  });

  it("keeps the colours by the steps' share, rounded, and the alpha as it is", () => {
    const { rgba } = picture([[255, 128]]);
    expect(keptShare(1)).toBeCloseTo(251 / 255, 12);
    // (0, 200, 255) and (10, 200, 255) kept by 251/255 and 155/255.
    expect([...darkened(rgba, 1)]).toEqual([0, 197, 251, 255, 10, 197, 251, 128]);
    expect([...darkened(rgba, 25)]).toEqual([0, 122, 155, 255, 6, 122, 155, 128]);
    expect([...darkened(rgba, 0)]).toEqual([...rgba]);
  });

  it("is the silhouette at the most steps", () => {
    const { rgba } = picture([[255, 1, 0, 77]]);
    expect([...darkened(rgba, MOST_DARKER_STEPS)]).toEqual([...silhouette(rgba)]);
    expect([...silhouette(rgba)]).toEqual([0, 0, 0, 255, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 77]);
  });
});
