// Undo and redo of history ops. One applier per op type changes the document
// and the drawing together (the property editor follows on HISTORY_CHANGE).
// Appliers never push ops.
//
// Nothing of an op goes into the document by reference: the element's field
// table copies what it writes, and lists and polygons are copied, so that a
// later edit cannot rewrite what the history recorded.

import type { StepApplier } from "../../project/history";
import { isOpType, type HistoryOp, type HistoryOpOf, type HistoryStep, type OpType } from "../../project/ops";
import { getProject } from "../current-project";
import type { ProjectEditor } from "../project-editor";
import {
  applyAddConstraintOp,
  applyAddConstraintPointOp,
  applyConstraintPointOp,
  applyRmConstraintOp,
  applyRmConstraintPointOp,
} from "./constraints";
import { applyAddDimensionOp, applyDimensionOp, applyRmDimensionOp } from "./dimensions";
import { applyAddFloorOp, applyFloorOp, applyRmFloorOp } from "./floors";
import { applyAddImageOp, applyImageOp, applyRmImageOp } from "./images";
import { applyAddLocatorOp, applyLocatorOp, applyRmLocatorOp } from "./locators";
import { applyOrderImagesOp } from "./order-images";

// The edit-change controller applies a stacking move it records itself.
export { applyOrderImagesOp } from "./order-images";

// Applies one op of type T; settles once it is shown (a floor opened, a
// bitmap drawn).
export type Applier<T extends OpType> = (
  project: ProjectEditor,
  op: HistoryOpOf<T>,
  undo: boolean,
) => void | Promise<void>;

// One applier for every op type: a type without one does not compile.
export const APPLIERS: { readonly [T in OpType]: Applier<T> } = {
  floor: applyFloorOp,
  "add-floor": applyAddFloorOp,
  "rm-floor": applyRmFloorOp,
  locator: applyLocatorOp,
  "add-locator": applyAddLocatorOp,
  "rm-locator": applyRmLocatorOp,
  image: applyImageOp,
  "add-image": applyAddImageOp,
  "rm-image": applyRmImageOp,
  dimension: applyDimensionOp,
  "add-dimension": applyAddDimensionOp,
  "rm-dimension": applyRmDimensionOp,
  "constraint-point": applyConstraintPointOp,
  "add-constraint-point": applyAddConstraintPointOp,
  "rm-constraint-point": applyRmConstraintPointOp,
  "add-constraint": applyAddConstraintOp,
  "rm-constraint": applyRmConstraintOp,
  "order-images": applyOrderImagesOp,
};

// Applies one op; an op of a type this page does not know is skipped.
export function applyHistoryOp(project: ProjectEditor, op: HistoryOp, undo: boolean): void | Promise<void> {
  if (!isOpType(op.type)) return;
  const applier = APPLIERS[op.type] as Applier<OpType>;
  return applier(project, op, undo);
}

// Undo: the step's ops last to first; redo: first to last. Each op has been
// applied (a floor shown, a bitmap drawn) before the next one starts.
export async function applyHistoryStep(project: ProjectEditor, step: HistoryStep, undo: boolean): Promise<void> {
  const ops = undo ? [...step].reverse() : step;
  for (const op of ops) await applyHistoryOp(project, op, undo);
}

// The history's applier: the step on the current editor.
export const historyApplier: StepApplier = (step, direction) => {
  const project = getProject();
  if (!project) throw new Error("there is no open project to apply the history to");
  return applyHistoryStep(project, step, direction === "undo");
};
