// The selection's transformer: its node list is the selection, its handles
// turn and resize, and it moves the other selected nodes along with the one
// dragged.

import Konva from "konva";

export const SELECTION_COLOUR = "skyblue";

// Whether a selected node stays where it is while another selected node is
// dragged: locked nodes, and dimensions, which record no move as a whole.
export function heldInPlace(node: Konva.Node): boolean {
  return !node.draggable() || node.getAttr("editType") === "dimension";
}

// The transformer moves the other selected nodes along with the one dragged,
// except those held in place: they neither move nor start a drag of their own,
// so the drawing always matches what the document records.
export class SelectionTransformer extends Konva.Transformer {
  override _proxyDrag(node: Konva.Node): void {
    let lastPos: Konva.Vector2d | null = null;
    const namespace = this._getEventNamespace();
    node.on(`dragstart.${namespace}`, (event) => {
      lastPos = node.getAbsolutePosition();
      const back = (this as unknown as { _back?: Konva.Node })._back;
      if (!this.isDragging() && node !== back) this.startDrag(event, false);
    });
    node.on(`dragmove.${namespace}`, (event) => {
      if (!lastPos) return;
      const abs = node.getAbsolutePosition();
      const dx = abs.x - lastPos.x;
      const dy = abs.y - lastPos.y;
      for (const other of this.nodes()) {
        if (other === node || other.isDragging() || heldInPlace(other)) continue;
        const otherAbs = other.getAbsolutePosition();
        other.setAbsolutePosition({ x: otherAbs.x + dx, y: otherAbs.y + dy });
        other.startDrag(event);
      }
      lastPos = null;
    });
  }
}

// Sky-blue round anchors and frame, all switched off until a selection
// chooses its handles.
export function createSelectionTransformer(): SelectionTransformer {
  return new SelectionTransformer({
    anchorStroke: SELECTION_COLOUR,
    borderStroke: SELECTION_COLOUR,
    anchorFill: "white",
    anchorCornerRadius: 50,
    anchorSize: 10,
    rotateAnchorOffset: 50,
    borderStrokeWidth: 1,
    keepRatio: true,
    rotateEnabled: false,
    resizeEnabled: false,
    borderEnabled: false,
  });
}
