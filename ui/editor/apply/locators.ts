// Undo and redo of a locator's fields, and of adding and deleting a locator.

import { AppEvents, emitAppEvent } from "../../platform/events";
import { applyLocatorPatch, locatorFromOp } from "../../project/locator-fields";
import type { HistoryOpOf } from "../../project/ops";
import { insertLocator, redrawLocator, removeLocator } from "../locators";
import type { ProjectEditor } from "../project-editor";
import { byId, changedFloor, drawnFloor, insertPosition, recordedElement, side } from "./lookups";
import { refreshSeveral, reselectAfterLock, shows, showsAmong } from "./refresh";

export function applyLocatorOp(project: ProjectEditor, op: HistoryOpOf<"locator">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const locator = byId(floor.locators, op.id);
  const layers = project.layers.get(floor.id);
  if (!locator || !layers) return;
  const change = side(op.data, undo);
  applyLocatorPatch(locator, change);
  redrawLocator(layers, locator);
  if (reselectAfterLock(layers, op.id, change)) return;
  if (shows("locator", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "locator", locator);
  if (showsAmong("locators", op.id)) refreshSeveral("locators", floor.locators);
}

type LocatorListOp = HistoryOpOf<"add-locator"> | HistoryOpOf<"rm-locator">;

export function applyAddLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const locator = recordedElement(floor.locators, op.data.index, op.id);
    if (!locator) return;
    removeLocator(floor, locator);
    if (shows("locator", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
    if (showsAmong("locators", op.id)) refreshSeveral("locators", floor.locators);
  } else {
    const at = insertPosition(op.data.index, floor.locators.length);
    if (at === undefined || byId(floor.locators, op.id)) return;
    insertLocator(floor, locatorFromOp(op.id, op.data), at);
  }
}

export function applyRmLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  applyAddLocatorOp(project, op, !undo);
}
