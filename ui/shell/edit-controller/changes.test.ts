import { describe, expect, it } from "vitest";
import type { Floor, Locator, PlanImage } from "../../project/document";
import { changeFloor, changeImages, changeLocators, orderMoves, positionsOf } from "./changes";

const locator = (id: string, z = 3, model = "LX320-M2"): Locator => ({
  id,
  name: id,
  model,
  mac: "",
  locked: false,
  position: { x: 1.23456, y: 2, z },
  angles: { yaw: 0, pitch: 0, roll: 0 },
});

const picture = (id: string): PlanImage => ({
  id,
  name: id,
  dataUrl: "data:,",
  locked: false,
  x: 0,
  y: 0,
  width: 800,
  height: 400,
  scaleX: 0.02,
  scaleY: 0.02,
  rotation: 0,
});

function makeFloor(): Floor {
  return {
    id: "F",
    name: "Ground",
    width: 30,
    height: 20,
    origin: { x: 0, y: 0 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: [locator("A"), locator("B"), locator("C", 2.5)],
    images: [picture("P"), picture("Q")],
    dimensions: [],
  };
}

describe("a floor commit", () => {
  it("records the old values of what changed and the record as received", () => {
    const floor = makeFloor();
    const commit = changeFloor(floor, { id: "F", width: 45 });
    expect(commit).toEqual({
      op: { type: "floor", id: "F", data: { prev: { width: 30 }, curr: { id: "F", width: 45 } } },
      redraw: true,
    });
    expect(floor.width).toBe(45);
  });

  it.each([
    ["name", "Upper", false],
    ["defaultLocatorHeight", 2.5, false],
    ["height", 10, true],
    ["defaultLocatorAnglesPitch", 15, true],
  ])("redraws the grid for %s: %s", (field, value, redraw) => {
    expect(changeFloor(makeFloor(), { id: "F", [field]: value })?.redraw).toBe(redraw);
  });

  it.each([
    { width: 0 },
    { height: 0 },
    { width: 1001 },
    { height: 10_000_000 },
    { width: Number.NaN },
    { width: "40" },
    { name: "Upper", width: 1e308 },
  ])("refuses a size the add-floor form refuses, changing nothing: %j", (change) => {
    const floor = makeFloor();
    const before = structuredClone(floor);
    expect(changeFloor(floor, { id: "F", ...change })).toBeUndefined();
    expect(floor).toEqual(before);
  });

  it("records nothing when the value is the floor's own", () => {
    const floor = makeFloor();
    expect(changeFloor(floor, { id: "F", width: 30 })).toBeUndefined();
    expect(changeFloor(floor, { id: "other" })).toBeUndefined();
  });
});

describe("a locators commit", () => {
  it("makes one op per locator that changes, each with its own index", () => {
    const floor = makeFloor();
    const { ops, redraw } = changeLocators(floor, "C-A-gone", { z: 4 });
    expect(ops).toEqual([
      {
        type: "locator",
        id: "C",
        data: { prev: { floorId: "F", index: 2, z: 2.5 }, curr: { z: 4, floorId: "F", index: 2 } },
      },
      {
        type: "locator",
        id: "A",
        data: { prev: { floorId: "F", index: 0, z: 3 }, curr: { z: 4, floorId: "F", index: 0 } },
      },
    ]);
    expect(redraw.map((l) => l.id)).toEqual(["C", "A"]);
    expect(floor.locators.map((l) => l.position.z)).toEqual([4, 3, 4]);
  });

  it("leaves alone the locators that already hold the value", () => {
    // Three locators showing the common Z 3: only the one at 2.5 changes.
    const floor = makeFloor();
    const { ops } = changeLocators(floor, "A-B-C", { z: 3 });
    expect(ops.map((op) => op.id)).toEqual(["C"]);
    expect(changeLocators(floor, "A-B-C", { z: 3 }).ops).toEqual([]);
  });

  it.each([
    ["name", "Hall", false],
    ["mac", "AA:BB:CC:DD:EE:FF", false],
    ["model", "LX430-TOP-M2", true],
    ["yaw", 90, true],
    ["locked", true, true],
  ])("redraws for %s: %s", (field, value, redraw) => {
    const { ops, redraw: list } = changeLocators(makeFloor(), "A", { [field]: value });
    expect(ops).toHaveLength(1);
    expect(list.length > 0).toBe(redraw);
  });

  it("keeps each op apart from the record and the document", () => {
    const floor = makeFloor();
    const record = { x: 5 };
    const { ops } = changeLocators(floor, "A-B", record);
    floor.locators[0]!.position.x = 9;
    expect(ops[0]!.data.curr).toEqual({ x: 5, floorId: "F", index: 0 });
    expect(ops[1]!.data.curr.index).toBe(1);
    expect(record).toEqual({ x: 5 });
  });
});

describe("a picture commit", () => {
  it("turns a shown width in metres into a scale", () => {
    const floor = makeFloor();
    const { ops } = changeImages(floor, "P", { width: 20 });
    expect(ops).toEqual([
      {
        type: "image",
        id: "P",
        data: { prev: { floorId: "F", index: 0, scaleX: 0.02 }, curr: { floorId: "F", index: 0, scaleX: 0.025 } },
      },
    ]);
    expect(floor.images[0]).toMatchObject({ width: 800, scaleX: 0.025 });
  });

  it("gives a picture 100 px wide shown as 100 m the scale 1", () => {
    const floor = makeFloor();
    Object.assign(floor.images[0]!, { width: 100, scaleX: 0.5 });
    expect(changeImages(floor, "P", { width: 100 }).ops[0]!.data.curr).toEqual({ floorId: "F", index: 0, scaleX: 1 });
  });

  it("never leaves metres in the record, even for an unchanged size", () => {
    const floor = makeFloor();
    // 400 px * 0.02 = 8 m: the height is as it was, the name is not.
    const { ops } = changeImages(floor, "P", { height: 8, name: "Plan" });
    expect(ops).toHaveLength(1);
    expect(ops[0]!.data.curr).toEqual({ floorId: "F", index: 0, name: "Plan" });
    expect(changeImages(floor, "P", { width: 16 }).ops).toEqual([]);
  });

  it("refuses a size of 0 or below", () => {
    const floor = makeFloor();
    expect(changeImages(floor, "P", { width: 0 }).ops).toEqual([]);
    expect(changeImages(floor, "P", { height: -3 }).ops).toEqual([]);
    expect(floor.images[0]).toMatchObject({ scaleX: 0.02, scaleY: 0.02 });
  });

  it("moves a picture to a negative place and redraws it; a new name alone redraws nothing", () => {
    const floor = makeFloor();
    const moved = changeImages(floor, "P", { x: -4.5 });
    expect(moved.ops[0]!.data).toEqual({
      prev: { floorId: "F", index: 0, x: 0 },
      curr: { x: -4.5, floorId: "F", index: 0 },
    });
    expect(moved.redraw).toHaveLength(1);
    expect(changeImages(floor, "P", { name: "Plan" }).redraw).toEqual([]);
  });

  it("locks several pictures in one commit", () => {
    const floor = makeFloor();
    const { ops } = changeImages(floor, "P-Q", { locked: true });
    expect(ops.map((op) => [op.id, op.data.prev, op.data.curr])).toEqual([
      ["P", { floorId: "F", index: 0, locked: false }, { locked: true, floorId: "F", index: 0 }],
      ["Q", { floorId: "F", index: 1, locked: false }, { locked: true, floorId: "F", index: 1 }],
    ]);
  });
});

describe("ids and order", () => {
  it("finds the listed ids in order and drops the others", () => {
    expect(positionsOf([{ id: "a" }, { id: "b" }], "b-x-a")).toEqual([1, 0]);
  });

  it.each([
    ["up", 1, 2, false],
    ["top", 1, 2, false],
    ["up", 0, 2, true],
    ["down", 0, 2, false],
    ["bottom", 0, 2, false],
    ["bottom", 1, 2, true],
    ["down", -1, 2, false],
  ] as const)("moving %s from %i of %i changes the order: %s", (direction, index, count, moves) => {
    expect(orderMoves(direction, index, count)).toBe(moves);
  });
});
