import { describe, expect, it } from "vitest";
import type { Locator } from "../project/document";
import { computeCoverage } from "./coverage";
import {
  boundingBox,
  boxContains,
  boxesOverlap,
  constraintPath,
  drawableSurface,
  floorExtent,
  footprintLevels,
  gradientStops,
  intersectBoxes,
  planFootprint,
  sameExtent,
  surfaceSize,
  unionBoxes,
} from "./heatmap-plan";

const floor = { width: 30, height: 20, origin: { x: 10, y: 10 } };
const extent = floorExtent(floor);
const size = surfaceSize(floor);

function locator(z: number, extra: Partial<Locator> = {}): Locator {
  return {
    id: "l",
    name: "",
    model: "LX320-V",
    mac: "",
    locked: false,
    position: { x: 0, y: 0, z },
    angles: { yaw: 0, pitch: 0, roll: 0 },
    ...extra,
  };
}

describe("floor raster", () => {
  it("measures the extent in the origin's frame", () => {
    expect(extent).toEqual({ left: -10, top: -10, right: 20, bottom: 10 });
  });

  it.each([
    [30, 20, 90, 60],
    [30.9, 20.5, 92, 61],
    [0, 20, 0, 60],
    [-1, 5, 0, 15],
    [NaN, 5, 0, 15],
  ])("%d × %d m is %d × %d pixels", (width, height, w, h) => {
    expect(surfaceSize({ width, height })).toEqual({ width: w, height: h });
  });

  it.each([
    [{ width: 90, height: 60 }, true],
    [{ width: 0, height: 60 }, false],
    [{ width: 90, height: 0 }, false],
    [{ width: 20000, height: 10 }, false],
  ])("%j drawable: %s", (s, drawable) => {
    expect(drawableSurface(s)).toBe(drawable);
  });

  it("compares extents number by number", () => {
    expect(sameExtent(null, extent)).toBe(false);
    expect(sameExtent({ ...extent }, extent)).toBe(true);
    expect(sameExtent({ ...extent, right: 21 }, extent)).toBe(false);
  });
});

describe("gradientStops", () => {
  // Expected offsets: 0, rGood / dMax / 2, dGood / dMax, 1, each held within 0..1.
  it.each([
    ["level at 3 m", locator(3), [0, 0.4268, 0.8536, 1]],
    ["TOP model level at 3 m", locator(3, { model: "LX430-TOP-M2" }), [0, 0.1591, 0.3181, 1]],
    ["level at 10 m", locator(10), [0, 0.4891, 0.9781, 1]],
    // dGood 15.8606 m past dMax 15.7432 m: the third stop sits on the rim.
    ["level at 10.3 m", locator(10.3), [0, 0.5037, 1, 1]],
    ["level at 12 m", locator(12), [0, 0.5869, 1, 1]],
    // rGood / 2 past the rim as well: white up to the rim.
    ["level at 30 m", locator(30), [0, 1, 1, 1]],
    ["pitched 20° at 4 m", locator(4, { angles: { yaw: 0, pitch: 20, roll: 0 } }), [0, 0.1732, 0.9745, 1]],
    ["pitched 20° at 5 m", locator(5, { angles: { yaw: 0, pitch: 20, roll: 0 } }), [0, 0.2165, 1, 1]],
    ["TOP model level at 60 m", locator(60, { model: "LX430-TOP-M2" }), [0, 0.9159, 1, 1]],
  ])("%s: %j", (_what, l, expected) => {
    const stops = gradientStops(computeCoverage(l));
    expect(stops).not.toBeNull();
    stops!.forEach((offset, i) => expect(offset).toBeCloseTo(expected[i]!, 4));
  });

  it("has none for a footprint without extent (height 0)", () => {
    expect(gradientStops(computeCoverage(locator(0)))).toBeNull();
  });

  it("has none for values that are not numbers", () => {
    const coverage = computeCoverage(locator(3));
    expect(gradientStops({ ...coverage, dGood: NaN })).toBeNull();
    expect(gradientStops({ ...coverage, rGood: Infinity })).toBeNull();
    expect(gradientStops({ ...coverage, dMax: Infinity })).toBeNull();
  });
});

