// A dimension's fields as its ops flatten them, in one table: the
// `dimension` op's changes, the `add-dimension` and `rm-dimension` records,
// the drag of an end handle and undo and redo all read and write a dimension
// through it.

import { copyPoints, fourPoints } from "./copy";
import type { Dimension, DimensionPoints } from "./document";
import { recordFunctions, type Field } from "./fields";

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

const records = recordFunctions(DIMENSION_FIELDS, (id): Dimension => ({
  id,
  name: "",
  points: [0, 0, 0, 0],
  locked: false,
}));

export const flattenDimension: (dimension: Dimension) => DimensionFields = records.flatten;
// The points (as a new list) and the lock, when the patch defines them.
export const applyDimensionPatch: (dimension: Dimension, patch: DimensionPatch) => true = records.patch;
// The dimension of an add-dimension or rm-dimension op, with its name.
export const dimensionFromOp: (id: string, data: DimensionFields) => Dimension = records.fromOp;
