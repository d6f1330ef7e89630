import { describe, expect, it } from "vitest";
import { roundDecimals } from "./round-decimals";

describe("roundDecimals", () => {
  it.each([
    [1.23456, undefined, 1.235],
    [2, undefined, 2],
    [0.1 + 0.2, undefined, 0.3],
    [1.0005, 3, 1], // the stored double lies just below the tie
    [0.5, 0, 1],
    [-0.5, 0, -1], // exact ties go away from zero
    [2.5, 0, 3],
    [-1.25, 1, -1.3],
    [12.3456789, 2, 12.35],
    [1e21, 3, 1e21],
  ])("roundDecimals(%s, %s) is %s", (value, digits, expected) => {
    expect(roundDecimals(value, digits)).toBe(expected);
  });

  it("keeps not-a-number", () => {
    expect(roundDecimals(Number.NaN)).toBeNaN();
  });
});
