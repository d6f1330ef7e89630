// The end of a locator's or a picture's drag, the same for both: the node's
// position, to three decimals, becomes the record's; one change op records
// the move at the record's place in its floor's list now; a node dragged
// without being selected becomes the selection.

import type Konva from "konva";
import { floorById, type Floor } from "../project/document";
import type { Field } from "../project/fields";
import { getHistory } from "../project/history";
import type { ElementRef, HistoryOp } from "../project/ops";
import { roundDecimals } from "../widgets/round-decimals";
import { getProject } from "./current-project";
import type { FloorLayers } from "./floor-layers";

// The record's place in its floor's list now, or `fallback` when it is not
// in the list (any more).
export function placeNow<R>(
  floorId: string,
  list: (floor: Floor) => readonly R[],
  record: R,
  fallback: number,
): number {
  const floor = floorById(getProject()?.twData, floorId);
  const index = floor ? list(floor).indexOf(record) : -1;
  return index >= 0 ? index : fallback;
}

export type PlaceChange = ElementRef & { x: number; y: number };

// What a drag end needs of an element kind: its position fields, its list,
// and its change op.
export interface Draggable<R> {
  x: Field<R, number>;
  y: Field<R, number>;
  list: (floor: Floor) => readonly R[];
  op: (record: R, prev: PlaceChange, curr: PlaceChange) => HistoryOp;
}

export function endDrag<R>(
  kind: Draggable<R>,
  node: Konva.Node,
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  record: R,
): void {
  const at = placeNow(floorId, kind.list, record, index);
  const moved = { x: roundDecimals(node.x(), 3), y: roundDecimals(node.y(), 3) };
  const before = { x: kind.x.get(record), y: kind.y.get(record) };
  const op = kind.op(record, { floorId, index: at, ...before }, { floorId, index: at, ...moved });
  kind.x.set(record, moved.x);
  kind.y.set(record, moved.y);
  node.position(moved);
  getHistory()?.push([op]);
  if (!floorLayers.transformer.nodes().includes(node)) floorLayers.select([node]);
}
