// Locators on the drawing: their nodes with the three gestures (drag, turn,
// right-click constraint toggle) and the operations through which the history
// and the property editors redraw, insert, remove and rebuild them.

import type Konva from "konva";
import { floorById, type Floor, type Locator } from "../project/document";
import { getHistory } from "../project/history";
import { readFields, writeFields } from "../project/fields";
import { roomForVertices } from "../project/limits";
import { LOCATOR_FIELDS } from "../project/locator-fields";
import { addConstraintOp, locatorOp, rmConstraintOp } from "../project/ops";
import { roundDecimals } from "../widgets/round-decimals";
import { getProject } from "./current-project";
import { endDrag, placeNow, type Draggable } from "./drag-end";
import type { FloorLayers } from "./floor-layers";
import { renderHeatmap } from "./heatmap";
import { tellLimitReached } from "./limit-message";
import { constraintOctagon } from "./locator-models";
import { changeLocatorSymbol, createLocatorSymbol, LocatorGroup } from "./locator-symbols";
import { takeOffDrawing } from "./take-off";
import { constantNodeScale } from "./zoom";

function findNode(floorLayers: FloorLayers, id: string): LocatorGroup | undefined {
  const node = floorLayers.locatorLayer.getChildren().find((child) => child.id() === id);
  return node instanceof LocatorGroup ? node : undefined;
}

const locatorsOf = (floor: Floor): readonly Locator[] => floor.locators;

const DRAGGED: Draggable<Locator> = {
  x: LOCATOR_FIELDS.x,
  y: LOCATOR_FIELDS.y,
  list: locatorsOf,
  op: (locator, prev, curr) => locatorOp(locator.id, prev, curr),
};

// A turn changes the yaw alone: the position is recorded unchanged (the op
// keeps its `x` and `y`, equal on both sides).
function onTurnEnd(node: LocatorGroup, floorId: string, index: number, locator: Locator): void {
  const at = placeNow(floorId, locatorsOf, locator, index);
  const yaw = roundDecimals(node.rotation(), 3);
  const { x, y } = readFields(LOCATOR_FIELDS, locator, ["x", "y"]);
  const op = locatorOp(
    locator.id,
    { floorId, index: at, ...readFields(LOCATOR_FIELDS, locator, ["yaw"]), x, y },
    { floorId, index: at, yaw, x, y },
  );
  writeFields(LOCATOR_FIELDS, locator, { yaw });
  node.setAttrs({ x, y, rotation: yaw });
  getHistory()?.push([op]);
}

// Adds the octagon when the locator has no constraint, removes its polygon
// when it has one; one op either way, then the heat map is drawn again.
export function toggleLocatorConstraint(floorId: string, locator: Locator): void {
  if (locator.constraint) {
    getHistory()?.push([rmConstraintOp(locator.id, floorId, locator.constraint)]);
    delete locator.constraint;
  } else {
    const octagon = constraintOctagon(locator.model, locator.position.z);
    // The floor's polygons together stay within what the editor draws.
    const full = roomForVertices(floorById(getProject()?.twData, floorId)?.locators ?? [], 0, octagon.length);
    if (full !== null) {
      tellLimitReached(full);
      return;
    }
    locator.constraint = octagon;
    getHistory()?.push([addConstraintOp(locator.id, floorId, octagon)]);
  }
  const editor = getProject();
  if (editor) renderHeatmap(editor);
}

function installGestures(
  node: LocatorGroup,
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  locator: Locator,
): void {
  node.on("dragend", (event) => {
    if ((event.target as Konva.Node) === node) endDrag(DRAGGED, node, floorLayers, floorId, index, locator);
  });
  // The transformer turns its box about the box's middle, which need not be
  // the locator's position (the symbol's parts do not lie exactly even about
  // it): the symbol is put back on its position at every step of a turn, so
  // that it turns about that position and never drifts.
  node.on("transform", (event) => {
    if ((event.target as Konva.Node) === node) node.position({ x: locator.position.x, y: locator.position.y });
  });
  node.on("transformend", (event) => {
    if ((event.target as Konva.Node) === node) onTurnEnd(node, floorId, index, locator);
  });
  node.on("contextmenu", (event) => {
    // Neither the drawing's menu nor the web view's own opens.
    event.cancelBubble = true;
    event.evt.preventDefault();
    toggleLocatorConstraint(floorId, locator);
  });
}

// Builds a locator's node into a drawn floor's locator group.
export function createLocatorNode(
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  locator: Locator,
  scaleNow = false,
): LocatorGroup {
  const node = createLocatorSymbol(locator.model);
  node.setAttrs({
    id: locator.id,
    draggable: !locator.locked,
    x: locator.position.x,
    y: locator.position.y,
    rotation: locator.angles.yaw,
  });
  installGestures(node, floorLayers, floorId, index, locator);
  if (scaleNow) {
    const scale = constantNodeScale(floorLayers.layer.getStage()?.scaleX() ?? getProject()?.stage.scaleX() ?? 50);
    node.scale({ x: scale, y: scale });
  }
  floorLayers.locatorLayer.add(node);
  return node;
}

// Brings a locator's node in line with its record: model, position, yaw, lock.
export function redrawLocator(floorLayers: FloorLayers, locator: Locator): void {
  const node = findNode(floorLayers, locator.id);
  if (!node) return;
  if (node.symbolModel() !== locator.model) changeLocatorSymbol(node, locator.model);
  node.setAttrs({
    x: locator.position.x,
    y: locator.position.y,
    rotation: locator.angles.yaw,
    draggable: !locator.locked,
  });
}

export function insertLocator(floor: Floor, locator: Locator, index: number): void {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return;
  floor.locators.splice(index, 0, locator);
  const node = createLocatorNode(floorLayers, floor.id, index, locator, true);
  // Symbols are stacked in list order.
  const at = floor.locators.indexOf(locator);
  if (at >= 0 && at < floorLayers.locatorLayer.getChildren().length - 1) node.zIndex(at);
}

export function removeLocator(floor: Floor, locator: Locator): void {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return;
  const at = floor.locators.findIndex((candidate) => candidate.id === locator.id);
  if (at < 0) return;
  floor.locators.splice(at, 1);
  takeOffDrawing(floorLayers, findNode(floorLayers, locator.id));
}

// Scales every symbol of a locator group to keep its screen size at `scale`.
export function scaleLocatorSymbols(locatorLayer: Konva.Group, scale: number): void {
  const nodeScale = constantNodeScale(scale);
  for (const node of locatorLayer.getChildren()) node.scale({ x: nodeScale, y: nodeScale });
}
