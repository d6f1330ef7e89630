// Undo and redo of a dimension's points and lock, and of adding and deleting
// a dimension.

import { applyDimensionPatch, dimensionFromOp } from "../../project/dimension-fields";
import type { HistoryOpOf } from "../../project/ops";
import { insertDimension, redrawDimension, removeDimension } from "../dimensions";
import type { ProjectEditor } from "../project-editor";
import { byId, changedFloor, drawnFloor, insertPosition, recordedElement, side } from "./lookups";

export function applyDimensionOp(project: ProjectEditor, op: HistoryOpOf<"dimension">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const dimension = byId(floor.dimensions, op.id);
  const layers = project.layers.get(floor.id);
  if (!dimension || !layers) return;
  const change = side(op.data, undo);
  // The table copies the points: the dimension never shares the op's list.
  applyDimensionPatch(dimension, change);
  redrawDimension(layers, dimension);
}

type DimensionListOp = HistoryOpOf<"add-dimension"> | HistoryOpOf<"rm-dimension">;

export function applyAddDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const dimension = recordedElement(floor.dimensions, op.data.index, op.id);
    if (dimension) removeDimension(floor, dimension);
  } else {
    const at = insertPosition(op.data.index, floor.dimensions.length);
    if (at === undefined || byId(floor.dimensions, op.id)) return;
    insertDimension(floor, dimensionFromOp(op.id, op.data), at);
  }
}

export function applyRmDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  applyAddDimensionOp(project, op, !undo);
}
