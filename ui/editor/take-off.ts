// Taking an element's node off the drawing: it leaves the selection first,
// so that Delete, lock and the property editor no longer act on it.

import type Konva from "konva";
import type { SelectionMachinery } from "./floor-layers";

export function takeOffDrawing(selection: SelectionMachinery, node: Konva.Node | undefined): void {
  if (!node) return;
  const selected = selection.transformer.nodes();
  if (selected.includes(node)) selection.select(selected.filter((other) => other !== node));
  node.destroy();
}
