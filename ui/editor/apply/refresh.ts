// The property editor follows what undo and redo change: the editor of the
// element concerned is shown again, and a changed lock chooses the selection
// again.

import { editState, type EditType } from "../../platform/edit-state";
import { AppEvents, emitAppEvent } from "../../platform/events";
import type { FloorLayers } from "../floor-layers";
import { byId } from "./lookups";

export function shows(type: EditType, id: string): boolean {
  return editState.editType === type && editState.editId === id;
}

export function showsAmong(type: "locators" | "images", id: string): boolean {
  return editState.editType === type && editState.editId.split("-").includes(id);
}

// The editor for several locators or pictures shows what it was given when it
// opened; after an undo or redo of one of them it is given their records
// again, so that its next blur does not write back undone values. An element
// no longer on the floor drops out of it.
export function refreshSeveral(type: "locators" | "images", list: readonly { id: string }[]): void {
  if (editState.editType !== type || editState.editId === "") return;
  const ids = editState.editId.split("-");
  const records = ids.map((id) => byId(list, id)).filter((record) => record !== undefined);
  if (records.length === 0) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
  else if (type === "locators") emitAppEvent(AppEvents.TITLEBAR_EDIT, "locators", records);
  else emitAppEvent(AppEvents.TITLEBAR_EDIT, "images", records);
}

// A lock decides which handles the selection offers (a locked element is
// neither turned nor resized). When an op changed the lock of a selected
// element, the selection is chosen again: its handles and its property editor
// follow the element's new state. True when it was.
export function reselectAfterLock(layers: FloorLayers, id: string, change: { locked?: boolean }): boolean {
  if (change.locked === undefined) return false;
  const selected = layers.transformer.nodes();
  if (!selected.some((node) => node.id() === id)) return false;
  layers.select([...selected]);
  return true;
}
