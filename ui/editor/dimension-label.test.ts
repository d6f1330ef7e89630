import { describe, expect, it } from "vitest";
import { dimensionLabel, dimensionLength, dimensionTextPath, newDimensionPoints } from "./dimension-label";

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

  it("writes the label along the line from its first point, also when the line points left", () => {
    expect(dimensionTextPath([7, 3, 2, 3])).toBe("M 7 3 L 2 3");
    expect(dimensionLength([7, 3, 2, 3])).toBe(5);
  });

  it("makes a new dimension 5 m long to the right of the clicked point", () => {
    expect(newDimensionPoints({ x: 2, y: 3 })).toEqual([2, 3, 7, 3]);
    expect(dimensionLabel(newDimensionPoints({ x: -1.25, y: 0.5 }))).toBe("5m");
  });
});
