// Plugs the plan elements into the drawing's hooks and the history's element
// operations: pictures, dimensions, the context menus and the constraint
// editors.

import { setElementOperations } from "./apply";
import { showStageContextMenu, installProjectContextMenu } from "./context-menus";
import {
  clearConstraintEditors,
  commitPendingConstraintPoint,
  ConstraintGroup,
  showConstraintEditor,
} from "./constraints";
import {
  applyDimensionPatch,
  createDimensionNode,
  dimensionFromOp,
  insertDimension,
  layoutDimensionText,
  redrawDimension,
  removeDimension,
} from "./dimensions";
import { setEditorHooks } from "./editor-hooks";
import { insertFloor } from "./floors";
import { applyImagePatch, createImageNode, imageFromOp, insertImage, redrawImage, removeImage } from "./images";

export function registerPlanElements(): void {
  setEditorHooks({
    createImageNode: (floorLayers, floorId, index, image) => void createImageNode(floorLayers, floorId, index, image),
    createDimensionNode,
    redrawImage,
    redrawDimension,
    layoutDimensionText,
    showStageContextMenu,
    installProjectContextMenu,
    showConstraintEditor,
    clearConstraintEditors,
    // The vertex preview's own press and release insert it; a click that the
    // selection sees while the preview shows does the same (at most once).
    commitPendingConstraintPoint: () => commitPendingConstraintPoint(),
  });
  setElementOperations({
    insertFloor,
    redrawImage,
    insertImage: async (floor, image, index) => {
      await insertImage(floor, image, index);
    },
    removeImage,
    applyImagePatch,
    imageFromOp,
    redrawDimension,
    insertDimension,
    removeDimension,
    applyDimensionPatch,
    dimensionFromOp,
    ConstraintGroup,
  });
}
