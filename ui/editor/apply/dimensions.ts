// Undo and redo of a dimension's points and lock, and of adding and deleting
// a dimension. The table copies the points: a dimension never shares the
// op's list.

import { applyDimensionPatch, dimensionFromOp } from "../../project/dimension-fields";
import type { Dimension } from "../../project/document";
import type { DimensionChange, DimensionListOpData, HistoryOpOf } from "../../project/ops";
import { insertDimension, redrawDimension, removeDimension } from "../dimensions";
import type { ProjectEditor } from "../project-editor";
import { applyElementAdd, applyElementChange, type ElementKind } from "./elements";

const DIMENSIONS: ElementKind<Dimension, DimensionChange, DimensionListOpData> = {
  list: (floor) => floor.dimensions,
  patch: applyDimensionPatch,
  redraw: redrawDimension,
  insert: (floor, dimension, index) => void insertDimension(floor, dimension, index),
  remove: removeDimension,
  fromOp: dimensionFromOp,
};

export function applyDimensionOp(project: ProjectEditor, op: HistoryOpOf<"dimension">, undo: boolean): void {
  applyElementChange(DIMENSIONS, project, op, undo);
}

type DimensionListOp = HistoryOpOf<"add-dimension"> | HistoryOpOf<"rm-dimension">;

export function applyAddDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  applyElementAdd(DIMENSIONS, project, op, undo);
}

export function applyRmDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  applyAddDimensionOp(project, op, !undo);
}
