// The selection of one floor's layer: the transformer whose node list is the
// selection (chosen in selection-choice.ts), the selection band, and the
// stage handlers for press, move and release. Those feed the gesture states
// of selection-gesture.ts (idle, pointing, banding, dragging), and what the
// states ask for is done here: the band drawn, stretched and ended, clicks
// turned into selections.

import type Konva from "konva";
import { AppEvents, emitAppEvent } from "../platform/events";
import { editState } from "../platform/edit-state";
import { getProject } from "./current-project";
import { commitPendingConstraintPoint } from "./constraints";
import type { SelectionMachinery } from "./floor-layers";
import { SelectionBand } from "./selection-band";
import { chooseSelection, type SelectionChoice } from "./selection-choice";
import { IDLE, gestureStep, type GestureEffect, type GestureInput, type GestureState } from "./selection-gesture";
import { EDITABLE_NAME, clickedSelection, type Point } from "./selection-rules";
import { createSelectionTransformer } from "./selection-transformer";

export { EDITABLE_NAME } from "./selection-rules";
export { TRANSFORM_REFRESH_MS } from "./selection-choice";
export { heldInPlace, SelectionTransformer } from "./selection-transformer";

function isPrimaryButton(event: Event): boolean {
  return !(event instanceof MouseEvent) || event.button === 0;
}

// A move with the primary button held (a touch always is).
function primaryHeld(event: Event): boolean {
  return !(event instanceof MouseEvent) || (event.buttons & 1) !== 0;
}

function hasToggleModifier(event: Event | undefined): boolean {
  return event instanceof MouseEvent && (event.shiftKey || event.ctrlKey || event.metaKey);
}

function editableOf(target: Konva.Node): Konva.Node | undefined {
  return target.findAncestor(`.${EDITABLE_NAME}`, true) ?? undefined;
}

// Releases and interruptions that the window hears, before anything in the
// page can stop them, while a band is drawn: releases anywhere (over the
// title bar, outside the window), a lost capture, a cancelled pointer, and the
// window's own blur (an element's does not bubble to it).
const WINDOW_RELEASES = ["pointerup", "mouseup", "touchend", "lostpointercapture"];
const WINDOW_CANCELS = ["pointercancel", "touchcancel"];

// What the gestures of one floor act on.
interface GestureScene {
  layer: Konva.Layer;
  stage: Konva.Stage;
  transformer: Konva.Transformer;
  band: SelectionBand;
  choice: SelectionChoice;
}

const isOpen = (scene: GestureScene): boolean => getProject()?.layer === scene.layer;

const pointerOn = (layer: Konva.Layer): Point | undefined => {
  const position = layer.getRelativePointerPosition();
  return position ? { x: position.x, y: position.y } : undefined;
};

// Where a press starts a band: the primary button, in select mode, on nothing
// that starts a gesture of its own (an element, the transformer's handles, any
// other node that can be dragged).
function bandStart(scene: GestureScene, event: Konva.KonvaEventObject<Event>): Point | undefined {
  if (!isPrimaryButton(event.evt) || editState.cursorMode !== "select") return undefined;
  const target = event.target;
  if (editableOf(target)) return undefined;
  if (target.findAncestor((node: Konva.Node) => node === scene.transformer, true)) return undefined;
  if (target !== scene.stage && target.draggable()) return undefined;
  return pointerOn(scene.layer);
}

// A click on the drawing: a pending constraint point is placed, the empty
// drawing clears the selection, an element is chosen (or toggled with Shift,
// Ctrl or Meta). The click that ends a band leaves its selection alone.
function click(scene: GestureScene, target: Konva.Node, primary: boolean, event: Event | undefined): void {
  if (!isOpen(scene)) return;
  emitAppEvent(AppEvents.STAGE_IN);
  if (!primary || scene.band.justDrawn()) return;
  if (getProject()?.constraintLayer?.findOne(".constraint-circle-preview")) {
    commitPendingConstraintPoint();
    return;
  }
  if (target === scene.stage) {
    scene.choice.select([]);
    return;
  }
  const node = editableOf(target);
  if (!node) return;
  const next = clickedSelection(scene.transformer.nodes(), node, hasToggleModifier(event));
  if (next) scene.choice.select(next);
}

function perform(scene: GestureScene, effect: GestureEffect<Konva.Node>, event: Event | undefined): void {
  switch (effect.type) {
    case "start-band":
      scene.band.start(effect.at);
      return;
    case "stretch-band":
      if (isOpen(scene)) scene.band.stretch(effect.from, effect.to);
      return;
    case "end-band":
      scene.band.end();
      if (isOpen(scene)) scene.choice.select(scene.band.taken());
      return;
    case "click":
      click(scene, effect.target, effect.primary, event);
      return;
  }
}

// The gesture states of one floor, fed by the stage's handlers and, while a
// band is drawn, by the window's.
function followGestures(scene: GestureScene): () => void {
  let state: GestureState<Konva.Node> = IDLE;
  let windowHeard = false;

  const dispatch = (input: GestureInput<Konva.Node>, event?: Event): void => {
    const next = gestureStep(state, input);
    state = next.state;
    hearWindow(state.kind === "banding");
    for (const effect of next.effects) perform(scene, effect, event);
  };
  const onWindowRelease = (): void => dispatch({ type: "window-release" });
  const onWindowCancel = (): void => dispatch({ type: "cancel" });
  function hearWindow(hear: boolean): void {
    if (hear === windowHeard) return;
    windowHeard = hear;
    const change = hear ? window.addEventListener.bind(window) : window.removeEventListener.bind(window);
    for (const type of WINDOW_RELEASES) change(type, onWindowRelease, true);
    for (const type of WINDOW_CANCELS) change(type, onWindowCancel, true);
    change("blur", onWindowCancel, false);
  }

  const { stage } = scene;
  const namespace = `.selection${scene.layer._id}`;
  stage.on(`mousedown${namespace} touchstart${namespace}`, (event: Konva.KonvaEventObject<Event>) => {
    if (!isOpen(scene)) return;
    emitAppEvent(AppEvents.STAGE_IN);
    dispatch({
      type: "press",
      target: event.target,
      primary: isPrimaryButton(event.evt),
      band: bandStart(scene, event),
    });
  });
  stage.on(`mousemove${namespace} touchmove${namespace}`, (event: Konva.KonvaEventObject<Event>) => {
    const held = primaryHeld(event.evt);
    const at = state.kind === "banding" && held && isOpen(scene) ? pointerOn(scene.layer) : undefined;
    dispatch({ type: "move", held, at }, event.evt);
  });
  stage.on(`mouseup${namespace} touchend${namespace}`, (event: Konva.KonvaEventObject<Event>) =>
    dispatch({ type: "release", target: event.target }, event.evt),
  );
  // A drag of anything (an element, a handle, the view) is no click.
  stage.on(`dragstart${namespace}`, () => dispatch({ type: "drag-start" }));

  return () => {
    stage.off(namespace);
    dispatch({ type: "reset" });
  };
}

// The selection machinery of one floor's layer; the transformer goes on top
// of everything the layer holds, the band above the layer.
export function addTransformer(layer: Konva.Layer, stage: Konva.Stage): SelectionMachinery {
  const transformer = createSelectionTransformer();
  layer.add(transformer);
  const band = new SelectionBand(layer, stage);
  const choice = chooseSelection(layer, transformer);
  const stopFollowing = followGestures({ layer, stage, transformer, band, choice });
  return {
    transformer,
    removeTransformer: () => {
      choice.dispose();
      stopFollowing();
      band.destroy();
    },
    select: choice.select,
    unselectAll: choice.unselectAll,
  };
}
