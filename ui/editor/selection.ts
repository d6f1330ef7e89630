// The selection of one floor's layer: the transformer whose node list is the
// selection, the selection band, and the stage handlers for press, move,
// release and click. Choosing a selection raises the `TITLEBAR_EDIT` that shows
// its property editor and sets the transformer's handles.

import Konva from "konva";
import { AppEvents, emitAppEvent } from "../platform/events";
import { getProject } from "./current-project";
import { commitPendingConstraintPoint } from "./constraints";
import type { SelectableNode, SelectionMachinery } from "./floor-layers";
import {
  boxesMeet,
  clickedSelection,
  isDrawnBand,
  locatorBox,
  normalizedRect,
  selectionView,
  type Point,
  type Rect,
  type SelectedEntry,
  type SelectionEdit,
} from "./selection-rules";
import { editState } from "../platform/edit-state";

export const EDITABLE_NAME = "editable";
// After a transform the records are written by the elements' own handlers;
// the editor is refreshed once they are.
export const TRANSFORM_REFRESH_MS = 50;

const SELECTION_COLOUR = "skyblue";
const BAND_FILL = "#8cb1eb66";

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

// The box a node takes for the band, in floor metres (the layer's space).
function bandBox(node: Konva.Node, layer: Konva.Layer, stageScale: number): Rect {
  if (node.getAttr("editType") === "locator") {
    return locatorBox(node.position(), Number(node.getAttr("width")) || 0, stageScale);
  }
  return node.getClientRect({ relativeTo: layer });
}

function isPrimaryButton(event: Event): boolean {
  return !(event instanceof MouseEvent) || event.button === 0;
}

function hasToggleModifier(event: Event): boolean {
  return event instanceof MouseEvent && (event.shiftKey || event.ctrlKey || event.metaKey);
}

