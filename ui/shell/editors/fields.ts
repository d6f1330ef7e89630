// The property editors' fields as tables: id, label, kind, the value shown
// for a record and the rule a typed text must pass. Plain data and functions;
// the editors build their rows from these. An id is the name of the field in
// its element's field table, which gives the value shown.

import type { I18nKey } from "../../i18n";
import type { Floor, Locator, PlanImage } from "../../project/document";
import { readFields } from "../../project/fields";
import { FLOOR_FIELDS as FLOOR, type FloorFieldName } from "../../project/floor-fields";
import { acceptableFloorSide } from "../../project/floor-size";
import { IMAGE_FIELDS as IMAGE } from "../../project/image-fields";
import { DOCUMENT_LIMITS, withinCoordinateLimit } from "../../project/limits";
import { LOCATOR_FIELDS as LOCATOR } from "../../project/locator-fields";
import { mostFrequent } from "../../widgets/most-frequent";
import { roundDecimals } from "../../widgets/round-decimals";

export type FieldLabel = { key: I18nKey } | { fixed: string };

export interface FieldDef<R> {
  // Element id of the value, and the key of the committed value.
  id: string;
  label: FieldLabel;
  kind: "text" | "number";
  // Tested against the whole trimmed text; text fields have none.
  pattern?: RegExp;
  // The number must also be above 0.
  positive?: boolean;
  // The number must also pass this (a floor's size: what the add-floor form
  // accepts).
  accepts?: (value: number) => boolean;
  // The most characters of a text (trimmed), as an opened file may hold.
  maxLength?: number;
  shown(record: R): string | number;
}

// Unsigned whole numbers; unsigned decimals; the same with a digit required
// after the point; signed decimals.
export const WHOLE = /^\d+$/;
export const DECIMAL = /^\d+(\.\d+)?$/;
export const UNSIGNED = /^\d+\.?\d*$/;
export const SIGNED = /^-?\d+\.?\d*$/;

const round3 = (value: number): number => roundDecimals(value, 3);

const NAME_LENGTH = DOCUMENT_LIMITS.nameLength.limit;
const CODE_LENGTH = DOCUMENT_LIMITS.codeLength.limit;

const floorValue =
  (name: FloorFieldName) =>
  (floor: Floor): string | number =>
    FLOOR[name].get(floor);

export const FLOOR_FIELDS: readonly FieldDef<Floor>[] = [
  {
    id: "name",
    label: { key: "titlebar-edit-floor-name" },
    kind: "text",
    maxLength: NAME_LENGTH,
    shown: floorValue("name"),
  },
  {
    id: "width",
    label: { key: "titlebar-edit-width" },
    kind: "number",
    pattern: WHOLE,
    accepts: acceptableFloorSide,
    shown: floorValue("width"),
  },
  {
    id: "height",
    label: { key: "titlebar-edit-height" },
    kind: "number",
    pattern: WHOLE,
    accepts: acceptableFloorSide,
    shown: floorValue("height"),
  },
  {
    id: "defaultLocatorHeight",
    label: { key: "titlebar-edit-default-locator-height" },
    kind: "number",
    pattern: DECIMAL,
    accepts: withinCoordinateLimit,
    shown: floorValue("defaultLocatorHeight"),
  },
  {
    id: "defaultLocatorAnglesYaw",
    label: { key: "titlebar-edit-default-locator-angles-yaw" },
    kind: "number",
    pattern: DECIMAL,
    shown: floorValue("defaultLocatorAnglesYaw"),
  },
  {
    id: "defaultLocatorAnglesPitch",
    label: { key: "titlebar-edit-default-locator-angles-pitch" },
    kind: "number",
    pattern: DECIMAL,
    shown: floorValue("defaultLocatorAnglesPitch"),
  },
  {
    id: "defaultLocatorAnglesRoll",
    label: { key: "titlebar-edit-default-locator-angles-roll" },
    kind: "number",
    pattern: DECIMAL,
    shown: floorValue("defaultLocatorAnglesRoll"),
  },
];

const angleFields = <R>(angles: (record: R) => { yaw: number; pitch: number; roll: number }): FieldDef<R>[] => [
  {
    id: "yaw",
    label: { key: "titlebar-edit-yaw" },
    kind: "number",
    pattern: UNSIGNED,
    shown: (r) => round3(angles(r).yaw),
  },
  {
    id: "pitch",
    label: { key: "titlebar-edit-pitch" },
    kind: "number",
    pattern: UNSIGNED,
    shown: (r) => round3(angles(r).pitch),
  },
  {
    id: "roll",
    label: { key: "titlebar-edit-roll" },
    kind: "number",
    pattern: UNSIGNED,
    shown: (r) => round3(angles(r).roll),
  },
];

// The model dropdown stands after the name (single) or first (several).
export const LOCATOR_FIELDS_BEFORE_MODEL: readonly FieldDef<Locator>[] = [
  {
    id: "name",
    label: { key: "titlebar-edit-locator-name" },
    kind: "text",
    maxLength: NAME_LENGTH,
    shown: (l) => LOCATOR.name.get(l),
  },
];

