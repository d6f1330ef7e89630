// History ops: one record {type, id, data} per change, with the element's
// fields flattened into `data`. Every op is made by one of the builders below.
// The builders copy what they record (dimension points, constraint polygons, a
// floor's three element lists with everything in them) so that a later edit
// of the document cannot rewrite recorded history: an op describes the
// document as it was when the op was made, and nothing else.

import type { Dimension, DimensionPoints, Floor, Locator, PlanImage, Point2 } from "./document";

export const OP_TYPES = [
  "floor",
  "add-floor",
  "rm-floor",
  "locator",
  "add-locator",
  "rm-locator",
  "image",
  "add-image",
  "rm-image",
  "dimension",
  "add-dimension",
  "rm-dimension",
  "constraint-point",
  "add-constraint-point",
  "rm-constraint-point",
  "add-constraint",
  "rm-constraint",
  "order-images",
] as const;
export type OpType = (typeof OP_TYPES)[number];

export function isOpType(value: unknown): value is OpType {
  return typeof value === "string" && (OP_TYPES as readonly string[]).includes(value);
}

// Position of an element in its floor's list.
export interface ElementRef {
  floorId: string;
  index: number;
}

// ---- floors -------------------------------------------------------------

export interface FloorFields {
  name: string;
  width: number;
  height: number;
  originX: number;
  originY: number;
  defaultLocatorHeight: number;
  defaultLocatorAnglesYaw: number;
  defaultLocatorAnglesPitch: number;
  defaultLocatorAnglesRoll: number;
}

// The floor property editor also sends the floor's `id` in `curr`.
export type FloorChange = Partial<FloorFields> & { id?: string };

export interface FloorOpData {
  prev: FloorChange;
  curr: FloorChange;
}

export interface FloorListOpData extends FloorFields {
  index: number;
  // Copies of the floor's lists as they were when the op was made.
  locators: Locator[];
  images: PlanImage[];
  dimensions: Dimension[];
}

// ---- locators -----------------------------------------------------------

export interface LocatorFields {
  name: string;
  model: string;
  mac: string;
  locked: boolean;
  x: number;
  y: number;
  z: number;
  yaw: number;
  pitch: number;
  roll: number;
}

export type LocatorChange = ElementRef & Partial<LocatorFields>;

export interface LocatorOpData {
  prev: LocatorChange;
  curr: LocatorChange;
}

export interface LocatorListOpData extends ElementRef, LocatorFields {
  // A copy of the locator's constraint polygon, when it has one, so that
  // undoing a delete gives it back.
  constraint?: Point2[];
}

// ---- pictures -----------------------------------------------------------

export interface ImageFields {
  name: string;
  x: number;
  y: number;
  width: number;
  height: number;
  scaleX: number;
  scaleY: number;
  rotation: number;
  locked: boolean;
}

export type ImageChange = ElementRef & Partial<ImageFields>;

export interface ImageOpData {
  prev: ImageChange;
  curr: ImageChange;
}

// A picture's own fields (size, scale and rotation absent only for a
// picture that was never drawn) and its place.
export interface ImageListOpData extends ElementRef, Omit<PlanImage, "id"> {}

export type ImageOrderDirection = "top" | "up" | "down" | "bottom";

export interface OrderImagesOpData extends ElementRef {
  // `index` is the picture's position before the move.
  direction: ImageOrderDirection;
}

// ---- dimensions ---------------------------------------------------------

export interface DimensionChange extends ElementRef {
  points: DimensionPoints;
  locked?: boolean;
}

export interface DimensionOpData {
  prev: DimensionChange;
  curr: DimensionChange;
}

// `name` goes beyond the table's fields so that an undone delete gives the
// dimension its name back.
export interface DimensionListOpData extends ElementRef {
  name: string;
  locked: boolean;
  points: DimensionPoints;
}

// ---- constraint polygons (op id = the locator's id) ----------------------

// `index` is the vertex's position in the polygon.
export interface ConstraintPointData extends ElementRef, Point2 {}

export interface ConstraintPointOpData {
  prev: ConstraintPointData;
  curr: ConstraintPointData;
}

export interface ConstraintOpData {
  floorId: string;
  constraint: Point2[];
}

// ---- the ops ------------------------------------------------------------

