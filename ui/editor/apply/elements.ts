// Undo and redo of a locator's, a picture's or a dimension's fields, and of
// adding and deleting one, written once over what each kind gives: its list
// on the floor, its field patch, and the drawing's operations on it.

import type { Floor } from "../../project/document";
import type { ElementRef } from "../../project/ops";
import type { FloorLayers } from "../floor-layers";
import { fitHandles } from "../selection-choice";
import type { ProjectEditor } from "../project-editor";
import { byId, changedFloor, drawnFloor, insertPosition, recordedElement, side, type Side } from "./lookups";

// A kind of element: T its record, C the side of its change op, D the data
// of its add op, I what inserting it gives (a promise that settles once a
// picture's bitmap is drawn).
export interface ElementKind<T extends { id: string }, C, D, I extends void | Promise<void> = void> {
  list(floor: Floor): T[];
  // Writes the fields the side of a change op holds into the record.
  patch(record: T, change: C): void;
  redraw(layers: FloorLayers, record: T): void;
  insert(floor: Floor, record: T, index: number): I;
  remove(floor: Floor, record: T): void;
  fromOp(id: string, data: D): T;
}

type Change = ElementRef & { locked?: boolean };

// A lock decides which handles the selection offers (a locked element is
// neither turned nor resized): when a selected element's lock changed, the
// handles follow it.
function handlesFollowLock(layers: FloorLayers, id: string, change: Change): void {
  if (change.locked === undefined) return;
  if (layers.transformer.nodes().some((node) => node.id() === id)) fitHandles(layers.layer, layers.transformer);
}

// A change op: the element takes the side's fields and is drawn again.
export function applyElementChange<T extends { id: string }, C extends Change, D, I extends void | Promise<void>>(
  kind: ElementKind<T, C, D, I>,
  project: ProjectEditor,
  op: { id: string; data: Side<C> },
  undo: boolean,
): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const record = byId(kind.list(floor), op.id);
  const layers = project.layers.get(floor.id);
  if (!record || !layers) return;
  const change = side(op.data, undo);
  kind.patch(record, change);
  kind.redraw(layers, record);
  handlesFollowLock(layers, op.id, change);
}

// An add op (a remove op the other way round): undo takes out the element
// the op put at its place, redo puts a record built from the op back there.
export function applyElementAdd<T extends { id: string }, C, D extends ElementRef, I extends void | Promise<void>>(
  kind: ElementKind<T, C, D, I>,
  project: ProjectEditor,
  op: { id: string; data: D },
  undo: boolean,
): I | undefined {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const list = kind.list(found.floor);
  if (undo) {
    const record = recordedElement(list, op.data.index, op.id);
    if (record) kind.remove(found.floor, record);
    return;
  }
  const at = insertPosition(op.data.index, list.length);
  if (at === undefined || byId(list, op.id)) return;
  return kind.insert(found.floor, kind.fromOp(op.id, op.data), at);
}
