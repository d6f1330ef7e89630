// The property editors' fields as tables: label, kind, the value shown for a
// record and the pattern a typed text must match. A field is named by its
// element table's field name (a typo does not compile), which is the element
// id of its value and the key of its commit; the table gives the value shown
// and the bound a value must keep (`accepts`), so that a field's rule is
// written once, beside the field.

import type { I18nKey } from "../../i18n";
import type { Floor, Locator, PlanImage } from "../../project/document";
import type { Field, ValueRule } from "../../project/fields";
import { FLOOR_FIELDS as FLOOR, type FloorFieldName, type FloorFields } from "../../project/floor-fields";
import { IMAGE_FIELDS as IMAGE, type ImageFieldName, type ImageFields } from "../../project/image-fields";
import { LOCATOR_FIELDS as LOCATOR, type LocatorFieldName, type LocatorFields } from "../../project/locator-fields";
import { mostFrequent } from "../../widgets/most-frequent";
import { roundDecimals } from "../../widgets/round-decimals";

export type FieldLabel = { key: I18nKey } | { fixed: string };

type Shown = string | number;

export interface FieldDef<R> {
  // The field's name in its element's table.
  id: string;
  label: FieldLabel;
  kind: "text" | "number";
  // Tested against the whole trimmed text; text fields have none.
  pattern?: RegExp;
  // The value (the trimmed text, or the number) must also pass this: its
  // table's rule.
  accepts?: ValueRule;
  shown(record: R): Shown;
}

// How a field is typed: a number field by its pattern, a text field freely.
// Given by the type of the table's value, so a number field cannot be made
// a text field or the other way round.
type TypedAs<V> = [NonNullable<V>] extends [number] ? { kind: "number"; pattern: RegExp } : { kind: "text" };

// Unsigned whole numbers; unsigned decimals; the same with a digit required
// after the point; signed decimals.
export const WHOLE = /^\d+$/;
export const DECIMAL = /^\d+(\.\d+)?$/;
export const UNSIGNED = /^\d+\.?\d*$/;
export const SIGNED = /^-?\d+\.?\d*$/;

const round3 = (value: number): number => roundDecimals(value, 3);

// A field of an element's table as an editor shows it: its value through
// `show`, its bound the table's.
function tableField<R>(
  name: string,
  field: Pick<Field<R, unknown>, "get" | "accepts">,
  label: FieldLabel,
  typed: { kind: FieldDef<R>["kind"]; pattern?: RegExp },
  show: (value: unknown) => Shown,
): FieldDef<R> {
  return { id: name, label, ...typed, accepts: field.accepts, shown: (record) => show(field.get(record)) };
}

const asStored = (value: unknown): Shown => (typeof value === "number" ? value : String(value));
const toThreeDecimals = (value: unknown): Shown => (typeof value === "number" ? round3(value) : asStored(value));

// The floor's numbers show as stored.
const floorField = <N extends FloorFieldName>(name: N, label: FieldLabel, typed: TypedAs<FloorFields[N]>) =>
  tableField(name, FLOOR[name], label, typed, asStored);

// The locator's and the picture's numbers show to three decimals.
const locatorField = <N extends LocatorFieldName>(name: N, label: FieldLabel, typed: TypedAs<LocatorFields[N]>) =>
  tableField(name, LOCATOR[name], label, typed, toThreeDecimals);

const imageField = <N extends ImageFieldName>(
  name: N,
  label: FieldLabel,
  typed: TypedAs<ImageFields[N]>,
  unset?: number,
) => tableField(name, IMAGE[name], label, typed, (value) => toThreeDecimals(value ?? unset));

export const FLOOR_EDITOR_FIELDS: readonly FieldDef<Floor>[] = [
  floorField("name", { key: "titlebar-edit-floor-name" }, { kind: "text" }),
  floorField("width", { key: "titlebar-edit-width" }, { kind: "number", pattern: WHOLE }),
  floorField("height", { key: "titlebar-edit-height" }, { kind: "number", pattern: WHOLE }),
  floorField(
    "defaultLocatorHeight",
    { key: "titlebar-edit-default-locator-height" },
    { kind: "number", pattern: DECIMAL },
  ),
  floorField(
    "defaultLocatorAnglesYaw",
    { key: "titlebar-edit-default-locator-angles-yaw" },
    { kind: "number", pattern: DECIMAL },
  ),
  floorField(
    "defaultLocatorAnglesPitch",
    { key: "titlebar-edit-default-locator-angles-pitch" },
    { kind: "number", pattern: DECIMAL },
  ),
  floorField(
    "defaultLocatorAnglesRoll",
    { key: "titlebar-edit-default-locator-angles-roll" },
    { kind: "number", pattern: DECIMAL },
  ),
];

