import {
  OP_TYPES,
  addConstraintOp,
  addConstraintPointOp,
  addDimensionOp,
  addFloorOp,
  addImageOp,
  addLocatorOp,
  constraintPointOp,
  dimensionOp,
  floorOp,
  imageOp,
  locatorOp,
  orderImagesOp,
  rmConstraintOp,
  rmConstraintPointOp,
  rmDimensionOp,
  rmFloorOp,
  rmImageOp,
  rmLocatorOp,
  type HistoryOp,
} from "./ops";
import type { Floor, PlanImage } from "./document";
import { sampleDimension, sampleFloor, sampleLocator, samplePicture } from "./samples";
import { describe, expect, it } from "vitest";

const image = samplePicture();

const FLOOR_FIELDS = [
  "name",
  "width",
  "height",
  "originX",
  "originY",
  "defaultLocatorHeight",
  "defaultLocatorAnglesYaw",
  "defaultLocatorAnglesPitch",
  "defaultLocatorAnglesRoll",
];
const LOCATOR_FIELDS = ["floorId", "index", "name", "model", "mac", "locked", "x", "y", "z", "yaw", "pitch", "roll"];
const IMAGE_FIELDS = [
  "floorId",
  "index",
  "name",
  "dataUrl",
  "locked",
  "x",
  "y",
  "width",
  "height",
  "scaleX",
  "scaleY",
  "rotation",
];

const ref = { floorId: "F1", index: 0 };

// One row per op type: the op a builder makes, its id and its data keys.
const builderTable: { op: HistoryOp; id: string; keys: string[] }[] = [
  { op: floorOp("F1", { name: "a" }, { id: "F1", name: "b" }), id: "F1", keys: ["curr", "prev"] },
  { op: addFloorOp(sampleFloor(), 2), id: "F1", keys: ["index", ...FLOOR_FIELDS, "locators", "images", "dimensions"] },
  { op: rmFloorOp(sampleFloor(), 0), id: "F1", keys: ["index", ...FLOOR_FIELDS, "locators", "images", "dimensions"] },
  { op: locatorOp("L1", { ...ref, x: 1 }, { ...ref, x: 2 }), id: "L1", keys: ["curr", "prev"] },
  { op: addLocatorOp("F1", 0, sampleLocator(false)), id: "L1", keys: LOCATOR_FIELDS },
  { op: rmLocatorOp("F1", 0, sampleLocator(false)), id: "L1", keys: LOCATOR_FIELDS },
  { op: imageOp("I1", { ...ref, rotation: 0 }, { ...ref, rotation: 5 }), id: "I1", keys: ["curr", "prev"] },
  { op: addImageOp("F1", 0, image), id: "I1", keys: IMAGE_FIELDS },
  { op: rmImageOp("F1", 0, image), id: "I1", keys: IMAGE_FIELDS },
  {
    op: dimensionOp("D1", { ...ref, points: [0, 0, 1, 1] }, { ...ref, points: [1, 1, 2, 2] }),
    id: "D1",
    keys: ["curr", "prev"],
  },
  { op: addDimensionOp("F1", 0, sampleDimension()), id: "D1", keys: ["floorId", "index", "locked", "name", "points"] },
  { op: rmDimensionOp("F1", 0, sampleDimension()), id: "D1", keys: ["floorId", "index", "locked", "name", "points"] },
  {
    op: constraintPointOp("L1", { ...ref, x: 0, y: 0 }, { ...ref, x: 1, y: 1 }),
    id: "L1",
    keys: ["curr", "prev"],
  },
  { op: addConstraintPointOp("L1", "F1", 1, { x: 2, y: 3 }), id: "L1", keys: ["floorId", "index", "x", "y"] },
  { op: rmConstraintPointOp("L1", "F1", 1, { x: 2, y: 3 }), id: "L1", keys: ["floorId", "index", "x", "y"] },
  { op: addConstraintOp("L1", "F1", [{ x: 0, y: 0 }]), id: "L1", keys: ["floorId", "constraint"] },
  { op: rmConstraintOp("L1", "F1", [{ x: 0, y: 0 }]), id: "L1", keys: ["floorId", "constraint"] },
  { op: orderImagesOp("I1", "F1", 1, "top"), id: "I1", keys: ["floorId", "index", "direction"] },
];

