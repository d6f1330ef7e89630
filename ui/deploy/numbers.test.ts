import { describe, expect, it } from "vitest";
import { FIELD_BOUNDS, passesNumberTest, type NumberField } from "./numbers";

const cases: readonly [field: NumberField, text: string, passes: boolean][] = [
  ["gisLng", "-123.456789", true],
  ["gisLat", "-24.5", true],
  ["gisLng", "180", true],
  ["gisLng", "181", false],
  ["gisLat", "90.0001", false],
  ["gisLng", "1e2", false],
  ["gisLng", "+12", false],
  ["gisLng", "12.", false],
  ["gisLng", ".5", false],
  ["gisLng", "", false],
  ["gisLng", " 12", false],
  ["gisAngle", "0", true],
  ["gisAngle", "-1", false],
  ["x", "-12.25", true],
  ["z", "123456789012", true],
  ["angle", "360", true],
  ["angle", "360.5", false],
  ["angle", "-0", true],
];

describe("the number test", () => {
  it.each(cases)("%s %j -> %s", (field, text, passes) => {
    expect(passesNumberTest(text, FIELD_BOUNDS[field])).toBe(passes);
  });
});
