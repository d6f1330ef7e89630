// What a property editor's commit does to the document, as plain functions:
// each changes the records in place and returns the ops to record and the
// elements to redraw. A commit that changes nothing returns no op, so the
// history gains no empty step and the project does not count as changed.

import type { Floor, Locator, PlanImage } from "../../project/document";
import { fieldNames, type Field } from "../../project/fields";
import { committedFloorFields, FLOOR_FIELDS } from "../../project/floor-fields";
import { IMAGE_FIELDS } from "../../project/image-fields";
import { LOCATOR_FIELDS } from "../../project/locator-fields";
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

// A field as a commit writes it: its entry in the element's table and what a
// change of it needs.
interface CommittedField<R> {
  name: string;
  field: Field<R, unknown>;
  // A change of it redraws (the floor's grid and axes, the element).
  redraw: boolean;
  // A value the element may take; a commit with any other changes nothing.
  accepts?: (value: unknown) => boolean;
  // What the element counts as holding while its record has no value.
  unset?: unknown;
}

// Writes into `element` the fields of `record` that differ from its own,
// keeping their old values in `prev`.
function takeFields<R>(
  element: R,
  fields: readonly CommittedField<R>[],
  record: FieldValues,
  prev: Record<string, unknown>,
): { changed: boolean; redraw: boolean } {
  let changed = false;
  let redraw = false;
  for (const { name, field, redraw: redraws, unset } of fields) {
    if (!Object.hasOwn(record, name)) continue;
    const value = record[name];
    const old = field.get(element) ?? unset;
    if (value === old) continue;
    prev[name] = old;
    field.set(element, value);
    changed = true;
    redraw ||= redraws;
  }
  return { changed, redraw };
}

const FLOOR_COMMITS: readonly CommittedField<Floor>[] = committedFloorFields().map(([name, rule]) => ({
  name,
  field: FLOOR_FIELDS[name],
  ...rule,
}));

const LOCATOR_COMMITS: readonly CommittedField<Locator>[] = fieldNames(LOCATOR_FIELDS).map((name) => ({
  name,
  field: LOCATOR_FIELDS[name],
  redraw: LOCATOR_FIELDS[name].redraw,
}));

// The picture's fields a commit takes as they stand; its size is taken as a
// scale (`changeScale`).
const IMAGE_COMMITS: readonly CommittedField<PlanImage>[] = fieldNames(IMAGE_FIELDS).flatMap((name) => {
  const rule = IMAGE_FIELDS[name].commit;
  return rule ? [{ name, field: IMAGE_FIELDS[name], ...rule }] : [];
});

export interface FloorCommit {
  op: HistoryOpOf<"floor">;
  redraw: boolean;
}

// The open floor takes the record's fields (its `id` is not compared). A
// record holding a value the floor may not take changes nothing.
export function changeFloor(floor: Floor, record: FieldValues): FloorCommit | undefined {
  for (const { name, accepts } of FLOOR_COMMITS) {
    if (Object.hasOwn(record, name) && accepts && !accepts(record[name])) return undefined;
  }
  const prev: Record<string, unknown> = {};
  const { changed, redraw } = takeFields(floor, FLOOR_COMMITS, record, prev);
  if (!changed) return undefined;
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
    const { changed, redraw } = takeFields(locator, LOCATOR_COMMITS, record, prev);
    if (!changed) continue;
    const curr = { ...record, floorId: floor.id, index } as LocatorChange;
    result.ops.push(locatorOp(locator.id, prev as unknown as LocatorChange, curr));
    if (redraw) result.redraw.push(locator);
  }
  return result;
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
  const field = IMAGE_FIELDS[scale];
  const old = field.get(image) ?? 1;
  if (metres === pixels * old) return false;
  prev[scale] = old;
  field.set(image, metres / pixels);
  curr[scale] = field.get(image);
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
    let { changed, redraw } = takeFields(image, IMAGE_COMMITS, record, prev);
    const pixels = { width: IMAGE_FIELDS.width.get(image), height: IMAGE_FIELDS.height.get(image) };
    if (changeScale(image, record.width, pixels.width, "scaleX", prev, curr)) changed = redraw = true;
    if (changeScale(image, record.height, pixels.height, "scaleY", prev, curr)) changed = redraw = true;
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
