// What a property editor's commit does to the document, as plain functions:
// each changes the records in place and returns the ops to record and the
// elements to redraw. A commit that changes nothing returns no op, so the
// history gains no empty step and the project does not count as changed.

import { acceptableFloorSide } from "../../project/floor-size";
import type { Floor, Locator, PlanImage } from "../../project/document";
import {
  floorOp,
  imageOp,
  locatorOp,
  type FloorChange,
  type HistoryOpOf,
  type ImageChange,
  type ImageOrderDirection,
  type LocatorChange,
} from "../../project/ops";
import type { FieldValues } from "../../platform/events";

interface FloorField {
  get(floor: Floor): unknown;
  set(floor: Floor, value: never): void;
  // A change redraws the grid and axes.
  redraw: boolean;
  // A value the floor may take; a commit with any other changes nothing.
  accepts?: (value: unknown) => boolean;
}

// A floor's size as the add-floor form accepts it.
const floorSide = (value: unknown): boolean => typeof value === "number" && acceptableFloorSide(value);

const FLOOR_FIELDS: Readonly<Record<string, FloorField>> = {
  name: { get: (f) => f.name, set: (f, v: string) => void (f.name = v), redraw: false },
  width: { get: (f) => f.width, set: (f, v: number) => void (f.width = v), redraw: true, accepts: floorSide },
  height: { get: (f) => f.height, set: (f, v: number) => void (f.height = v), redraw: true, accepts: floorSide },
  defaultLocatorHeight: {
    get: (f) => f.default_locator_height,
    set: (f, v: number) => void (f.default_locator_height = v),
    redraw: false,
  },
  defaultLocatorAnglesYaw: {
    get: (f) => f.default_locator_angles.yaw,
    set: (f, v: number) => void (f.default_locator_angles.yaw = v),
    redraw: true,
  },
  defaultLocatorAnglesPitch: {
    get: (f) => f.default_locator_angles.pitch,
    set: (f, v: number) => void (f.default_locator_angles.pitch = v),
    redraw: true,
  },
  defaultLocatorAnglesRoll: {
    get: (f) => f.default_locator_angles.roll,
    set: (f, v: number) => void (f.default_locator_angles.roll = v),
    redraw: true,
  },
};

export interface FloorCommit {
  op: HistoryOpOf<"floor">;
  redraw: boolean;
}

// The open floor takes the record's fields (its `id` is not compared). A
// record holding a value the floor may not take changes nothing.
export function changeFloor(floor: Floor, record: FieldValues): FloorCommit | undefined {
  for (const [name, field] of Object.entries(FLOOR_FIELDS)) {
    if (Object.hasOwn(record, name) && field.accepts && !field.accepts(record[name])) return undefined;
  }
  const prev: Record<string, unknown> = {};
  let redraw = false;
  for (const [name, field] of Object.entries(FLOOR_FIELDS)) {
    if (!Object.hasOwn(record, name)) continue;
    const value = record[name];
    const old = field.get(floor);
    if (value === old) continue;
    prev[name] = old;
    field.set(floor, value as never);
    redraw ||= field.redraw;
  }
  if (Object.keys(prev).length === 0) return undefined;
  return { op: floorOp(floor.id, prev as FloorChange, { ...record } as FloorChange), redraw };
}

// Where each listed id stands in `list`, in the order of the ids; ids not
// found are dropped.
export function positionsOf(list: readonly { id: string }[], ids: string): number[] {
  const positions: number[] = [];
  for (const id of ids.split("-")) {
    const at = list.findIndex((element) => element.id === id);
    if (at >= 0) positions.push(at);
  }
  return positions;
}

interface LocatorField {
  get(locator: Locator): unknown;
  set(locator: Locator, value: never): void;
  redraw: boolean;
}

const LOCATOR_FIELDS: Readonly<Record<string, LocatorField>> = {
  name: { get: (l) => l.name, set: (l, v: string) => void (l.name = v), redraw: false },
  model: { get: (l) => l.model, set: (l, v: string) => void (l.model = v), redraw: true },
  mac: { get: (l) => l.mac, set: (l, v: string) => void (l.mac = v), redraw: false },
  x: { get: (l) => l.position.x, set: (l, v: number) => void (l.position.x = v), redraw: true },
  y: { get: (l) => l.position.y, set: (l, v: number) => void (l.position.y = v), redraw: true },
  z: { get: (l) => l.position.z, set: (l, v: number) => void (l.position.z = v), redraw: true },
  yaw: { get: (l) => l.angles.yaw, set: (l, v: number) => void (l.angles.yaw = v), redraw: true },
  pitch: { get: (l) => l.angles.pitch, set: (l, v: number) => void (l.angles.pitch = v), redraw: true },
  roll: { get: (l) => l.angles.roll, set: (l, v: number) => void (l.angles.roll = v), redraw: true },
  locked: { get: (l) => l.locked, set: (l, v: boolean) => void (l.locked = v), redraw: true },
};

