// Undo and redo of a picture's move in the stacking order.

import type Konva from "konva";
import type { HistoryOpOf, ImageOrderDirection } from "../../project/ops";
import type { ProjectEditor } from "../project-editor";
import { drawnFloor, fitsElement } from "./lookups";

// Redo and undo of a stacking move as list positions and node moves.
interface StackingMove {
  from: number;
  to: number;
  moveNode(node: Konva.Node): void;
}

function repeat(times: number, step: () => unknown): void {
  for (let i = 0; i < times; i += 1) step();
}

// Index 0 is the back; `i` is the picture's position before the move.
function stackingMove(direction: ImageOrderDirection, i: number, n: number, undo: boolean): StackingMove | undefined {
  switch (direction) {
    case "top":
      return undo
        ? { from: n - 1, to: i, moveNode: (node) => repeat(n - 1 - i, () => node.moveDown()) }
        : { from: i, to: n - 1, moveNode: (node) => node.moveToTop() };
    case "up":
      if (i >= n - 1) return undefined;
      return undo
        ? { from: i + 1, to: i, moveNode: (node) => node.moveDown() }
        : { from: i, to: i + 1, moveNode: (node) => node.moveUp() };
    case "down":
      if (i <= 0) return undefined;
      return undo
        ? { from: i - 1, to: i, moveNode: (node) => node.moveUp() }
        : { from: i, to: i - 1, moveNode: (node) => node.moveDown() };
    case "bottom":
      return undo
        ? { from: 0, to: i, moveNode: (node) => repeat(i, () => node.moveUp()) }
        : { from: i, to: 0, moveNode: (node) => node.moveToBottom() };
    default:
      return undefined;
  }
}

// Also the picture editor's way to apply an order button, in the redo direction.
export function applyOrderImagesOp(project: ProjectEditor, op: HistoryOpOf<"order-images">, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor, layers } = found;
  const images = floor.images;
  const i = op.data.index;
  if (!fitsElement(i, images.length)) return;
  const move = stackingMove(op.data.direction, i, images.length, undo);
  // The front picture to the top, the back one to the bottom: nothing to do.
  if (!move || move.from === move.to) return;
  const picture = images[move.from];
  if (picture?.id !== op.id) return;
  images.splice(move.from, 1);
  images.splice(move.to, 0, picture);
  const node = layers.accessoryLayer.getChildren().find((child) => child.id() === op.id);
  if (node) move.moveNode(node);
}
