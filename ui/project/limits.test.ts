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
    { name: "locatorsPerFloor", count: 999, room: true },
    { name: "locatorsPerFloor", count: 1000, room: false },
    { name: "dimensionsPerFloor", count: 1000, room: false },
    { name: "picturesPerFloor", count: 31, room: true },
    { name: "floorsPerProject", count: 200, room: false },
  ] as const)("$name with $count: room $room", ({ name, count, room }) => {
    expect(
      roomForOneMore(
        name,
        many(count, () => ({})),
      ) === "",
    ).toBe(room);
  });

  it("names the limit when there is no room", () => {
    expect(
      roomForOneMore(
        "locatorsPerFloor",
        many(1000, () => ({})),
      ),
    ).toBe("The floor holds 1000 locators, as many as the editor draws (1000).");
  });

  it("counts a new picture's pixels with the floor's", () => {
    expect(roomForPicture([{ width: 8000, height: 8000 }], 8000, 8000)).toBe("");
    expect(roomForPicture([{ width: 8000, height: 8000 }], 8000, 8001)).not.toBe("");
  });

  it("holds a polygon and a floor's polygons to their vertex limits", () => {
    const octagons = many(499, () => ({ constraint: many(8, () => ({})) }));
    expect(roomForVertices(octagons, 0, 8)).toBe("");
    expect(roomForVertices([...octagons, { constraint: many(8, () => ({})) }], 0, 8)).not.toBe("");
    expect(roomForVertices([], 255, 1)).toBe("");
    expect(roomForVertices([], 256, 1)).toBe("A constraint polygon holds at most 256 vertices.");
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
