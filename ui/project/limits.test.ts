import { describe, expect, it } from "vitest";
import {
  countedPicturePixels,
  isEmbeddedPicture,
  roomForOneMore,
  roomForPicture,
  roomForVertices,
  withinCoordinateLimit,
} from "./limits";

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

  it("counts the floor's pictures by the larger of their true size and their record's", () => {
    const head = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]).copy(head, 0);
    head.write("IHDR", 12, "latin1");
    head.writeUInt32BE(8000, 16);
    head.writeUInt32BE(8000, 20);
    const dataUrl = `data:image/png;base64,${head.toString("base64")}`;
    for (const picture of [
      { dataUrl },
      { dataUrl, width: 64, height: 48 },
      { dataUrl: "data:,", width: 8000, height: 8000 },
    ]) {
      expect(countedPicturePixels(picture)).toBe(64_000_000);
      expect(roomForPicture([picture], 8000, 8000)).toBeNull();
      expect(roomForPicture([picture], 8000, 8001)?.key).toBe("limit-picture-pixels-per-floor");
    }
    expect(countedPicturePixels({ dataUrl: "data:,", width: 10 })).toBe(0);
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