describe("pixel boxes", () => {
  it("widens the bounds by two pixels and cuts them to the surface", () => {
    expect(
      boundingBox(
        [
          { x: 10.5, y: 20.2 },
          { x: 30.1, y: 25 },
        ],
        size,
      ),
    ).toEqual({ x: 8, y: 18, width: 25, height: 9 });
    expect(
      boundingBox(
        [
          { x: -50, y: -50 },
          { x: 200, y: 10 },
        ],
        size,
      ),
    ).toEqual({ x: 0, y: 0, width: 90, height: 12 });
    expect(
      boundingBox(
        [
          { x: 100, y: 5 },
          { x: 120, y: 9 },
        ],
        size,
      ),
    ).toBeNull();
    expect(boundingBox([], size)).toBeNull();
  });

  it("intersects and unites boxes", () => {
    const a = { x: 0, y: 0, width: 10, height: 10 };
    const b = { x: 5, y: 8, width: 10, height: 10 };
    expect(intersectBoxes(a, b)).toEqual({ x: 5, y: 8, width: 5, height: 2 });
    expect(intersectBoxes(a, { x: 10, y: 0, width: 3, height: 3 })).toBeNull();
    expect(unionBoxes(null, a)).toEqual(a);
    expect(unionBoxes(a, b)).toEqual({ x: 0, y: 0, width: 15, height: 18 });
  });
});

describe("planFootprint", () => {
  it("moves the footprint into raster pixels from the floor's corner", () => {
    const plan = planFootprint(locator(3, { position: { x: 2, y: -1, z: 3 } }), extent, size)!;
    expect(plan.centre).toEqual({ x: 36, y: 27 });
    expect(plan.path).toHaveLength(32);
    expect(plan.path[0]!.x).toBeCloseTo(36 + 5.4121 * 3, 3);
    expect(plan.box).toEqual({ x: 17, y: 8, width: 38, height: 38 });
    expect(plan.clip).toBeNull();
  });

  it("places constraint vertices relative to the locator and cuts the box to them", () => {
    const l = locator(3, {
      position: { x: 2, y: -1, z: 3 },
      constraint: [
        { x: 0, y: 0 },
        { x: 1, y: 0 },
        { x: 1, y: 2 },
      ],
    });
    expect(constraintPath(l, extent)).toEqual([
      { x: 36, y: 27 },
      { x: 39, y: 27 },
      { x: 39, y: 33 },
    ]);
    const plan = planFootprint(l, extent, size)!;
    expect(plan.box).toEqual({ x: 34, y: 25, width: 7, height: 10 });
    expect(plan.clipBox).toEqual({ x: 34, y: 25, width: 7, height: 10 });
    // A polygon larger than the footprint: the cut covers the polygon's box,
    // the locator changes only the footprint's.
    const wide = planFootprint(
      {
        ...l,
        constraint: [
          { x: -20, y: -20 },
          { x: 20, y: -20 },
          { x: 0, y: 20 },
        ],
      },
      extent,
      size,
    )!;
    expect(wide.clipBox).toEqual({ x: 0, y: 0, width: 90, height: 60 });
    expect(wide.box).toEqual({ x: 17, y: 8, width: 38, height: 38 });
  });

  it.each([
    ["level at 12 m", locator(12), 15.7432],
    ["pitched 20° at 5 m", locator(5, { angles: { yaw: 0, pitch: 20, roll: 0 } }), 17.7784],
  ])("plans a locator whose good zone reaches past its rim: %s", (_what, l, dMax) => {
    const plan = planFootprint(l, extent, size)!;
    expect(plan).not.toBeNull();
    expect(plan.radius / 3).toBeCloseTo(dMax, 4);
    expect(plan.stops[2]).toBe(1);
    expect(plan.stops[3]).toBe(1);
  });

  it.each([
    ["height 0", locator(0)],
    ["negative height", locator(-3)],
    ["a position that is not a number", locator(3, { position: { x: NaN, y: 0, z: 3 } })],
    ["an angle that is not a number", locator(3, { angles: { yaw: 0, pitch: NaN, roll: 0 } })],
    ["an infinite height", locator(Infinity)],
    [
      "a vertex that is not a number",
      locator(3, {
        constraint: [
          { x: 0, y: 0 },
          { x: NaN, y: 1 },
          { x: 1, y: 1 },
        ],
      }),
    ],
    ["no position at all", { ...locator(3), position: undefined as unknown as Locator["position"] }],
    ["coverage entirely off the floor", locator(3, { position: { x: 100, y: 0, z: 3 } })],
    [
      "a polygon entirely off the floor",
      locator(3, {
        constraint: [
          { x: 50, y: 0 },
          { x: 51, y: 0 },
          { x: 51, y: 1 },
        ],
      }),
    ],
    ["an empty polygon", locator(3, { constraint: [] })],
  ])("draws nothing for %s", (_what, l) => {
    expect(planFootprint(l, extent, size)).toBeNull();
  });
});

