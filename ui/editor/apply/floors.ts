// Undo and redo of a floor's fields, and of adding and deleting a floor.

import { AppEvents, emitAppEvent } from "../../platform/events";
import { floorById } from "../../project/document";
import { floorFromOp, patchFloor } from "../../project/floor-fields";
import type { HistoryOpOf } from "../../project/ops";
import { insertFloor, removeFloor } from "../floors";
import type { ProjectEditor } from "../project-editor";
import { side } from "./lookups";

export function applyFloorOp(project: ProjectEditor, op: HistoryOpOf<"floor">, undo: boolean): void {
  const floor = floorById(project.twData, op.id);
  if (!floor) return;
  if (patchFloor(floor, side(op.data, undo))) project.updateFloor(floor);
}

type FloorListOp = HistoryOpOf<"add-floor"> | HistoryOpOf<"rm-floor">;

async function takeOutFloor(project: ProjectEditor, floorId: string): Promise<void> {
  if (!floorById(project.twData, floorId)) return;
  await removeFloor(project, floorId);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
}

async function putBackFloor(project: ProjectEditor, op: FloorListOp): Promise<void> {
  if (floorById(project.twData, op.id)) return;
  await insertFloor(project, floorFromOp(op.id, op.data), op.data.index);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
}

export function applyAddFloorOp(project: ProjectEditor, op: FloorListOp, undo: boolean): Promise<void> {
  return undo ? takeOutFloor(project, op.id) : putBackFloor(project, op);
}

export function applyRmFloorOp(project: ProjectEditor, op: FloorListOp, undo: boolean): Promise<void> {
  return applyAddFloorOp(project, op, !undo);
}
