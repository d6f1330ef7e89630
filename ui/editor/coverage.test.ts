import { describe, expect, it } from "vitest";
import {
  circlePoints,
  computeCoverage,
  coverageParameters,
  intersectGround,
  normalizeVector,
  planarDistance,
  rotateAroundAxis,
  spatialDistance,
  tiltFromPitchRoll,
  type CoverageInput,
} from "./coverage";
import { gradientStops } from "./heatmap-plan";

const K = 3; // raster pixels per metre
const at = (model: string, z: number, yaw = 0, pitch = 0, roll = 0): CoverageInput => ({
  model,
  position: { x: 2, y: -1, z },
  angles: { yaw, pitch, roll },
});

// Footprint reach in metres from the locator, per ring point.
function reaches(input: CoverageInput): number[] {
  const c = computeCoverage(input);
  return c.max.map((p) => planarDistance(p, c.point) / K);
}

describe("coverageParameters", () => {
  it.each([
    ["LX430-TOP-M2", 61, 80, 60],
    ["LX210-M2", 57, 61, 18],
    ["LX320-M2", 57, 61, 18],
    ["LX320-V", 57, 61, 18],
    ["LX320-K", 57, 61, 18],
    ["lx430-top-m2", 57, 61, 18],
    ["LX999-TOP", 57, 61, 18],
    ["", 57, 61, 18],
  ])("%s", (model, good, max, distance) => {
    expect(coverageParameters(model)).toEqual({ angle: { good, max }, distance: { max: distance } });
  });

  it("gives a fresh record each call", () => {
    coverageParameters("LX320-V").angle.good = 1;
    expect(coverageParameters("LX320-V").angle.good).toBe(57);
  });
});

describe("geometry helpers", () => {
  it("normalises, and falls back to straight up for tiny vectors", () => {
    expect(normalizeVector({ x: 3, y: 0, z: 4 })).toEqual({ x: 0.6, y: 0, z: 0.8 });
    expect(normalizeVector({ x: 1e-7, y: 0, z: 0 })).toEqual({ x: 0, y: 0, z: 1 });
    expect(normalizeVector({ x: NaN, y: 0, z: 0 })).toEqual({ x: 0, y: 0, z: 1 });
  });

  it.each([
    [0, 0, 0, 0],
    [20, 0, 20, 0],
    [0, 20, 20, 90],
    [-20, 0, 20, 180],
  ])("tilt of pitch %d roll %d is %d° towards %d°", (pitch, roll, tilt, dir) => {
    const r = tiltFromPitchRoll((pitch * Math.PI) / 180, (roll * Math.PI) / 180);
    expect((r.tilt * 180) / Math.PI).toBeCloseTo(tilt, 9);
    expect((r.dir * 180) / Math.PI).toBeCloseTo(dir, 9);
  });

  it("rotates right-handed about an axis through p1", () => {
    const axis = { p1: { x: 1, y: 1, z: 0 }, p2: { x: 1, y: 1, z: 5 } };
    const p = rotateAroundAxis({ x: 2, y: 1, z: 3 }, axis, Math.PI / 2);
    expect(p.x).toBeCloseTo(1, 12);
    expect(p.y).toBeCloseTo(2, 12);
    expect(p.z).toBeCloseTo(3, 12);
  });

  it("lays circle points from +x towards +y", () => {
    const points = circlePoints({ x: 10, y: 20 }, 2, 4);
    const rounded = points.map((p) => [Math.round(p.x * 1e9) / 1e9, Math.round(p.y * 1e9) / 1e9, p.z]);
    expect(rounded).toEqual([
      [12, 20, 0],
      [10, 22, 0],
      [8, 20, 0],
      [10, 18, 0],
    ]);
    expect(circlePoints({ x: 0, y: 0 }, 1)).toHaveLength(32);
  });

  it("meets the floor and measures distances", () => {
    expect(intersectGround({ x: 1, y: 2, z: 4 }, { x: 1, y: -1, z: -2 })).toEqual({ x: 3, y: 0, z: 0 });
    expect(planarDistance({ x: 0, y: 0 }, { x: 3, y: 4 })).toBe(5);
    expect(spatialDistance({ x: 0, y: 0, z: 0 }, { x: 2, y: 3, z: 6 })).toBe(7);
  });
});

describe("computeCoverage", () => {
  it("places the locator at position × 3", () => {
    expect(computeCoverage(at("LX320-V", 3)).point).toEqual({ x: 6, y: -3, z: 9 });
  });

  // model, height, footprint radius, rGood, dGood, dMax (metres), stops
  it.each([
    ["LX320-V", 3, 5.4121, 4.6196, 4.6196, 5.4121, [0, 0.4268, 0.8536, 1]],
    ["LX430-TOP-M2", 3, 17.0138, 5.4121, 5.4121, 17.0138, [0, 0.1591, 0.3181, 1]],
  ])("level %s at %d m", (model, z, radius, rGood, dGood, dMax, stops) => {
    const c = computeCoverage(at(model, z));
    for (const r of reaches(at(model, z))) expect(r).toBeCloseTo(radius, 4);
    expect(c.rGood / K).toBeCloseTo(rGood, 4);
    expect(c.dGood / K).toBeCloseTo(dGood, 4);
    expect(c.dMax / K).toBeCloseTo(dMax, 4);
    const offsets = gradientStops(c);
    expect(offsets).not.toBeNull();
    offsets!.forEach((offset, i) => expect(offset).toBeCloseTo(stops[i]!, 4));
  });

  it("pulls a high ring in to the slant range", () => {
    const c = computeCoverage(at("LX320-M2", 10));
    expect(c.rMax / K).toBeCloseTo(18.0405, 4);
    for (const r of reaches(at("LX320-M2", 10))) expect(r).toBeCloseTo(15.7432, 4);
    for (const p of c.max) expect(spatialDistance(p, c.point) / K).toBeCloseTo(Math.hypot(15.7432, 10), 3);
    expect(c.dGood / K).toBeCloseTo(15.3986, 4);
    expect(c.dGood / c.dMax).toBeCloseTo(0.9781, 4);
  });

  it("stretches a pitched footprint towards +y", () => {
    const c = computeCoverage(at("LX320-V", 3, 0, 20));
    const r = reaches(at("LX320-V", 3, 0, 20));
    expect(r[8]).toBeCloseTo(17.7784, 4); // +y: down on screen
    expect(r[24]).toBeCloseTo(2.6079, 4); // -y
    expect(c.max[8]!.y).toBeGreaterThan(c.point.y);
    expect(c.dMax / K).toBeCloseTo(17.7784, 4);
    expect(c.dGood / K).toBeCloseTo(12.9944, 4);
  });

  it("turns the long side with the yaw", () => {
    const c = computeCoverage(at("LX320-V", 3, 90, 20));
    const r = reaches(at("LX320-V", 3, 90, 20));
    const longest = r.indexOf(Math.max(...r));
    const p = c.max[longest]!;
    expect(r[longest]).toBeCloseTo(17.7784, 4);
    expect(p.x - c.point.x).toBeLessThan(-17.7 * K); // towards -x
    expect(Math.abs(p.y - c.point.y)).toBeLessThan(1e-6);
    expect(c.max.every((q) => q.z === 0)).toBe(true);
  });

  it("caps the widened good angle at 80°", () => {
    const c = computeCoverage(at("LX430-TOP-M2", 3, 0, 30));
    expect(c.dGood).toBeCloseTo(Math.tan((80 * Math.PI) / 180) * 9, 9);
  });
});