export const LOCATOR_FIELDS: readonly FieldDef<Locator>[] = [
  { id: "mac", label: { fixed: "MAC" }, kind: "text", maxLength: CODE_LENGTH, shown: (l) => LOCATOR.mac.get(l) },
  ...(["x", "y", "z"] as const).map((axis): FieldDef<Locator> => ({
    id: axis,
    label: { fixed: axis.toUpperCase() },
    kind: "number",
    pattern: UNSIGNED,
    accepts: withinCoordinateLimit,
    shown: (l) => round3(LOCATOR[axis].get(l)),
  })),
  ...angleFields<Locator>((l) => readFields(LOCATOR, l, ["yaw", "pitch", "roll"])),
];

// The values several locators show in common.
export interface CommonLocatorValues {
  model: string;
  z: number;
  angles: { yaw: number; pitch: number; roll: number };
}

// The most frequent model, height and angle triple; the three angles always
// come from one and the same locator.
export function commonLocatorValues(locators: readonly Locator[]): CommonLocatorValues {
  const model = mostFrequent(locators.map((l) => l.model)) ?? "";
  const z = mostFrequent(locators.map((l) => l.position.z)) ?? 0;
  const triple = mostFrequent(locators.map((l) => [l.angles.yaw, l.angles.pitch, l.angles.roll].join(","))) ?? "0,0,0";
  const [yaw = 0, pitch = 0, roll = 0] = triple.split(",").map(Number);
  return { model, z, angles: { yaw, pitch, roll } };
}

export const LOCATORS_FIELDS: readonly FieldDef<CommonLocatorValues>[] = [
  {
    id: "z",
    label: { fixed: "Z" },
    kind: "number",
    pattern: UNSIGNED,
    accepts: withinCoordinateLimit,
    shown: (c) => round3(c.z),
  },
  ...angleFields<CommonLocatorValues>((c) => c.angles),
];

// Shown size of a picture in metres.
export const imageWidthMetres = (image: PlanImage): number =>
  (IMAGE.width.get(image) ?? 0) * (IMAGE.scaleX.get(image) ?? 1);
export const imageHeightMetres = (image: PlanImage): number =>
  (IMAGE.height.get(image) ?? 0) * (IMAGE.scaleY.get(image) ?? 1);

// A picture may lie at negative coordinates and turn either way, but its
// size must stay above 0: a zero or negative size would make it vanish or
// mirror it.
export const IMAGE_FIELDS: readonly FieldDef<PlanImage>[] = [
  {
    id: "name",
    label: { key: "titlebar-edit-image-name" },
    kind: "text",
    maxLength: NAME_LENGTH,
    shown: (i) => IMAGE.name.get(i),
  },
  ...(["x", "y"] as const).map((axis): FieldDef<PlanImage> => ({
    id: axis,
    label: { fixed: axis.toUpperCase() },
    kind: "number",
    pattern: SIGNED,
    accepts: withinCoordinateLimit,
    shown: (i) => round3(IMAGE[axis].get(i)),
  })),
  {
    id: "width",
    label: { key: "Width" },
    kind: "number",
    pattern: UNSIGNED,
    positive: true,
    shown: (i) => round3(imageWidthMetres(i)),
  },
  {
    id: "height",
    label: { key: "Height" },
    kind: "number",
    pattern: UNSIGNED,
    positive: true,
    shown: (i) => round3(imageHeightMetres(i)),
  },
  {
    id: "rotation",
    label: { key: "Rotation" },
    kind: "number",
    pattern: SIGNED,
    shown: (i) => round3(IMAGE.rotation.get(i) ?? 0),
  },
];

// Whether a field checks what is typed into it.
export const fieldChecks = (def: FieldDef<never>): boolean =>
  def.pattern !== undefined || def.positive === true || def.accepts !== undefined || def.maxLength !== undefined;

// Whether a typed text may be committed.
export function fieldAccepts(
  def: Pick<FieldDef<unknown>, "pattern" | "positive" | "accepts" | "maxLength">,
  text: string,
): boolean {
  const trimmed = text.trim();
  if (def.maxLength !== undefined && trimmed.length > def.maxLength) return false;
  if (def.pattern && !def.pattern.test(trimmed)) return false;
  if (def.positive && !(Number(trimmed) > 0)) return false;
  if (def.accepts && !def.accepts(Number(trimmed))) return false;
  return true;
}

// The value a field commits, or undefined when there is nothing to commit: a
// loss of focus without typing commits nothing, nor does a text typed back to
// what the field showed. Several elements show one common value: typing it
// over is a choice for all of them, and commits it (`typedCounts`).
export function changedValue(
  kind: FieldDef<unknown>["kind"],
  text: string,
  shown: string | number,
  typedCounts = false,
): string | number | undefined {
  if (text === String(shown) && !typedCounts) return undefined;
  const trimmed = text.trim();
  if (kind === "number") {
    const value = Number(trimmed);
    return value === Number(shown) && !typedCounts ? undefined : value;
  }
  return trimmed === String(shown) && !typedCounts ? undefined : trimmed;
}
