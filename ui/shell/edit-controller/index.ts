// The edit-change controller: the property editors' commits and the delete
// key change the open project here and are recorded in its history. (The
// drawing's gestures, the appliers and the panels change their own parts and
// push their own ops; the keyboard's other commands are in ../commands.ts.)
// It keeps no state of the document; each event reads the current editor and
// history.

import { applyOrderImagesOp } from "../../editor/apply";
import { getProject } from "../../editor/current-project";
import { removeDimension } from "../../editor/dimensions";
import { redrawImage, removeImage } from "../../editor/images";
import { redrawLocator, removeLocator } from "../../editor/locators";
import type { ProjectEditor } from "../../editor/project-editor";
import {
  AppEvents,
  eventBus,
  emitAppEvent,
  type FieldValues,
  type TitlebarEditChangeArgs,
} from "../../platform/events";
import type { Floor } from "../../project/document";
import { getHistory } from "../../project/history";
import {
  orderImagesOp,
  rmDimensionOp,
  rmImageOp,
  rmLocatorOp,
  type HistoryOp,
  type ImageOrderDirection,
} from "../../project/ops";
import { changeFloor, changeImages, changeLocators, orderMoves } from "./changes";

export * from "./changes";

function push(ops: readonly HistoryOp[]): void {
  if (ops.length > 0) getHistory()?.push(ops);
}

function openFloorOf(editor: ProjectEditor): { floor: Floor; editor: ProjectEditor } | undefined {
  return editor.floor ? { floor: editor.floor, editor } : undefined;
}

function commitFloor(editor: ProjectEditor, floor: Floor, record: FieldValues): void {
  const commit = changeFloor(floor, record);
  if (!commit) return;
  if (commit.redraw) editor.updateFloor(floor);
  push([commit.op]);
}

function commitLocators(editor: ProjectEditor, floor: Floor, ids: string, record: FieldValues): void {
  const commit = changeLocators(floor, ids, record);
  const layers = editor.layers.get(floor.id);
  if (layers) for (const locator of commit.redraw) redrawLocator(layers, locator);
  push(commit.ops);
}

function commitImages(editor: ProjectEditor, floor: Floor, ids: string, record: FieldValues): void {
  const commit = changeImages(floor, ids, record);
  const layers = editor.layers.get(floor.id);
  if (layers) for (const image of commit.redraw) redrawImage(layers, image);
  push(commit.ops);
}

function commitOrder(editor: ProjectEditor, floor: Floor, imageId: string, direction: ImageOrderDirection): void {
  const index = floor.images.findIndex((image) => image.id === imageId);
  // Moving the front picture up, or the back one down, changes nothing and
  // records nothing.
  if (!orderMoves(direction, index, floor.images.length)) return;
  const op = orderImagesOp(imageId, floor.id, index, direction);
  push([op]);
  applyOrderImagesOp(editor, op, false);
}

function onEditChange(...change: TitlebarEditChangeArgs): void {
  const editor = getProject();
  const open = editor && openFloorOf(editor);
  if (!open) return;
  const { floor } = open;
  switch (change[0]) {
    case "floor":
      commitFloor(open.editor, floor, change[1]);
      return;
    case "locators":
      commitLocators(open.editor, floor, change[1], change[2]);
      return;
    case "images":
      commitImages(open.editor, floor, change[1], change[2]);
      return;
    case "order-images":
      commitOrder(open.editor, floor, change[1], change[2].direction as ImageOrderDirection);
      return;
  }
}

// How the delete key takes one selected element off its floor: its record
// and node go, and the op that records it comes back (none when the element
// is no longer on the floor). Each index is the element's place just before
// its own removal, so a later element's reflects the earlier removals.
type Removal = (floor: Floor, id: string) => HistoryOp | undefined;

const REMOVALS: ReadonlyMap<string, Removal> = new Map<string, Removal>([
  [
    "locator",
    (floor, id) => {
      const index = floor.locators.findIndex((locator) => locator.id === id);
      const locator = floor.locators[index];
      if (!locator) return undefined;
      removeLocator(floor, locator);
      return rmLocatorOp(floor.id, index, locator);
    },
  ],
  [
    "image",
    (floor, id) => {
      const index = floor.images.findIndex((image) => image.id === id);
      const image = floor.images[index];
      if (!image) return undefined;
      removeImage(floor, image);
      return rmImageOp(floor.id, index, image);
    },
  ],
  [
    "dimension",
    (floor, id) => {
      const index = floor.dimensions.findIndex((dimension) => dimension.id === id);
      const dimension = floor.dimensions[index];
      if (!dimension) return undefined;
      removeDimension(floor, dimension);
      return rmDimensionOp(floor.id, index, dimension);
    },
  ],
]);

// The delete key removes the selection of the open floor, while the drawing
// has the focus, in selection order and in one turn: one history step.
//
// The selection lets go of its nodes once, before the removals. Taking a
// selected node off the drawing chooses the rest of the selection again (its
// handles, its property editor), which for n selected elements cost n
// choices of up to n nodes each.
function onDelete(): void {
  const editor = getProject();
  if (!editor || document.activeElement !== editor.container) return;
  const floor = editor.floor;
  if (!floor) return;
  const layers = editor.layers.get(floor.id);
  const nodes = [...(layers?.transformer.nodes() ?? [])];
  layers?.unselectAll();
  const ops: HistoryOp[] = [];
  for (const node of nodes) {
    const op = REMOVALS.get(String(node.getAttr("editType")))?.(floor, node.id());
    if (op) ops.push(op);
  }
  push(ops);
  layers?.select([]);
  emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", floor);
}

let installed = false;

export function initEditController(): void {
  if (installed) return;
  installed = true;
  eventBus.on(AppEvents.TITLEBAR_EDIT_CHANGE, onEditChange);
  eventBus.on(AppEvents.SHORTCUT_DELETE, onDelete);
}