export interface ElementCommit<T, O> {
  ops: O[];
  // The elements whose drawing must follow the change.
  redraw: T[];
}

// Every listed locator takes the record's fields. A locator none of whose
// fields differ gets no op: several locators showing a common value are not
// all rewritten with it.
export function changeLocators(
  floor: Floor,
  ids: string,
  record: FieldValues,
): ElementCommit<Locator, HistoryOpOf<"locator">> {
  const result: ElementCommit<Locator, HistoryOpOf<"locator">> = { ops: [], redraw: [] };
  for (const index of positionsOf(floor.locators, ids)) {
    const locator = floor.locators[index]!;
    const prev: Record<string, unknown> = { floorId: floor.id, index };
    let changed = false;
    let redraw = false;
    for (const [name, field] of Object.entries(LOCATOR_FIELDS)) {
      if (!Object.hasOwn(record, name)) continue;
      const value = record[name];
      const old = field.get(locator);
      if (value === old) continue;
      prev[name] = old;
      field.set(locator, value as never);
      changed = true;
      redraw ||= field.redraw;
    }
    if (!changed) continue;
    const curr = { ...record, floorId: floor.id, index } as LocatorChange;
    result.ops.push(locatorOp(locator.id, prev as unknown as LocatorChange, curr));
    if (redraw) result.redraw.push(locator);
  }
  return result;
}

type PlainImageField = "name" | "x" | "y" | "rotation" | "locked";

const IMAGE_FIELDS: readonly PlainImageField[] = ["name", "x", "y", "rotation", "locked"];

function imageValue(image: PlanImage, name: PlainImageField): unknown {
  return name === "rotation" ? (image.rotation ?? 0) : image[name];
}

// A shown size in metres becomes the picture's scale: `width` and `height`
// never reach the op, whose `width` and `height` would be read as bitmap
// pixels on redo.
function changeScale(
  image: PlanImage,
  metres: unknown,
  pixels: number | undefined,
  scale: "scaleX" | "scaleY",
  prev: Record<string, unknown>,
  curr: Record<string, unknown>,
): boolean {
  if (typeof metres !== "number" || !(metres > 0) || !pixels) return false;
  const old = image[scale] ?? 1;
  if (metres === pixels * old) return false;
  prev[scale] = old;
  image[scale] = metres / pixels;
  curr[scale] = image[scale];
  return true;
}

export function changeImages(
  floor: Floor,
  ids: string,
  record: FieldValues,
): ElementCommit<PlanImage, HistoryOpOf<"image">> {
  const result: ElementCommit<PlanImage, HistoryOpOf<"image">> = { ops: [], redraw: [] };
  for (const index of positionsOf(floor.images, ids)) {
    const image = floor.images[index]!;
    const prev: Record<string, unknown> = { floorId: floor.id, index };
    const curr: Record<string, unknown> = { ...record, floorId: floor.id, index };
    delete curr.width;
    delete curr.height;
    let changed = false;
    let redraw = false;
    for (const name of IMAGE_FIELDS) {
      if (!Object.hasOwn(record, name)) continue;
      const value = record[name];
      const old = imageValue(image, name);
      if (value === old) continue;
      prev[name] = old;
      (image as unknown as Record<string, unknown>)[name] = value;
      changed = true;
      redraw ||= name !== "name";
    }
    if (changeScale(image, record.width, image.width, "scaleX", prev, curr)) changed = redraw = true;
    if (changeScale(image, record.height, image.height, "scaleY", prev, curr)) changed = redraw = true;
    if (!changed) continue;
    result.ops.push(imageOp(image.id, prev as unknown as ImageChange, curr as unknown as ImageChange));
    if (redraw) result.redraw.push(image);
  }
  return result;
}

// Whether moving the picture at `index` of `count` in `direction` changes
// the order: the front picture goes no further up, the back one no further
// down.
export function orderMoves(direction: ImageOrderDirection, index: number, count: number): boolean {
  if (index < 0 || index >= count) return false;
  return direction === "up" || direction === "top" ? index < count - 1 : index > 0;
}
