// What every applier looks up first: the side of a change op, the floor and
// its layers, the element, and where an element goes back into its list.

import { floorById, type Floor } from "../../project/document";
import type { ElementRef } from "../../project/ops";
import type { FloorLayers } from "../floor-layers";
import type { ProjectEditor } from "../project-editor";

export const NOT_IMPLEMENTED = "not implemented";

export type Side<T> = { prev: T; curr: T };

export function side<T>(data: Side<T>, undo: boolean): T {
  return undo ? data.prev : data.curr;
}

// The floor of an add or remove op and its layers, or undefined to skip.
export function drawnFloor(project: ProjectEditor, floorId: string): { floor: Floor; layers: FloorLayers } | undefined {
  const floor = floorById(project.twData, floorId);
  const layers = floor && project.layers.get(floor.id);
  return floor && layers ? { floor, layers } : undefined;
}

// The floor of a change op, or undefined to skip. An element that moves to
// another floor or another position is not supported.
export function changedFloor(project: ProjectEditor, data: Side<ElementRef>): Floor | undefined {
  const before = floorById(project.twData, data.prev.floorId);
  const after = floorById(project.twData, data.curr.floorId);
  if (!before || !after) return undefined;
  if (data.prev.floorId !== data.curr.floorId || data.prev.index !== data.curr.index) throw new Error(NOT_IMPLEMENTED);
  return before;
}

export function byId<T extends { id: string }>(list: readonly T[], id: string): T | undefined {
  return list.find((element) => element.id === id);
}

// The element an add op put at `index`. Should the list no longer hold it
// there, the element with the op's id, wherever it is: never another one.
export function recordedElement<T extends { id: string }>(
  list: readonly T[],
  index: number,
  id: string,
): T | undefined {
  const at = list[index];
  return at?.id === id ? at : byId(list, id);
}

// Where an element goes back into its list: an index past the end puts it
// last rather than leaving it out.
export function insertPosition(index: number, length: number): number | undefined {
  if (!Number.isInteger(index)) return undefined;
  return Math.max(0, Math.min(index, length));
}

export function fitsInsert(index: number, length: number): boolean {
  return Number.isInteger(index) && index >= 0 && index <= length;
}

export function fitsElement(index: number, length: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < length;
}
