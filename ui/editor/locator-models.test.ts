import { describe, expect, it } from "vitest";
import { constraintOctagon, isLargeModel, locatorModels, modelLabel, modelLabels, symbolSize } from "./locator-models";

describe("locator models", () => {
  it("lists the catalogue in menu order", () => {
    expect(locatorModels.map((m) => [m.key, m.name])).toEqual([
      ["LX430-TOP-M2", "LX430-TOP-M2"],
      ["LX210-M2", "LX210-M2"],
      ["LX320-M2", "LX320-M2"],
      ["LX320-V", "LX320-V"],
      ["LX320-K", "LX320-K"],
    ]);
    expect(locatorModels.every((m) => m.svg.startsWith("<svg"))).toBe(true);
  });

  it.each([
    ["LX430-TOP-M2", "430", 1],
    ["LX210-M2", "210", 0.6],
    ["LX320-M2", "320", 0.6],
    ["LX320-V", "320", 0.6],
    ["LX320-K", "320", 0.6],
    ["LX999-TOP", "", 1],
    ["other", "", 0.6],
    ["constructor", "", 0.6],
    ["__proto__", "", 0.6],
    ["toString", "", 0.6],
  ])("%s: label %j, size %d", (model, label, size) => {
    expect(modelLabel(model)).toBe(label);
    expect(symbolSize(model)).toBe(size);
    expect(isLargeModel(model)).toBe(size === 1);
  });

  it("has a label for every catalogue model", () => {
    expect([...modelLabels.keys()].sort()).toEqual(locatorModels.map((m) => m.key).sort());
  });
});

describe("constraintOctagon", () => {
  // model, height, w, d
  it.each([
    ["LX320-V", 3, 4.6196, 3.2652],
    ["LX430-TOP-M2", 3, 5.4121, 3.8254],
    ["LX210-M2", 2, 3.0797, 2.1768],
  ])("%s at %d m: w %d, d %d", (model, z, w, d) => {
    const points = constraintOctagon(model, z);
    const expected = [
      [-w, 0],
      [-d, d],
      [0, w],
      [d, d],
      [w, 0],
      [d, -d],
      [0, -w],
      [-d, -d],
    ];
    expect(points).toHaveLength(8);
    points.forEach((p, i) => {
      expect(p.x).toBeCloseTo(expected[i]![0]!, 4);
      expect(p.y).toBeCloseTo(expected[i]![1]!, 4);
    });
  });

  it("uses the cosine of 4/π radians, not of 45°", () => {
    const [, second] = constraintOctagon("LX320-V", 3);
    const w = 3 * Math.tan((57 * Math.PI) / 180);
    expect(second!.y / w).toBeCloseTo(0.70681, 5);
  });

  it("collapses to the locator at height 0", () => {
    for (const p of constraintOctagon("LX320-V", 0)) {
      expect(Math.abs(p.x)).toBe(0);
      expect(Math.abs(p.y)).toBe(0);
    }
  });
});
