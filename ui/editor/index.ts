// The floor-plan editor: stage, locators and heat map. Importing this module
// plugs the editor's functions into the page's hooks.

import { setElementOperations } from "./apply";
import { setHooks } from "../shell/registry";
import { insertFloor, removeFloor } from "./floors";
import { getProject } from "./current-project";
import { renderHeatmap, toggleHeatmap } from "./heatmap";
import { registerPlanElements } from "./plan-elements";
import { ProjectEditor } from "./project-editor";
import { setEditorHooks } from "./editor-hooks";
import { addTransformer } from "./selection";

export { getProject, setCurrentProject } from "./current-project";
export { ProjectEditor, stageSize, FLOOR_SWITCH_PAUSE_MS } from "./project-editor";
export type { FloorLayers, FloorGroups, SelectionMachinery } from "./floor-layers";
export { editorHooks, setEditorHooks, resetEditorHooks, type EditorHooks } from "./editor-hooks";
export {
  createLocatorNode,
  redrawLocator,
  insertLocator,
  removeLocator,
  applyLocatorPatch,
  locatorFromOp,
  toggleLocatorConstraint,
  type LocatorPatch,
} from "./locators";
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
export {
  DimensionGroup,
  createDimensionNode,
  redrawDimension,
  insertDimension,
  removeDimension,
  applyDimensionPatch,
  dimensionFromOp,
} from "./dimensions";
export {
  PictureNode,
  createImageNode,
  redrawImage,
  insertImage,
  removeImage,
  applyImagePatch,
  imageFromOp,
} from "./images";
export {
  ConstraintGroup,
  showConstraintEditor,
  commitPendingConstraintPoint,
  constraintPreviewShown,
} from "./constraints";
export { showStageContextMenu, installProjectContextMenu } from "./context-menus";
export { showAddFloorDialog } from "./add-floor";
export { addLocator, addPicture, addDimension } from "./add-actions";
export { MAX_FLOOR_SIDE, acceptableFloorSide, floorNameError, floorSideError } from "../project/floor-size";

export function registerEditorHooks(): void {
  setHooks({
    getProject,
    renderHeatmap: (editor) => {
      if (editor instanceof ProjectEditor) renderHeatmap(editor);
    },
    toggleHeatmap,
    removeFloor: (editor, floorId) => (editor instanceof ProjectEditor ? removeFloor(editor, floorId) : undefined),
  });
  setElementOperations({ insertFloor });
  setEditorHooks({ addTransformer });
  registerPlanElements();
}

registerEditorHooks();