describe("footprintLevels", () => {
  // 60 x 40 m, origin in the middle; a level locator at 3 m reaches 5.41 m.
  const wide = { width: 60, height: 40, origin: { x: 30, y: 20 } };
  const wideExtent = floorExtent(wide);
  const wideSize = surfaceSize(wide);
  const at = (x: number, y: number, extra: Partial<Locator> = {}) =>
    planFootprint(locator(3, { position: { x, y, z: 3 }, ...extra }), wideExtent, wideSize)!;

  it("puts each locator one level above the highest earlier one it shares a pixel with", () => {
    const a = at(-20, 0);
    const b = at(-5, 0);
    const c = at(10, 0);
    const overlapsC = at(14, 0);
    const d = at(-20, 14);
    const onBoth = at(18, 4);
    // d shares no pixel with anything before it: level 0, though it comes late.
    expect(footprintLevels([a, b, c, overlapsC, d, onBoth])).toEqual([[a, b, c, d], [overlapsC], [onBoth]]);
  });

  it("keeps the order of every two locators that share a pixel, and of each level", () => {
    const a = at(0, 0);
    const b = at(2, 0);
    const c = at(20, 0);
    const onA = at(-2, 0);
    expect(footprintLevels([a, b, c, onA])).toEqual([[a, c], [b], [onA]]);
  });

  it("counts the polygon's box, which its cut writes, as the locator's", () => {
    // The footprint ends 5.41 m out, the polygon reaches 9 m: a neighbour 14 m
    // away touches only the polygon's box.
    const cut = at(0, 0, {
      constraint: [
        { x: -9, y: -1 },
        { x: 1, y: -1 },
        { x: 1, y: 1 },
      ],
    });
    expect(cut.reach.x).toBeLessThan(cut.box.x);
    const neighbour = at(-14, 0);
    expect(footprintLevels([cut, neighbour])).toEqual([[cut], [neighbour]]);
    expect(footprintLevels([at(0, 0), neighbour]).length).toBe(1);
  });

  it("has no levels for no plans", () => {
    expect(footprintLevels([])).toEqual([]);
  });
});

describe("box tests", () => {
  const a = { x: 0, y: 0, width: 10, height: 10 };
  it.each([
    ["inside", { x: 2, y: 2, width: 3, height: 3 }, true, true],
    ["the same box", a, true, true],
    ["crossing an edge", { x: 8, y: 8, width: 5, height: 5 }, true, false],
    ["touching the right edge", { x: 10, y: 0, width: 3, height: 3 }, false, false],
    ["touching the bottom edge", { x: 0, y: 10, width: 3, height: 3 }, false, false],
    ["apart", { x: 20, y: 20, width: 3, height: 3 }, false, false],
  ])("a box %s overlaps: %s, lies within: %s", (_what, b, overlaps, within) => {
    expect(boxesOverlap(a, b)).toBe(overlaps);
    expect(boxesOverlap(b, a)).toBe(overlaps);
    expect(boxContains(a, b)).toBe(within);
  });
});
