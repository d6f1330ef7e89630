import { describe, expect, it } from "vitest";
import {
  dimensionLabel,
  dimensionLength,
  dimensionTextPath,
  LABEL_END_ROOM,
  LABEL_OFFSET,
  newDimensionPoints,
} from "./dimension-label";

describe("a dimension's length label", () => {
  it.each<[number[], string]>([
    [[0, 10, 5, 10], "5m"],
    [[0, 0, 3, 4], "5m"],
    [[0, 0, 1, 1], "1.41m"],
    [[0, 0, 0.1, 0], "0.1m"],
    [[0, 0, 5.1, 0], "5.1m"],
    [[2, 3, 2, 3], "0m"],
    [[0, 0, 0.004, 0], "0m"],
    [[0, 0, 0.005, 0], "0.01m"],
    [[0, 0, 12345.678, 0], "12345.68m"],
    [[7, 3, 2, 3], "5m"],
  ])("%j is labelled %s", (points, label) => {
    expect(dimensionLabel(points)).toBe(label);
  });

  // A path "M x1 y1 L x2 y2" as numbers.
  const ends = (path: string): number[] => path.replace(/[ML]/g, " ").trim().split(/\s+/).map(Number);
  const close = (got: number[], want: number[]) => got.forEach((v, i) => expect(v).toBeCloseTo(want[i]!, 9));

  it("writes the label along the line from its first point, also when the line points left", () => {
    // Font size 1, a text narrower than the line: the path spans the line,
    // standing 0.4 off it on the glyphs' side (up for a line to the right,
    // down for one to the left, whose text is upside down).
    close(ends(dimensionTextPath([2, 3, 7, 3], 2, 1)), [2, 2.6, 7, 2.6]);
    close(ends(dimensionTextPath([7, 3, 2, 3], 2, 1)), [7, 3.4, 2, 3.4]);
    close(ends(dimensionTextPath([0, 0, 0, 4], 1, 1)), [0.4, 0, 0.4, 4]);
    expect(dimensionLength([7, 3, 2, 3])).toBe(5);
  });

  it.each([
    // A 6.33 m line at 19 % zoom: 60 screen pixels for a label of about 45
    // at 15 px, the font size in metres being 15 / (50 * 0.19).
    { points: [0, 0, 6.33, 0], textWidth: 4.7, fontSize: 1.58 },
    { points: [1, 1, 1.5, 1.5], textWidth: 3, fontSize: 1 },
    { points: [2, 3, 2, 3], textWidth: 2, fontSize: 1 },
  ])("never cuts the label: the path is longer than the text, centred on the line ($points)", (c) => {
    const [sx = 0, sy = 0, ex = 0, ey = 0] = ends(dimensionTextPath(c.points, c.textWidth, c.fontSize));
    const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = c.points;
    expect(Math.hypot(ex - sx, ey - sy)).toBeGreaterThanOrEqual(c.textWidth + c.fontSize * LABEL_END_ROOM * 2 - 1e-9);
    // Its middle stands off the line's middle by the offset, square to it.
    expect(Math.hypot((sx + ex) / 2 - (x1 + x2) / 2, (sy + ey) / 2 - (y1 + y2) / 2)).toBeCloseTo(
      c.fontSize * LABEL_OFFSET,
      9,
    );
  });

  it("makes a new dimension 5 m long to the right of the clicked point", () => {
    expect(newDimensionPoints({ x: 2, y: 3 })).toEqual([2, 3, 7, 3]);
    expect(dimensionLabel(newDimensionPoints({ x: -1.25, y: 0.5 }))).toBe("5m");
  });
});
