// The floor-plan editor: stage, plan elements, heat map, constraint editors
// and the history's op appliers.

import { clearConstraintEditors, showConstraintEditor } from "./constraints";
import { setEditorHooks } from "./editor-hooks";

export { getProject, setCurrentProject } from "./current-project";
export { ProjectEditor, stageSize, FLOOR_SWITCH_PAUSE_MS } from "./project-editor";
export type { FloorLayers, FloorGroups, SelectionMachinery } from "./floor-layers";
export { editorHooks, setEditorHooks, resetEditorHooks, type EditorHooks } from "./editor-hooks";
export { createLocatorNode, redrawLocator, insertLocator, removeLocator, toggleLocatorConstraint } from "./locators";
export { LocatorGroup, createLocatorSymbol, createLargeLocatorSymbol, changeLocatorSymbol } from "./locator-symbols";
export { locatorModels, modelLabels, locatorIcon, constraintOctagon, type LocatorModelEntry } from "./locator-models";
export {
  coverageParameters,
  computeCoverage,
  normalizeVector,
  tiltFromPitchRoll,
  rotateAroundAxis,
  circlePoints,
  intersectGround,
  planarDistance,
  spatialDistance,
  type Coverage,
  type CoverageParameters,
} from "./coverage";
export { toggleHeatmap, clearHeatmap, renderHeatmap, isHeatmapEnabled } from "./heatmap";
export { ZOOM_STEP, ZOOM_UPPER_LIMIT, ZOOM_LOWER_LIMIT } from "./zoom";

export { insertFloor, removeFloor } from "./floors";
export { addTransformer, heldInPlace, SelectionTransformer, TRANSFORM_REFRESH_MS } from "./selection";
export { DimensionGroup, createDimensionNode, redrawDimension, insertDimension, removeDimension } from "./dimensions";
export { PictureNode, createImageNode, redrawImage, insertImage, removeImage } from "./images";
export {
  ConstraintGroup,
  showConstraintEditor,
  commitPendingConstraintPoint,
  constraintPreviewShown,
} from "./constraints";
export { showStageContextMenu, installProjectContextMenu } from "./context-menus";
export { showAddFloorDialog } from "./add-floor";
export { addLocator, addPicture, addDimension } from "./add-actions";
export { applyHistoryOp, applyHistoryStep, applyOrderImagesOp, historyApplier } from "./apply";

// Plugs the constraint editors into the heat map, the one call of the drawing
// that goes through `editorHooks` (their modules need each other). Called once
// at start-up, before any floor is drawn.
export function registerEditorHooks(): void {
  setEditorHooks({ showConstraintEditor, clearConstraintEditors });
}
