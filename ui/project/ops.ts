// History ops: one record {type, id, data} per change, with the element's
// fields flattened into `data`. Every op is made by one of the builders below.
// The builders copy what they record (dimension points, constraint polygons, a
// floor's three element lists with everything in them) so that a later edit
// of the document cannot rewrite recorded history: an op describes the
// document as it was when the op was made, and nothing else.

import { copyPlain, copyPoints, copyPolygon } from "./copy";
import { flattenDimension, type DimensionFields } from "./dimension-fields";
import type { Dimension, DimensionPoints, Floor, Locator, PlanImage, Point2 } from "./document";
import { flattenFloor, type FloorFields } from "./floor-fields";
import { flattenImage, type ImageFields } from "./image-fields";
import { flattenLocator, type LocatorFields } from "./locator-fields";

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

// A picture's data URL never changes after it was added.
export type ImageChange = ElementRef & Partial<Omit<ImageFields, "dataUrl">>;

export interface ImageOpData {
  prev: ImageChange;
  curr: ImageChange;
}

// A picture's own fields (size, scale and rotation absent only for a
// picture that was never drawn) and its place.
export interface ImageListOpData extends ElementRef, ImageFields {}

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

export interface DimensionListOpData extends ElementRef, DimensionFields {}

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
  return { floorId, index, ...flattenImage(image) };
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
  return { floorId, index, ...flattenDimension(dimension) };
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
