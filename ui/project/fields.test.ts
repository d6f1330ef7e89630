// The element field tables without any drawing: what ops flatten, what a
// patch writes and what a record built from an op holds.
import { describe, expect, it } from "vitest";
import { applyDimensionPatch, dimensionFromOp, flattenDimension } from "./dimension-fields";
import type { Dimension, Floor, Locator, PlanImage } from "./document";
import { fieldNames, readFields, writeChangedFields } from "./fields";
import { committedFloorFields, FLOOR_FIELDS, floorFromOp, flattenFloor, patchFloor } from "./floor-fields";
import { applyImagePatch, flattenImage, imageFromOp } from "./image-fields";
import { applyLocatorPatch, flattenLocator, LOCATOR_FIELDS, locatorFromOp } from "./locator-fields";
import { addDimensionOp, addFloorOp, addImageOp, addLocatorOp } from "./ops";

const floor = (): Floor => ({
  id: "F",
  name: "Ground",
  width: 30,
  height: 20,
  origin: { x: 10, y: 5 },
  default_locator_height: 3,
  default_locator_angles: { yaw: 1, pitch: 2, roll: 3 },
  locators: [],
  images: [],
  dimensions: [],
});

const locator = (): Locator => ({
  id: "L",
  name: "door",
  model: "LX320-V",
  mac: "",
  locked: false,
  position: { x: 1, y: 2, z: 3 },
  angles: { yaw: 10, pitch: 20, roll: 30 },
});

const picture = (): PlanImage => ({ id: "P", name: "plan", dataUrl: "data:,", locked: false, x: 1, y: 2 });

const dimension = (): Dimension => ({ id: "D", name: "wall", points: [0, 0, 5, 0], locked: true });

describe("the floor's fields", () => {
  it("flatten in the ops' order and names", () => {
    expect(Object.entries(flattenFloor(floor()))).toEqual([
      ["name", "Ground"],
      ["width", 30],
      ["height", 20],
      ["originX", 10],
      ["originY", 5],
      ["defaultLocatorHeight", 3],
      ["defaultLocatorAnglesYaw", 1],
      ["defaultLocatorAnglesPitch", 2],
      ["defaultLocatorAnglesRoll", 3],
    ]);
  });

  it("patch only what differs and tell whether the grid changed", () => {
    const f = floor();
    expect(patchFloor(f, { name: "Hall", defaultLocatorAnglesRoll: 4 })).toBe(false);
    expect([f.name, f.default_locator_angles.roll]).toEqual(["Hall", 4]);
    expect(patchFloor(f, { originY: 5 })).toBe(false);
    expect(patchFloor(f, { originY: 6 })).toBe(true);
    expect(f.origin).toEqual({ x: 10, y: 6 });
  });

  it("rebuild the floor an add-floor op recorded, with copies of its lists", () => {
    const f = { ...floor(), locators: [locator()], images: [picture()], dimensions: [dimension()] };
    const op = addFloorOp(f, 0);
    const back = floorFromOp(op.id, op.data);
    expect(back).toEqual(f);
    expect(back.locators[0]).not.toBe(op.data.locators[0]);
  });

  it("name what the floor's property editor commits", () => {
    expect(committedFloorFields().map(([name]) => name)).toEqual([
      "name",
      "width",
      "height",
      "defaultLocatorHeight",
      "defaultLocatorAnglesYaw",
      "defaultLocatorAnglesPitch",
      "defaultLocatorAnglesRoll",
    ]);
    const width = FLOOR_FIELDS.width.commit!.accepts!;
    expect([width(30), width(0), width("30")]).toEqual([true, false, false]);
  });
});

describe("a locator's fields", () => {
  it("flatten, read and write through one table", () => {
    const l = locator();
    expect(flattenLocator(l)).toEqual({
      name: "door",
      model: "LX320-V",
      mac: "",
      locked: false,
      x: 1,
      y: 2,
      z: 3,
      yaw: 10,
      pitch: 20,
      roll: 30,
    });
    expect(readFields(LOCATOR_FIELDS, l, ["x", "yaw"])).toEqual({ x: 1, yaw: 10 });
    expect(writeChangedFields(LOCATOR_FIELDS, l, { x: 1, y: 7, roll: 0 })).toEqual(["y", "roll"]);
    expect(l.position).toEqual({ x: 1, y: 7, z: 3 });
    expect(fieldNames(LOCATOR_FIELDS).filter((name) => !LOCATOR_FIELDS[name].redraw)).toEqual(["name", "mac"]);
  });

  it("take a patch but its place, and come back from an add-locator op with a copy of the polygon", () => {
    const l = locator();
    applyLocatorPatch(l, { floorId: "G", index: 4, z: 2.5, mac: "AA" });
    expect(l).toEqual({ ...locator(), mac: "AA", position: { x: 1, y: 2, z: 2.5 } });
    const constrained = { ...locator(), constraint: [{ x: 0, y: 1 }] };
    const op = addLocatorOp("F", 0, constrained);
    const back = locatorFromOp("L", op.data);
    expect(back).toEqual(constrained);
    expect(back.constraint).not.toBe(op.data.constraint);
  });
});

describe("a picture's fields", () => {
  it("flatten without the size of a picture never drawn", () => {
    expect(flattenImage(picture())).toEqual({ name: "plan", dataUrl: "data:,", locked: false, x: 1, y: 2 });
    const drawn = { ...picture(), width: 8, height: 4, scaleX: 0.5, scaleY: 0.5, rotation: 0 };
    expect(flattenImage(drawn)).toEqual({ ...drawn, id: undefined });
  });

  it("patch and rebuild, a missing lock read as unlocked", () => {
    const image = picture();
    applyImagePatch(image, { x: 5, rotation: 90, index: 3 });
    expect(image).toEqual({ ...picture(), x: 5, rotation: 90 });
    const op = addImageOp("F", 0, picture());
    const data = { ...op.data } as Partial<typeof op.data>;
    delete data.locked;
    expect(imageFromOp("P", data as typeof op.data)).toEqual(picture());
  });
});

describe("a dimension's fields", () => {
  it("flatten with a copy of the points and rebuild with their own list", () => {
    const d = dimension();
    const flat = flattenDimension(d);
    expect(flat).toEqual({ name: "wall", locked: true, points: [0, 0, 5, 0] });
    expect(flat.points).not.toBe(d.points);
    const op = addDimensionOp("F", 0, d);
    const back = dimensionFromOp("D", op.data);
    expect(back).toEqual(d);
    expect(back.points).not.toBe(op.data.points);
  });

  it("take a patch's points as a list of their own", () => {
    const d = dimension();
    const points: Dimension["points"] = [1, 1, 2, 2];
    applyDimensionPatch(d, { points });
    expect(d.points).toEqual(points);
    expect(d.points).not.toBe(points);
  });
});
