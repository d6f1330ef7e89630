// The element field tables without any drawing: what a patch writes, what a
// record built from an op holds, and that neither shares a list with the op.
// (The flattened fields' names and order are the ops' tests'.)
import { describe, expect, it } from "vitest";
import { applyDimensionPatch, dimensionFromOp, flattenDimension } from "./dimension-fields";
import type { Dimension } from "./document";
import { fieldNames, readFields, writeChangedFields } from "./fields";
import { committedFloorFields, FLOOR_FIELDS, floorFromOp, patchFloor } from "./floor-fields";
import { applyImagePatch, flattenImage, imageFromOp } from "./image-fields";
import { applyLocatorPatch, LOCATOR_FIELDS, locatorFromOp } from "./locator-fields";
import { addDimensionOp, addFloorOp, addImageOp, addLocatorOp } from "./ops";
import { sampleDimension, sampleFloor, sampleLocator, samplePicture } from "./samples";

describe("the floor's fields", () => {
  it("patch only what differs and tell whether the grid changed", () => {
    const f = sampleFloor();
    expect(patchFloor(f, { name: "Hall", defaultLocatorAnglesRoll: 4 })).toBe(false);
    expect([f.name, f.default_locator_angles.roll]).toEqual(["Hall", 4]);
    expect(patchFloor(f, { originY: f.origin.y })).toBe(false);
    expect(patchFloor(f, { originY: 6 })).toBe(true);
    expect(f.origin).toEqual({ x: 10, y: 6 });
  });

  it("rebuild the floor an add-floor op recorded, with copies of its lists", () => {
    const f = { ...sampleFloor(), images: [samplePicture()] };
    const op = addFloorOp(f, 0);
    const back = floorFromOp(op.id, op.data);
    expect(back).toEqual(f);
    expect(back.locators[0]).not.toBe(op.data.locators[0]);
  });

  it("commit every field but the origin from the property editor", () => {
    expect(committedFloorFields().map(([name]) => name)).toEqual(
      fieldNames(FLOOR_FIELDS).filter((name) => !name.startsWith("origin")),
    );
    const width = FLOOR_FIELDS.width.accepts!;
    expect([width(30), width(0), width("30")]).toEqual([true, false, false]);
    // The commits are held to the field's own rule.
    expect(committedFloorFields().find(([name]) => name === "width")![1].accepts).toBe(width);
  });
});

describe("a locator's fields", () => {
  it("read and write through one table", () => {
    const l = sampleLocator(false);
    expect(readFields(LOCATOR_FIELDS, l, ["x", "yaw"])).toEqual({ x: 1, yaw: 10 });
    expect(writeChangedFields(LOCATOR_FIELDS, l, { x: 1, y: 7, roll: 0 })).toEqual(["y", "roll"]);
    expect(l.position).toEqual({ x: 1, y: 7, z: 3 });
    expect(fieldNames(LOCATOR_FIELDS).filter((name) => !LOCATOR_FIELDS[name].redraw)).toEqual(["name", "mac"]);
  });

  it("take a patch but its place, and come back from an add-locator op with a copy of the polygon", () => {
    const l = sampleLocator(false);
    applyLocatorPatch(l, { floorId: "G", index: 4, z: 2.5, mac: "" });
    expect(l).toEqual({ ...sampleLocator(false), mac: "", position: { x: 1, y: 2, z: 2.5 } });
    const constrained = sampleLocator(true);
    const op = addLocatorOp("F1", 0, constrained);
    const back = locatorFromOp(constrained.id, op.data);
    expect(back).toEqual(constrained);
    expect(back.constraint).not.toBe(op.data.constraint);
  });
});

describe("a picture's fields", () => {
  it("leave out the size of a picture never drawn", () => {
    const { width, height, scaleX, scaleY, rotation, ...bare } = samplePicture();
    void [width, height, scaleX, scaleY, rotation];
    expect(Object.keys(flattenImage(bare))).toEqual(["name", "dataUrl", "locked", "x", "y"]);
    const op = addImageOp("F1", 0, bare);
    expect(imageFromOp(bare.id, op.data)).toEqual(bare);
  });

  it("patch but the place, and read a missing lock as unlocked", () => {
    const image = samplePicture();
    applyImagePatch(image, { x: 5, rotation: 90, index: 3 });
    expect(image).toEqual({ ...samplePicture(), x: 5, rotation: 90 });
    const op = addImageOp("F1", 0, { ...samplePicture(), locked: true });
    const data: Partial<typeof op.data> = { ...op.data };
    delete data.locked;
    expect(imageFromOp("I1", data as typeof op.data)).toEqual(samplePicture());
  });
});

describe("a dimension's fields", () => {
  it("flatten with a copy of the points and rebuild with their own list", () => {
    const d = sampleDimension();
    expect(flattenDimension(d).points).not.toBe(d.points);
    const op = addDimensionOp("F1", 0, d);
    const back = dimensionFromOp(d.id, op.data);
    expect(back).toEqual(d);
    expect(back.points).not.toBe(op.data.points);
  });

  it("take a patch's points as a list of their own", () => {
    const d = sampleDimension();
    const points: Dimension["points"] = [1, 1, 2, 2];
    applyDimensionPatch(d, { points });
    expect(d.points).toEqual(points);
    expect(d.points).not.toBe(points);
  });
});
