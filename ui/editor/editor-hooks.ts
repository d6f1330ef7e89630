// The drawing's own cross-module calls: pictures, dimensions, selection,
// context menus and constraint editors plug in here. Until a module has
// plugged in, its hook does nothing (the selection falls back to a bare
// transformer), so the stage works with any of them missing.

import type Konva from "konva";
import type { Dimension, Floor, Locator, PlanImage } from "../project/document";
import { basicSelection, type FloorLayers, type SelectionMachinery } from "./floor-layers";
import type { ProjectEditor } from "./project-editor";

export interface EditorHooks {
  createImageNode(floorLayers: FloorLayers, floorId: string, index: number, image: PlanImage): void;
  createDimensionNode(floorLayers: FloorLayers, floorId: string, index: number, dimension: Dimension): void;
  redrawImage(floorLayers: FloorLayers, image: PlanImage): void;
  redrawDimension(floorLayers: FloorLayers, dimension: Dimension): void;
  // Lays a dimension's label along its line again after a zoom change.
  layoutDimensionText(text: Konva.Node, scale: number): void;
  // `stage` is the stage the layer is about to be shown on.
  addTransformer(layer: Konva.Layer, stage: Konva.Stage): SelectionMachinery;
  // Adds the constraint vertex whose insert preview shows (a click on the
  // drawing while one shows does nothing else).
  commitPendingConstraintPoint(editor: ProjectEditor): void;
  showStageContextMenu(editor: ProjectEditor, clientX: number, clientY: number): void;
  installProjectContextMenu(editor: ProjectEditor): void;
  showConstraintEditor(editor: ProjectEditor, floor: Floor, locator: Locator): void;
  // Destroys every constraint editor of the current editor.
  clearConstraintEditors(editor: ProjectEditor | undefined): void;
}

function nothing(): void {}

function defaults(): EditorHooks {
  return {
    createImageNode: nothing,
    createDimensionNode: nothing,
    redrawImage: nothing,
    redrawDimension: nothing,
    layoutDimensionText: nothing,
    addTransformer: basicSelection,
    commitPendingConstraintPoint: nothing,
    showStageContextMenu: nothing,
    installProjectContextMenu: nothing,
    showConstraintEditor: nothing,
    clearConstraintEditors: (editor) => editor?.constraintLayer?.destroyChildren(),
  };
}

const current: EditorHooks = defaults();

// Read at call time; do not keep copies.
export const editorHooks: Readonly<EditorHooks> = current;

export function setEditorHooks(next: Partial<EditorHooks>): void {
  Object.assign(current, next);
}

export function resetEditorHooks(): void {
  Object.assign(current, defaults());
}
