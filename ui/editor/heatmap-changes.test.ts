import { describe, expect, it } from "vitest";
import type { Locator } from "../project/document";
import { changedRegions, disjointRegions, footprintKey, type PaintedFootprint } from "./heatmap-changes";
import { boxesOverlap, type PixelBox } from "./heatmap-plan";

const size = { width: 300, height: 180 };
const whole = [{ x: 0, y: 0, width: 300, height: 180 }];

const box = (x: number, y: number, width = 10, height = 10): PixelBox => ({ x, y, width, height });
const drawn = (key: string, b: PixelBox): PaintedFootprint => ({ key, box: b });

// Three footprints apart from each other, one overlapping the first.
const a = drawn("a", box(0, 0));
const b = drawn("b", box(50, 0));
const c = drawn("c", box(100, 0));
const onA = drawn("onA", box(5, 5));

describe("changedRegions", () => {
  it.each<[string, PaintedFootprint[] | null, PaintedFootprint[], PixelBox[]]>([
    ["no picture yet: everything", null, [a, b], whole],
    ["no picture yet, no footprints: everything", null, [], whole],
    ["nothing changed", [a, b, c], [a, b, c], []],
    ["nothing before or after", [], [], []],
    [
      "one moved: where it was and where it is",
      [a, b, c],
      [a, drawn("b moved", box(60, 20)), c],
      [box(60, 20), box(50, 0)],
    ],
    // Old and new places overlap: one region around both.
    ["one moved a little", [a, b], [a, drawn("b moved", box(55, 3))], [box(50, 0, 15, 13)]],
    ["one added", [a, c], [a, b, c], [box(50, 0)]],
    ["one removed", [a, b, c], [a, c], [box(50, 0)]],
    ["the first removed", [a, b, c], [b, c], [box(0, 0)]],
    ["all new", [a, b], [c], [box(100, 0), box(0, 0), box(50, 0)]],
    // Order matters where footprints overlap: the one out of order is drawn
    // again, over the other where they meet.
    ["two swapped", [a, onA], [onA, a], [box(0, 0)]],
    ["one taken to the end", [a, b, c], [b, c, a], [box(0, 0)]],
    ["the same footprint twice, one removed", [a, a, b], [a, b], [box(0, 0)]],
    ["the same footprint twice, both kept", [a, a, b], [a, a, b], []],
  ])("%s", (_what, before, after, expected) => {
    expect(changedRegions(before, after, size)).toEqual(expected);
  });
});

describe("disjointRegions", () => {
  it("leaves boxes apart as they are", () => {
    expect(disjointRegions([box(0, 0), box(20, 0), box(0, 20)])).toEqual([box(0, 0), box(20, 0), box(0, 20)]);
  });

  it("grows boxes that overlap, also through a third, into one around them", () => {
    // The first and third meet only through the second, which comes last.
    const regions = disjointRegions([box(0, 0), box(30, 0), box(8, 0, 25, 3), box(100, 100)]);
    expect(regions).toEqual([box(0, 0, 40, 10), box(100, 100)]);
  });

  it("gives regions that never overlap and hold every box", () => {
    let seed = 7;
    const rand = (n: number): number => Math.floor(((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32) * n);
    const boxes = Array.from({ length: 60 }, () => box(rand(280), rand(160), 1 + rand(30), 1 + rand(30)));
    const regions = disjointRegions(boxes);
    for (const [i, r] of regions.entries()) {
      for (const other of regions.slice(i + 1)) expect(boxesOverlap(r, other)).toBe(false);
    }
    for (const b of boxes) {
      expect(
        regions.some(
          (r) => b.x >= r.x && b.y >= r.y && b.x + b.width <= r.x + r.width && b.y + b.height <= r.y + r.height,
        ),
      ).toBe(true);
    }
  });
});

describe("footprintKey", () => {
  const locator: Locator = {
    id: "l",
    name: "",
    model: "LX320-V",
    mac: "",
    locked: false,
    position: { x: 1, y: 2, z: 3 },
    angles: { yaw: 10, pitch: 0, roll: 0 },
  };
  const key = footprintKey(locator);

  it("is the same for the same footprint, whatever else the locator holds", () => {
    expect(footprintKey({ ...locator, position: { ...locator.position } })).toBe(key);
    expect(footprintKey({ ...locator, id: "other", name: "Other", mac: "aa", locked: true })).toBe(key);
    expect(footprintKey({ ...locator, constraint: undefined })).toBe(key);
  });

  it.each<[string, Partial<Locator>]>([
    ["another model", { model: "LX430-TOP-M2" }],
    ["another x", { position: { x: 1.001, y: 2, z: 3 } }],
    ["another height", { position: { x: 1, y: 2, z: 3.5 } }],
    ["another yaw", { angles: { yaw: 11, pitch: 0, roll: 0 } }],
    ["another pitch", { angles: { yaw: 10, pitch: 5, roll: 0 } }],
    ["another roll", { angles: { yaw: 10, pitch: 0, roll: 5 } }],
    ["a polygon", { constraint: [{ x: 1, y: 1 }] }],
  ])("differs for %s", (_what, change) => {
    expect(footprintKey({ ...locator, ...change })).not.toBe(key);
  });

  it("tells apart values that read as different numbers", () => {
    // A file's null reads as 0 where NaN, an absent value or text does not.
    const at = (x: unknown) => footprintKey({ ...locator, position: { x, y: 2, z: 3 } as Locator["position"] });
    const keys = [at(NaN), at(null), at(undefined), at(Infinity), at(-Infinity), at(0), at(0.1 + 0.2), at(0.3)];
    expect(new Set(keys).size).toBe(keys.length);
    // Records that are not records, lists of vertices that are not lists.
    const odd = (change: Record<string, unknown>) => footprintKey({ ...locator, ...change } as Locator);
    const shapes = [
      odd({ position: null }),
      odd({ position: { x: 1, y: 2, z: 3 } }),
      odd({ constraint: {} }),
      odd({ constraint: [] }),
      odd({ constraint: [null] }),
      odd({ constraint: [{ x: null, y: 0 }] }),
      odd({ model: 3 }),
      odd({ model: "3" }),
    ];
    expect(new Set(shapes).size).toBe(shapes.length - 1);
    expect(odd({ constraint: {} })).toBe(key);
    const vertex = (x: unknown) => footprintKey({ ...locator, constraint: [{ x, y: 0 } as { x: number; y: number }] });
    expect(vertex(NaN)).not.toBe(vertex(null));
    expect(vertex(Infinity)).not.toBe(vertex(null));
  });
});
