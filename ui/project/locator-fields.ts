// A locator's fields as its ops flatten them, in one table: the `locator`
// op's changes, the `add-locator` and `rm-locator` records, the property
// editors' commits, the drag and turn on the drawing and undo and redo all
// read and write a locator through it.

import { copyPolygon } from "./copy";
import type { Locator } from "./document";
import { codeValue, coordinateValue, nameValue } from "./field-rules";
import { recordFunctions, type Field } from "./fields";
import type { LocatorListOpData } from "./ops";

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

export interface LocatorField<V> extends Field<Locator, V> {
  // A change of it shows on the drawing (the symbol's model, place, turn or
  // lock): the locator is drawn again.
  redraw: boolean;
}

export type LocatorFieldName = keyof LocatorFields;

export const LOCATOR_FIELDS: { readonly [K in LocatorFieldName]: LocatorField<LocatorFields[K]> } = {
  name: { get: (l) => l.name, set: (l, v) => void (l.name = v), redraw: false, accepts: nameValue },
  model: { get: (l) => l.model, set: (l, v) => void (l.model = v), redraw: true },
  mac: { get: (l) => l.mac, set: (l, v) => void (l.mac = v), redraw: false, accepts: codeValue },
  locked: { get: (l) => l.locked, set: (l, v) => void (l.locked = v), redraw: true },
  x: { get: (l) => l.position.x, set: (l, v) => void (l.position.x = v), redraw: true, accepts: coordinateValue },
  y: { get: (l) => l.position.y, set: (l, v) => void (l.position.y = v), redraw: true, accepts: coordinateValue },
  z: { get: (l) => l.position.z, set: (l, v) => void (l.position.z = v), redraw: true, accepts: coordinateValue },
  yaw: { get: (l) => l.angles.yaw, set: (l, v) => void (l.angles.yaw = v), redraw: true },
  pitch: { get: (l) => l.angles.pitch, set: (l, v) => void (l.angles.pitch = v), redraw: true },
  roll: { get: (l) => l.angles.roll, set: (l, v) => void (l.angles.roll = v), redraw: true },
};

// Some of a locator's fields, with its place as a change op records it.
export type LocatorPatch = Partial<LocatorFields> & { floorId?: string; index?: number };

const records = recordFunctions(LOCATOR_FIELDS, (id): Locator => ({
  id,
  name: "",
  model: "",
  mac: "",
  locked: false,
  position: { x: 0, y: 0, z: 0 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
}));

export const flattenLocator: (locator: Locator) => LocatorFields = records.flatten;
export const applyLocatorPatch: (locator: Locator, patch: LocatorPatch) => true = records.patch;

// A locator record from the flattened fields of an add-locator or rm-locator
// op, with a copy of the constraint polygon the op carries, if any.
export function locatorFromOp(id: string, data: LocatorListOpData): Locator {
  const locator = records.fromOp(id, data);
  if (Array.isArray(data.constraint)) locator.constraint = copyPolygon(data.constraint);
  return locator;
}
