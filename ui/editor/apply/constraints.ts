// Undo and redo of a locator's constraint polygon: moving, adding and
// removing a vertex, and adding and deleting the polygon. The op's id is the
// locator's.

import { copyPolygon } from "../../project/copy";
import type { HistoryOpOf } from "../../project/ops";
import { ConstraintGroup } from "../constraints";
import { renderHeatmap } from "../heatmap";
import type { ProjectEditor } from "../project-editor";
import { byId, changedFloor, drawnFloor, fitsElement, fitsInsert, side } from "./lookups";

export function applyConstraintPointOp(
  project: ProjectEditor,
  op: HistoryOpOf<"constraint-point">,
  undo: boolean,
): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const polygon = byId(floor.locators, op.id)?.constraint;
  if (!polygon || !project.layers.get(floor.id)) return;
  const p = side(op.data, undo);
  const vertex = fitsElement(p.index, polygon.length) ? polygon[p.index] : undefined;
  if (!vertex) return;
  vertex.x = p.x;
  vertex.y = p.y;
  ConstraintGroup.refresh(op.id, p.index);
}

type ConstraintPointListOp = HistoryOpOf<"add-constraint-point"> | HistoryOpOf<"rm-constraint-point">;

export function applyAddConstraintPointOp(project: ProjectEditor, op: ConstraintPointListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  const polygon = found && byId(found.floor.locators, op.id)?.constraint;
  if (!polygon) return;
  const { index, x, y } = op.data;
  if (undo) {
    if (!fitsElement(index, polygon.length)) return;
    polygon.splice(index, 1);
    ConstraintGroup.rmPoint(op.id, index);
  } else {
    if (!fitsInsert(index, polygon.length)) return;
    polygon.splice(index, 0, { x, y });
    ConstraintGroup.addPoint(op.id, index, x, y);
  }
}

export function applyRmConstraintPointOp(project: ProjectEditor, op: ConstraintPointListOp, undo: boolean): void {
  applyAddConstraintPointOp(project, op, !undo);
}

type ConstraintListOp = HistoryOpOf<"add-constraint"> | HistoryOpOf<"rm-constraint">;

export function applyAddConstraintOp(project: ProjectEditor, op: ConstraintListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  const locator = found && byId(found.floor.locators, op.id);
  if (!locator) return;
  if (undo) {
    delete locator.constraint;
  } else {
    if (!Array.isArray(op.data.constraint)) return;
    locator.constraint = copyPolygon(op.data.constraint);
  }
  renderHeatmap(project);
}

export function applyRmConstraintOp(project: ProjectEditor, op: ConstraintListOp, undo: boolean): void {
  applyAddConstraintOp(project, op, !undo);
}
