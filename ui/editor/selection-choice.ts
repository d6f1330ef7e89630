// Choosing the selection of one floor's layer: the transformer's node list,
// the nodes told that they are taken or dropped, and the `TITLEBAR_EDIT` that
// shows the selection's property editor with the handles it gets. After a
// transform or a drag of the selection its editor is shown again with the
// values the elements have recorded.

import type Konva from "konva";
import { AppEvents, emitAppEvent } from "../platform/events";
import { floorById } from "../project/document";
import { getProject } from "./current-project";
import type { SelectableNode } from "./floor-layers";
import { selectionView, type SelectedEntry, type SelectionEdit, type SelectionView } from "./selection-rules";

// After a transform the records are written by the elements' own handlers;
// the editor is refreshed once they are.
export const TRANSFORM_REFRESH_MS = 50;

export interface SelectionChoice {
  readonly select: (nodes: Konva.Node[]) => void;
  readonly unselectAll: () => void;
  // Stops the refresh still waiting after a transform.
  readonly dispose: () => void;
}

function notify(node: Konva.Node, what: "select" | "unselect"): void {
  const fn = (node as Konva.Node & SelectableNode)[what];
  if (typeof fn === "function") fn.call(node);
}

function entryOf(node: Konva.Node): SelectedEntry {
  return { id: node.id(), editType: String(node.getAttr("editType") ?? ""), locked: !node.draggable() };
}

function raise(edit: SelectionEdit): void {
  switch (edit.kind) {
    case "multiTypes":
    case "none":
      emitAppEvent(AppEvents.TITLEBAR_EDIT, edit.kind);
      return;
    case "locators":
    case "images":
      emitAppEvent(AppEvents.TITLEBAR_EDIT, edit.kind, edit.payload);
      return;
    default:
      emitAppEvent(AppEvents.TITLEBAR_EDIT, edit.kind, edit.payload);
  }
}

// The floor `layer` draws, looked up in the open editor's map.
function floorOfLayer(layer: Konva.Layer) {
  const editor = getProject();
  if (!editor) return undefined;
  for (const [floorId, floorLayers] of editor.layers) {
    if (floorLayers.layer === layer) return floorById(editor.twData, floorId);
  }
  return undefined;
}

// Gives the transformer the handles its nodes get (a locked element is
// neither turned nor resized), as the nodes stand now; returns the view
// they come with.
export function fitHandles(layer: Konva.Layer, transformer: Konva.Transformer): SelectionView {
  const view = selectionView(floorOfLayer(layer), transformer.nodes().map(entryOf));
  transformer.setAttrs({
    rotateEnabled: view.options.rotate,
    resizeEnabled: view.options.resize,
    borderEnabled: view.options.frame,
  });
  return view;
}

export function chooseSelection(layer: Konva.Layer, transformer: Konva.Transformer): SelectionChoice {
  let refreshTimer: ReturnType<typeof setTimeout> | undefined;

  const show = (): void => raise(fitHandles(layer, transformer).edit);

  const unselectAll = (): void => {
    for (const node of transformer.nodes()) notify(node, "unselect");
    transformer.nodes([]);
  };

  const select = (nodes: Konva.Node[]): void => {
    unselectAll();
    transformer.nodes([...nodes]);
    for (const node of nodes) notify(node, "select");
    show();
  };

  transformer.on("transformend", () => {
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => {
      refreshTimer = undefined;
      if (transformer.getStage()) show();
    }, TRANSFORM_REFRESH_MS);
  });
  // Each moved element has recorded its drag end by the time it reaches the
  // layer; the editor then shows the recorded values.
  layer.on("dragend", (event) => {
    const target = event.target as Konva.Node;
    if (transformer.nodes().includes(target) && !transformer.nodes().some((node) => node.isDragging())) show();
  });

  return {
    select,
    unselectAll,
    dispose: () => {
      clearTimeout(refreshTimer);
      refreshTimer = undefined;
    },
  };
}
