import { describe, expect, it } from "vitest";
import { axisEnds, gridLines } from "./grid-lines";

describe("gridLines", () => {
  it("draws one line per whole metre of a 30 × 20 m floor", () => {
    const { vertical, horizontal } = gridLines({ width: 30, height: 20 });
    expect(vertical).toHaveLength(31);
    expect(horizontal).toHaveLength(21);
    expect(vertical.filter((l) => l.strong).map((l) => l.points[0])).toEqual([0, 5, 10, 15, 20, 25, 30]);
    expect(horizontal.filter((l) => l.strong).map((l) => l.points[1])).toEqual([0, 5, 10, 15, 20]);
    expect(vertical[7]!.points).toEqual([7, 0, 7, 20]);
    expect(horizontal[3]!.points).toEqual([0, 3, 30, 3]);
  });

  it("stops vertical lines at the last whole metre but runs horizontal ones the full width", () => {
    const { vertical, horizontal } = gridLines({ width: 12.5, height: 2 });
    expect(vertical.map((l) => l.points[0])).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect(horizontal.map((l) => l.points)).toEqual([
      [0, 0, 12.5, 0],
      [0, 1, 12.5, 1],
      [0, 2, 12.5, 2],
    ]);
  });

  it.each([
    [0, 0, 1, 1],
    [0.5, 0.99, 1, 1],
    [-3, 4, 0, 5],
    [NaN, Infinity, 0, 0],
  ])("floor %d × %d gives %d vertical and %d horizontal lines", (width, height, v, h) => {
    const lines = gridLines({ width, height });
    expect(lines.vertical).toHaveLength(v);
    expect(lines.horizontal).toHaveLength(h);
  });
});

describe("axisEnds", () => {
  it("runs past the floor's far edges by 0.3 m", () => {
    expect(axisEnds({ width: 30, height: 20, origin: { x: 10, y: 10 } })).toEqual({
      x: { x: 20.3, y: 0 },
      y: { x: 0, y: 10.3 },
    });
  });
});
