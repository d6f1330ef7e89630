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

// The computation as the helpers spell it out, one record per step.
function stepwise(locator: CoverageInput) {
  const k = K;
  const deg = Math.PI / 180;
  const L = { x: k * locator.position.x, y: k * locator.position.y, z: k * locator.position.z };
  const params = coverageParameters(locator.model);
  const { tilt, dir } = tiltFromPitchRoll(locator.angles.pitch * deg, locator.angles.roll * deg);
  const heading = dir + locator.angles.yaw * deg;
  const axis = { p1: L, p2: { x: L.x + Math.cos(heading), y: L.y + Math.sin(heading), z: L.z } };
  const rMax = Math.tan(params.angle.max * deg) * L.z;
  const reach = k * params.distance.max;
  let dMax = 0;
  const max = circlePoints({ x: L.x, y: L.y }, rMax, 32).map((e) => {
    const n = rotateAroundAxis(e, axis, tilt);
    const r = { x: n.x - L.x, y: n.y - L.y, z: n.z - L.z };
    const w = normalizeVector(r);
    let A = r.z < 0 ? intersectGround(n, r) : { x: L.x + w.x * reach, y: L.y + w.y * reach, z: 0 };
    if (spatialDistance(A, L) > reach) {
      const q = normalizeVector({ x: A.x - L.x, y: A.y - L.y, z: A.z - L.z });
      A = { x: L.x + q.x * reach, y: L.y + q.y * reach, z: 0 };
    }
    dMax = Math.max(dMax, planarDistance(A, L));
    return { x: A.x, y: A.y, z: 0 };
  });
  const goodAngle = Math.min(params.angle.good + tilt / deg, 80);
  const rGood = Math.tan(params.angle.good * deg) * L.z;
  return { max, point: L, rMax, rGood, dMax, dGood: Math.tan(goodAngle * deg) * L.z };
}

describe("computeCoverage against the helpers step by step", () => {
  it("gives their numbers to the last bit", () => {
    let seed = 99;
    const rand = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
    const inputs: CoverageInput[] = [];
    for (let i = 0; i < 400; i++) {
      inputs.push({
        model: i % 3 === 0 ? "LX430-TOP-M2" : "LX320-V",
        position: { x: rand() * 200 - 100, y: rand() * 200 - 100, z: i % 17 === 0 ? 0 : rand() * 40 },
        angles: {
          yaw: rand() * 720 - 360,
          pitch: i % 2 ? rand() * 180 - 90 : 0,
          roll: i % 5 ? rand() * 180 - 90 : 0,
        },
      });
    }
    for (const [pitch, roll, z] of [
      [90, 0, 3],
      [0, 90, 3],
      [90, 90, 3],
      [-90, 45, 3],
      [0, 0, -2],
      [NaN, 0, 3],
      [0, 0, NaN],
    ]) {
      inputs.push({
        model: "LX320-V",
        position: { x: 1, y: 2, z: z! },
        angles: { yaw: 30, pitch: pitch!, roll: roll! },
      });
    }
    const bits = (c: ReturnType<typeof stepwise>) => [
      c.point.x,
      c.point.y,
      c.point.z,
      c.rMax,
      c.rGood,
      c.dMax,
      c.dGood,
      ...c.max.flatMap((p) => [p.x, p.y, p.z]),
    ];
    for (const input of inputs) {
      const fast = bits(computeCoverage(input));
      const slow = bits(stepwise(input));
      expect(fast.length).toBe(slow.length);
      fast.forEach((v, i) => {
        if (!Object.is(v, slow[i])) throw new Error(`${JSON.stringify(input)}: value ${i} is ${v}, not ${slow[i]}`);
      });
    }
  });
});
