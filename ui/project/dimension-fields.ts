// A dimension's fields as its ops flatten them, in one table: the
// `dimension` op's changes, the `add-dimension` and `rm-dimension` records,
// the drag of an end handle and undo and redo all read and write a dimension
// through it.

import { copyPoints, fourPoints } from "./copy";
import type { Dimension, DimensionPoints } from "./document";
import { flattenFields, recordFromFields, writeFields, type Field } from "./fields";

export interface DimensionFields {
  // Beyond what a change records, so that an undone delete gives the
  // dimension its name back.
  name: string;
  locked: boolean;
  points: DimensionPoints;
}

export type DimensionFieldName = keyof DimensionFields;

// The points leave a record as an op's exact copy and enter one as the
// drawing's four values, never shared with the op.
export const DIMENSION_FIELDS: { readonly [K in DimensionFieldName]: Field<Dimension, DimensionFields[K]> } = {
  name: { get: (d) => d.name, set: (d, v) => void (d.name = v), fromOp: (v) => (typeof v === "string" ? v : "") },
  locked: { get: (d) => d.locked, set: (d, v) => void (d.locked = v), fromOp: (v) => v === true },
  points: { get: (d) => copyPoints(d.points), set: (d, v) => void (d.points = fourPoints(v)) },
};

// What a dimension change op carries: its points, and its lock.
export type DimensionPatch = Partial<Pick<Dimension, "points" | "locked">>;

export function flattenDimension(dimension: Dimension): DimensionFields {
  return flattenFields(DIMENSION_FIELDS, dimension);
}

// Copies the points (as a new list) and the lock when the patch defines them.
export function applyDimensionPatch(dimension: Dimension, patch: DimensionPatch): true {
  writeFields(DIMENSION_FIELDS, dimension, patch);
  return true;
}

// The record an add-dimension or rm-dimension op describes, with its name.
export function dimensionFromOp(id: string, data: DimensionFields): Dimension {
  const blank: Dimension = { id, name: "", points: [0, 0, 0, 0], locked: false };
  return recordFromFields(DIMENSION_FIELDS, blank, data);
}