// The selection machinery of one floor's layer; the transformer and the band
// go on top of everything the layer holds.
export function addTransformer(layer: Konva.Layer, stage: Konva.Stage): SelectionMachinery {
  const transformer = new SelectionTransformer({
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
  const band = new Konva.Rect({
    name: "selection-band",
    fill: BAND_FILL,
    stroke: SELECTION_COLOUR,
    strokeWidth: 1,
    visible: false,
    listening: false,
  });
  layer.add(transformer, band);

  let bandStart: Point = { x: 0, y: 0 };
  let refreshTimer: ReturnType<typeof setTimeout> | undefined;

  const isOpenLayer = (): boolean => getProject()?.layer === layer;
  // The floor this layer draws, looked up in the editor's map.
  const openFloor = () => {
    const editor = getProject();
    if (!editor) return undefined;
    for (const [floorId, floorLayers] of editor.layers) {
      if (floorLayers.layer === layer) return editor.twData.floors.find((floor) => floor.id === floorId);
    }
    return undefined;
  };

  const showSelection = (): void => {
    const view = selectionView(openFloor(), transformer.nodes().map(entryOf));
    transformer.setAttrs({
      rotateEnabled: view.options.rotate,
      resizeEnabled: view.options.resize,
      borderEnabled: view.options.frame,
    });
    raise(view.edit);
  };

  const unselectAll = (): void => {
    for (const node of transformer.nodes()) notify(node, "unselect");
    transformer.nodes([]);
  };

  const select = (nodes: Konva.Node[]): void => {
    unselectAll();
    transformer.nodes([...nodes]);
    for (const node of nodes) notify(node, "select");
    showSelection();
  };

  transformer.on("transformend", () => {
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => {
      refreshTimer = undefined;
      if (transformer.getStage()) showSelection();
    }, TRANSFORM_REFRESH_MS);
  });
  // Each moved element has recorded its drag end by the time it reaches the
  // layer; the editor then shows the recorded values.
  layer.on("dragend", (event) => {
    const target = event.target as Konva.Node;
    if (transformer.nodes().includes(target) && !transformer.nodes().some((node) => node.isDragging())) showSelection();
  });

  const pointer = (): Point | undefined => {
    const position = layer.getRelativePointerPosition();
    return position ? { x: position.x, y: position.y } : undefined;
  };

  const editableOf = (target: Konva.Node): Konva.Node | undefined =>
    target.findAncestor(`.${EDITABLE_NAME}`, true) ?? undefined;

  // Presses that start something of their own draw no band: on an element,
  // on the transformer's handles, on any other node that can be dragged.
  const startsOwnGesture = (target: Konva.Node): boolean =>
    editableOf(target) !== undefined ||
    target.findAncestor((node: Konva.Node) => node === transformer, true) !== undefined ||
    (target !== stage && target.draggable());

  // The band gesture: idle, or drawing from `bandStart` while the primary
  // button is held. It ends on any release, wherever the pointer is: over the
  // drawing (the stage's release) or anywhere else in the window, a lost
  // pointer capture, a cancelled pointer, the window losing the focus, and a
  // move that comes with no button held (a release the page never heard).
  let banding = false;
  // Heard by the window before anything in the page can stop them.
  const endEvents = ["pointerup", "mouseup", "touchend", "pointercancel", "touchcancel", "lostpointercapture"];
  const onWindowEnd = (): void => endBand();
  const listenForEnd = (listen: boolean): void => {
    const change = (type: string, capture: boolean): void =>
      listen
        ? window.addEventListener(type, onWindowEnd, capture)
        : window.removeEventListener(type, onWindowEnd, capture);
    for (const type of endEvents) change(type, true);
    // The window's own blur only: an element's does not bubble to it.
    change("blur", false);
  };

  const endBand = (): void => {
    if (!banding) return;
    banding = false;
    listenForEnd(false);
    // Hidden on the next turn, so that the click that follows still sees it.
    setTimeout(() => band.visible(false), 0);
    if (!isOpenLayer()) return;
    const area: Rect = { x: band.x(), y: band.y(), width: band.width(), height: band.height() };
    const taken = layer
      .find(`.${EDITABLE_NAME}`)
      .filter((node) => boxesMeet(bandBox(node, layer, stage.scaleX()), area));
    select(taken);
  };

  // A click is a primary press and release on the same shape with no drag in
  // between (the canvas library's own rule). It is followed here from the
  // press and the release rather than taken from the library's click: a press
  // whose release never reached the page (a right press that opened a context
  // menu, as the driven window reports it) leaves the library a stale pointer
  // that every later press is matched with, and once a drag has called off
  // that pointer's click, no click would ever come again.
  let pressed: { target: Konva.Node; primary: boolean } | undefined;

  const onPress = (event: Konva.KonvaEventObject<Event>): void => {
    if (!isOpenLayer()) return;
    emitAppEvent(AppEvents.STAGE_IN);
    pressed = { target: event.target, primary: isPrimaryButton(event.evt) };
    if (!isPrimaryButton(event.evt) || editState.cursorMode !== "select") return;
    if (startsOwnGesture(event.target)) return;
    const at = pointer();
    if (!at) return;
    bandStart = at;
    band.setAttrs({ x: at.x, y: at.y, width: 0, height: 0 });
    band.strokeWidth(1 / stage.scaleX());
    band.visible(true);
    band.moveToTop();
    if (!banding) listenForEnd(true);
    banding = true;
  };

  const onMove = (event: Konva.KonvaEventObject<Event>): void => {
    if (!banding) return;
    if (event.evt instanceof MouseEvent && (event.evt.buttons & 1) === 0) {
      endBand();
      return;
    }
    if (!isOpenLayer()) return;
    const at = pointer();
    if (!at) return;
    band.setAttrs(normalizedRect(bandStart, at));
    band.strokeWidth(1 / stage.scaleX());
  };

  const onRelease = (event: Konva.KonvaEventObject<Event>): void => {
    endBand();
    const press = pressed;
    pressed = undefined;
    if (press?.target === event.target) onClick(event, press.primary);
  };

  // A drag of anything (an element, a handle, the view) is no click.
  const onDragStart = (): void => {
    pressed = undefined;
  };

  // `primary`: the press was the primary button's.
  const onClick = (event: Konva.KonvaEventObject<Event>, primary: boolean): void => {
    if (!isOpenLayer()) return;
    emitAppEvent(AppEvents.STAGE_IN);
    if (!primary) return;
    if (band.visible() && isDrawnBand({ x: band.x(), y: band.y(), width: band.width(), height: band.height() })) return;
    const editor = getProject();
    if (editor?.constraintLayer?.findOne(".constraint-circle-preview")) {
      commitPendingConstraintPoint();
      return;
    }
    const target = event.target as Konva.Node;
    if (target === stage) {
      select([]);
      return;
    }
    const node = editableOf(target);
    if (!node) return;
    const next = clickedSelection(transformer.nodes(), node, hasToggleModifier(event.evt));
    if (next) select(next);
  };

  const namespace = `.selection${layer._id}`;
  stage.on(`mousedown${namespace} touchstart${namespace}`, onPress);
  stage.on(`mousemove${namespace} touchmove${namespace}`, onMove);
  stage.on(`mouseup${namespace} touchend${namespace}`, onRelease);
  stage.on(`dragstart${namespace}`, onDragStart);

  return {
    transformer,
    removeTransformer: () => {
      clearTimeout(refreshTimer);
      stage.off(namespace);
      listenForEnd(false);
      banding = false;
      pressed = undefined;
    },
    select,
    unselectAll,
  };
}