describe("op builders", () => {
  it("cover all 18 op types once", () => {
    expect(OP_TYPES).toHaveLength(18);
    expect(builderTable.map((row) => row.op.type).sort()).toEqual([...OP_TYPES].sort());
  });

  it.each(builderTable)("$op.type carries exactly its fields", ({ op, id, keys }) => {
    expect(op.id).toBe(id);
    expect(Object.keys(op.data).sort()).toEqual([...keys].sort());
    // Plain JSON values only.
    expect(JSON.parse(JSON.stringify(op))).toEqual(op);
  });

  it("flattens a floor's fields", () => {
    const floor = sampleFloor();
    expect(addFloorOp(floor, 4).data).toMatchObject({
      index: 4,
      name: "Ground",
      width: 30,
      height: 20,
      originX: 10,
      originY: 5,
      defaultLocatorHeight: 3,
      defaultLocatorAnglesYaw: 1,
      defaultLocatorAnglesPitch: 2,
      defaultLocatorAnglesRoll: 3,
    });
  });

  it("flattens a locator's position and angles", () => {
    expect(rmLocatorOp("F1", 3, sampleLocator(false)).data).toEqual({
      floorId: "F1",
      index: 3,
      name: "Locator",
      model: "LX320-V",
      mac: "AA:BB",
      locked: true,
      x: 1,
      y: 2,
      z: 3,
      yaw: 10,
      pitch: 20,
      roll: 30,
    });
  });

  it("leaves out picture sizes that were never measured", () => {
    const undrawn: PlanImage = { id: "I2", name: "p", dataUrl: "data:,", locked: false, x: 0, y: 0 };
    expect(Object.keys(addImageOp("F1", 0, undrawn).data).sort()).toEqual(
      ["floorId", "index", "name", "dataUrl", "locked", "x", "y"].sort(),
    );
  });
});

describe("ops keep their own copies of arrays", () => {
  it.each([
    { name: "add-floor", build: addFloorOp },
    { name: "rm-floor", build: rmFloorOp },
  ])("$name keeps the floor's lists as they were, whatever is edited later", ({ build }) => {
    const floor: Floor = { ...sampleFloor(), locators: [sampleLocator(true)], images: [{ ...image }] };
    const before = structuredClone({ locators: floor.locators, images: floor.images, dimensions: floor.dimensions });
    const op = build(floor, 0);
    expect({ locators: op.data.locators, images: op.data.images, dimensions: op.data.dimensions }).toEqual(before);
    floor.locators.push(sampleLocator(false));
    floor.locators[0]!.position.x = 42;
    floor.locators[0]!.constraint![0]!.y = 42;
    floor.images.splice(0);
    floor.dimensions[0]!.points[0] = 42;
    expect({ locators: op.data.locators, images: op.data.images, dimensions: op.data.dimensions }).toEqual(before);
  });

  it("rm-locator carries a copy of the constraint polygon, when there is one", () => {
    const locator = sampleLocator(true);
    const op = rmLocatorOp("F1", 0, locator);
    locator.constraint![0]!.x = 99;
    locator.constraint!.push({ x: 5, y: 5 });
    expect(op.data.constraint).toEqual([
      { x: -1, y: -1 },
      { x: 1, y: -1 },
      { x: 0, y: 1 },
    ]);
    expect("constraint" in rmLocatorOp("F1", 0, sampleLocator(false)).data).toBe(false);
  });

  it.each([
    { name: "add-constraint", build: addConstraintOp },
    { name: "rm-constraint", build: rmConstraintOp },
  ])("$name copies the polygon and its vertices", ({ build }) => {
    const polygon = [
      { x: 0, y: 0 },
      { x: 1, y: 0 },
      { x: 1, y: 1 },
    ];
    const op = build("L1", "F1", polygon);
    polygon[1]!.x = 42;
    polygon.pop();
    expect(op.data.constraint).toEqual([
      { x: 0, y: 0 },
      { x: 1, y: 0 },
      { x: 1, y: 1 },
    ]);
  });

  it.each([
    { name: "add-dimension", build: addDimensionOp },
    { name: "rm-dimension", build: rmDimensionOp },
  ])("$name copies the points", ({ build }) => {
    const dimension = sampleDimension();
    const op = build("F1", 0, dimension);
    dimension.points[2] = 42;
    expect(op.data.points).toEqual([0, 1, 2, 3]);
  });

  it("dimension copies the points of prev and curr", () => {
    const dimension = sampleDimension();
    const before = { ...ref, points: dimension.points };
    const op = dimensionOp("D1", before, { ...ref, points: [5, 5, 6, 6] });
    dimension.points[0] = 42;
    expect(op.data.prev.points).toEqual([0, 1, 2, 3]);
  });

  it("change ops copy their prev and curr records", () => {
    const prev = { ...ref, x: 1 };
    const op = locatorOp("L1", prev, { ...ref, x: 2 });
    prev.x = 42;
    expect(op.data.prev.x).toBe(1);
  });
});