export interface OpDataMap {
  floor: FloorOpData;
  "add-floor": FloorListOpData;
  "rm-floor": FloorListOpData;
  locator: LocatorOpData;
  "add-locator": LocatorListOpData;
  "rm-locator": LocatorListOpData;
  image: ImageOpData;
  "add-image": ImageListOpData;
  "rm-image": ImageListOpData;
  dimension: DimensionOpData;
  "add-dimension": DimensionListOpData;
  "rm-dimension": DimensionListOpData;
  "constraint-point": ConstraintPointOpData;
  "add-constraint-point": ConstraintPointData;
  "rm-constraint-point": ConstraintPointData;
  "add-constraint": ConstraintOpData;
  "rm-constraint": ConstraintOpData;
  "order-images": OrderImagesOpData;
}

export type HistoryOpOf<T extends OpType> = { type: T; id: string; data: OpDataMap[T] };
export type HistoryOp = { [T in OpType]: HistoryOpOf<T> }[OpType];
// The ops of one grouping period, in push order.
export type HistoryStep = HistoryOp[];

// ---- flattening ---------------------------------------------------------

export function flattenFloor(floor: Floor): FloorFields {
  return {
    name: floor.name,
    width: floor.width,
    height: floor.height,
    originX: floor.origin.x,
    originY: floor.origin.y,
    defaultLocatorHeight: floor.default_locator_height,
    defaultLocatorAnglesYaw: floor.default_locator_angles.yaw,
    defaultLocatorAnglesPitch: floor.default_locator_angles.pitch,
    defaultLocatorAnglesRoll: floor.default_locator_angles.roll,
  };
}

export function flattenLocator(locator: Locator): LocatorFields {
  return {
    name: locator.name,
    model: locator.model,
    mac: locator.mac,
    locked: locator.locked,
    x: locator.position.x,
    y: locator.position.y,
    z: locator.position.z,
    yaw: locator.angles.yaw,
    pitch: locator.angles.pitch,
    roll: locator.angles.roll,
  };
}

// A deep copy of plain document data (records, lists, numbers, texts); texts
// such as data URLs are immutable and shared.
export function copyPlain<T>(value: T): T {
  if (Array.isArray(value)) return value.map((inner: unknown) => copyPlain(inner)) as T;
  if (value !== null && typeof value === "object") {
    // Built from entries, so a key such as "__proto__" stays a key of its own.
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, copyPlain(inner)])) as T;
  }
  return value;
}

export function copyPolygon(polygon: readonly Point2[]): Point2[] {
  return polygon.map((point) => ({ x: point.x, y: point.y }));
}

function copyPoints(points: readonly number[]): DimensionPoints {
  if (points.length !== 4) throw new Error(`a dimension has 4 point values, not ${points.length}`);
  return [points[0], points[1], points[2], points[3]] as DimensionPoints;
}

function copyDimensionChange(change: DimensionChange): DimensionChange {
  return { ...change, points: copyPoints(change.points) };
}

// ---- builders -------------------------------------------------------------
//
// What a builder is given is copied: the op never shares a list or record
// with the document.

export function floorOp(id: string, prev: FloorChange, curr: FloorChange): HistoryOpOf<"floor"> {
  return { type: "floor", id, data: { prev: { ...prev }, curr: { ...curr } } };
}

// The floor's lists are copied whole: shared with the floor, a later edit of
// it (a locator added after the floor) would be redone with the floor.
function floorListData(floor: Floor, index: number): FloorListOpData {
  return {
    index,
    ...flattenFloor(floor),
    locators: copyPlain(floor.locators),
    images: copyPlain(floor.images),
    dimensions: copyPlain(floor.dimensions),
  };
}

export function addFloorOp(floor: Floor, index: number): HistoryOpOf<"add-floor"> {
  return { type: "add-floor", id: floor.id, data: floorListData(floor, index) };
}

export function rmFloorOp(floor: Floor, index: number): HistoryOpOf<"rm-floor"> {
  return { type: "rm-floor", id: floor.id, data: floorListData(floor, index) };
}

export function locatorOp(id: string, prev: LocatorChange, curr: LocatorChange): HistoryOpOf<"locator"> {
  return { type: "locator", id, data: { prev: { ...prev }, curr: { ...curr } } };
}

function locatorListData(floorId: string, index: number, locator: Locator): LocatorListOpData {
  const data: LocatorListOpData = { floorId, index, ...flattenLocator(locator) };
  if (locator.constraint) data.constraint = copyPolygon(locator.constraint);
  return data;
}