const ANGLE_LABELS = {
  yaw: { key: "titlebar-edit-yaw" },
  pitch: { key: "titlebar-edit-pitch" },
  roll: { key: "titlebar-edit-roll" },
} as const satisfies Record<string, FieldLabel>;

type Angle = keyof typeof ANGLE_LABELS;
const ANGLES = ["yaw", "pitch", "roll"] as const satisfies readonly Angle[];
const AXES = ["x", "y", "z"] as const;

// The model dropdown stands after the name (single) or first (several).
export const LOCATOR_FIELDS_BEFORE_MODEL: readonly FieldDef<Locator>[] = [
  locatorField("name", { key: "titlebar-edit-locator-name" }, { kind: "text" }),
];

export const LOCATOR_EDITOR_FIELDS: readonly FieldDef<Locator>[] = [
  locatorField("mac", { fixed: "MAC" }, { kind: "text" }),
  ...AXES.map((axis) => locatorField(axis, { fixed: axis.toUpperCase() }, { kind: "number", pattern: UNSIGNED })),
  ...ANGLES.map((angle) => locatorField(angle, ANGLE_LABELS[angle], { kind: "number", pattern: UNSIGNED })),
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

// A locator field showing the value several locators have in common.
function commonField(name: "z" | Angle, value: (common: CommonLocatorValues) => number): FieldDef<CommonLocatorValues> {
  const [single] = LOCATOR_EDITOR_FIELDS.filter((def) => def.id === name);
  if (!single) throw new Error(`no locator field ${name}`);
  return { ...single, shown: (common) => round3(value(common)) };
}

export const LOCATORS_EDITOR_FIELDS: readonly FieldDef<CommonLocatorValues>[] = [
  commonField("z", (c) => c.z),
  ...ANGLES.map((angle) => commonField(angle, (c) => c.angles[angle])),
];

// Shown size of a picture in metres.
export const imageWidthMetres = (image: PlanImage): number =>
  (IMAGE.width.get(image) ?? 0) * (IMAGE.scaleX.get(image) ?? 1);
export const imageHeightMetres = (image: PlanImage): number =>
  (IMAGE.height.get(image) ?? 0) * (IMAGE.scaleY.get(image) ?? 1);

// A picture's size, shown in metres and committed as its scale: the scale's
// rule holds the size too (above 0).
function imageSizeField(
  name: "width" | "height",
  scale: "scaleX" | "scaleY",
  metres: (image: PlanImage) => number,
): FieldDef<PlanImage> {
  return {
    ...imageField(name, { key: name === "width" ? "Width" : "Height" }, { kind: "number", pattern: UNSIGNED }),
    accepts: IMAGE[scale].accepts,
    shown: (image) => round3(metres(image)),
  };
}

// A picture may lie at negative coordinates and turn either way.
export const IMAGE_EDITOR_FIELDS: readonly FieldDef<PlanImage>[] = [
  imageField("name", { key: "titlebar-edit-image-name" }, { kind: "text" }),
  ...(["x", "y"] as const).map((axis) =>
    imageField(axis, { fixed: axis.toUpperCase() }, { kind: "number", pattern: SIGNED }),
  ),
  imageSizeField("width", "scaleX", imageWidthMetres),
  imageSizeField("height", "scaleY", imageHeightMetres),
  imageField("rotation", { key: "Rotation" }, { kind: "number", pattern: SIGNED }, IMAGE.rotation.commit?.unset),
];

// Whether a field checks what is typed into it.
export const fieldChecks = (def: Pick<FieldDef<unknown>, "pattern" | "accepts">): boolean =>
  def.pattern !== undefined || def.accepts !== undefined;

// Whether a typed text may be committed: it matches the field's pattern, and
// its value passes the field's rule.
export function fieldAccepts(def: Pick<FieldDef<unknown>, "kind" | "pattern" | "accepts">, text: string): boolean {
  const trimmed = text.trim();
  if (def.pattern && !def.pattern.test(trimmed)) return false;
  return !def.accepts || def.accepts(def.kind === "number" ? Number(trimmed) : trimmed);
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
