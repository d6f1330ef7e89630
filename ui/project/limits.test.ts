import { describe, expect, it } from "vitest";
import { isEmbeddedPicture, roomForOneMore, roomForPicture, roomForVertices, withinCoordinateLimit } from "./limits";

describe("which picture addresses are loaded", () => {
  it.each([
    ["data:image/png;base64,iVBOR", true],
    ["DATA:image/png;base64,iVBOR", true],
    ["data:,", true],
    ["http://127.0.0.1:8080/plan.png", false],
    ["https://example.invalid/plan.png", false],
    ["file:///etc/passwd", false],
    ["blob:tarnwick://app/1234", false],
    ["tarnwick://app/plan.png", false],
    ["plan.png", false],
    ["//host/plan.png", false],
    ["javascript:alert(1)", false],
    [" data:image/png;base64,", false],
    ["\tdata:,", false],
    ["", false],
  ])("%j: %s", (url, loaded) => {
    expect(isEmbeddedPicture(url)).toBe(loaded);
  });
});

describe("room for what the editor adds", () => {
  const many = <T>(count: number, make: (i: number) => T): T[] => Array.from({ length: count }, (_, i) => make(i));

  it.each([
    { name: "locatorsPerFloor", count: 999, refusal: null },
    {
      name: "locatorsPerFloor",
      count: 1000,
      refusal: { key: "limit-locators-per-floor", values: { count: 1000, limit: 1000 } },
    },
    {
      name: "dimensionsPerFloor",
      count: 1000,
      refusal: { key: "limit-dimensions-per-floor", values: { count: 1000, limit: 1000 } },
    },
    { name: "picturesPerFloor", count: 31, refusal: null },
    {
      name: "picturesPerFloor",
      count: 32,
      refusal: { key: "limit-pictures-per-floor", values: { count: 32, limit: 32 } },
    },
    {
      name: "floorsPerProject",
      count: 200,
      refusal: { key: "limit-floors-per-project", values: { count: 200, limit: 200 } },
    },
  ] as const)("$name with $count: refused with $refusal.key", ({ name, count, refusal }) => {
    expect(
      roomForOneMore(
        name,
        many(count, () => ({})),
      ),
    ).toEqual(refusal);
  });

  it("counts a new picture's pixels with the floor's", () => {
    expect(roomForPicture([{ width: 8000, height: 8000 }], 8000, 8000)).toBeNull();
    expect(roomForPicture([{ width: 8000, height: 8000 }], 8000, 8001)).toEqual({
      key: "limit-picture-pixels-per-floor",
      values: { pixels: 128_008_000, limit: 128_000_000 },
    });
    // A full floor is told so before the pixels are counted.
    expect(
      roomForPicture(
        many(32, () => ({ width: 1, height: 1 })),
        1,
        1,
      )?.key,
    ).toBe("limit-pictures-per-floor");
  });

  it("holds a polygon and a floor's polygons to their vertex limits", () => {
    const octagons = many(499, () => ({ constraint: many(8, () => ({})) }));
    expect(roomForVertices(octagons, 0, 8)).toBeNull();
    expect(roomForVertices([...octagons, { constraint: many(8, () => ({})) }], 0, 8)).toEqual({
      key: "limit-constraint-vertices-per-floor",
      values: { limit: 4000 },
    });
    expect(roomForVertices([], 255, 1)).toBeNull();
    expect(roomForVertices([], 256, 1)).toEqual({ key: "limit-vertices-per-constraint", values: { limit: 256 } });
  });

  it.each([
    [0, true],
    [-100_000, true],
    [100_000.5, false],
    [Number.NaN, false],
    [Infinity, false],
  ])("a typed coordinate of %s is accepted: %s", (value, accepted) => {
    expect(withinCoordinateLimit(value)).toBe(accepted);
  });
});