export function addLocatorOp(floorId: string, index: number, locator: Locator): HistoryOpOf<"add-locator"> {
  return { type: "add-locator", id: locator.id, data: locatorListData(floorId, index, locator) };
}

export function rmLocatorOp(floorId: string, index: number, locator: Locator): HistoryOpOf<"rm-locator"> {
  return { type: "rm-locator", id: locator.id, data: locatorListData(floorId, index, locator) };
}

export function imageOp(id: string, prev: ImageChange, curr: ImageChange): HistoryOpOf<"image"> {
  return { type: "image", id, data: { prev: { ...prev }, curr: { ...curr } } };
}

function imageListData(floorId: string, index: number, image: PlanImage): ImageListOpData {
  const data: ImageListOpData = {
    floorId,
    index,
    name: image.name,
    dataUrl: image.dataUrl,
    locked: image.locked,
    x: image.x,
    y: image.y,
  };
  if (image.width !== undefined) data.width = image.width;
  if (image.height !== undefined) data.height = image.height;
  if (image.scaleX !== undefined) data.scaleX = image.scaleX;
  if (image.scaleY !== undefined) data.scaleY = image.scaleY;
  if (image.rotation !== undefined) data.rotation = image.rotation;
  return data;
}

export function addImageOp(floorId: string, index: number, image: PlanImage): HistoryOpOf<"add-image"> {
  return { type: "add-image", id: image.id, data: imageListData(floorId, index, image) };
}

export function rmImageOp(floorId: string, index: number, image: PlanImage): HistoryOpOf<"rm-image"> {
  return { type: "rm-image", id: image.id, data: imageListData(floorId, index, image) };
}

export function dimensionOp(id: string, prev: DimensionChange, curr: DimensionChange): HistoryOpOf<"dimension"> {
  return { type: "dimension", id, data: { prev: copyDimensionChange(prev), curr: copyDimensionChange(curr) } };
}

function dimensionListData(floorId: string, index: number, dimension: Dimension): DimensionListOpData {
  return { floorId, index, name: dimension.name, locked: dimension.locked, points: copyPoints(dimension.points) };
}

export function addDimensionOp(floorId: string, index: number, dimension: Dimension): HistoryOpOf<"add-dimension"> {
  return { type: "add-dimension", id: dimension.id, data: dimensionListData(floorId, index, dimension) };
}

export function rmDimensionOp(floorId: string, index: number, dimension: Dimension): HistoryOpOf<"rm-dimension"> {
  return { type: "rm-dimension", id: dimension.id, data: dimensionListData(floorId, index, dimension) };
}

export function constraintPointOp(
  locatorId: string,
  prev: ConstraintPointData,
  curr: ConstraintPointData,
): HistoryOpOf<"constraint-point"> {
  return { type: "constraint-point", id: locatorId, data: { prev: { ...prev }, curr: { ...curr } } };
}

function constraintPointData(floorId: string, index: number, point: Point2): ConstraintPointData {
  return { floorId, index, x: point.x, y: point.y };
}

// `index`: where the new vertex stands in the polygon.
export function addConstraintPointOp(
  locatorId: string,
  floorId: string,
  index: number,
  point: Point2,
): HistoryOpOf<"add-constraint-point"> {
  return { type: "add-constraint-point", id: locatorId, data: constraintPointData(floorId, index, point) };
}

// `index`: where the removed vertex stood in the polygon.
export function rmConstraintPointOp(
  locatorId: string,
  floorId: string,
  index: number,
  point: Point2,
): HistoryOpOf<"rm-constraint-point"> {
  return { type: "rm-constraint-point", id: locatorId, data: constraintPointData(floorId, index, point) };
}

export function addConstraintOp(
  locatorId: string,
  floorId: string,
  constraint: readonly Point2[],
): HistoryOpOf<"add-constraint"> {
  return { type: "add-constraint", id: locatorId, data: { floorId, constraint: copyPolygon(constraint) } };
}

export function rmConstraintOp(
  locatorId: string,
  floorId: string,
  constraint: readonly Point2[],
): HistoryOpOf<"rm-constraint"> {
  return { type: "rm-constraint", id: locatorId, data: { floorId, constraint: copyPolygon(constraint) } };
}

// `index`: the picture's position before the move.
export function orderImagesOp(
  imageId: string,
  floorId: string,
  index: number,
  direction: ImageOrderDirection,
): HistoryOpOf<"order-images"> {
  return { type: "order-images", id: imageId, data: { floorId, index, direction } };
}
