// Undo and redo of history ops. One applier per op type changes the document
// and the drawing together, and refreshes the property editor when it shows
// the element concerned. Appliers never push ops.
//
// Pictures, dimensions, inserting floors and the constraint editor's drawing
// are reached through `elementOperations`, which their modules fill in with
// `setElementOperations`. An op that needs an operation nobody has provided
// is skipped like an op whose element is missing; the console says once per
// operation that it is missing.
//
// Nothing of an op goes into the document by reference: lists and polygons
// are copied, so that a later edit cannot rewrite what the history recorded.

import type Konva from "konva";
import { getProject } from "./current-project";
import { editorHooks } from "./editor-hooks";
import type { FloorLayers } from "./floor-layers";
import { renderHeatmap } from "./heatmap";
import { applyLocatorPatch, insertLocator, locatorFromOp, redrawLocator, removeLocator } from "./locators";
import type { ProjectEditor } from "./project-editor";
import { AppEvents, emitAppEvent } from "../platform/events";
import { hooks } from "../shell/registry";
import type { Dimension, DimensionPoints, Floor, PlanImage } from "../project/document";
import type { StepApplier } from "../project/history";
import {
  copyPlain,
  copyPolygon,
  type DimensionChange,
  type DimensionListOpData,
  type ElementRef,
  type FloorChange,
  type HistoryOp,
  type HistoryOpOf,
  type HistoryStep,
  type ImageChange,
  type ImageListOpData,
  type ImageOrderDirection,
} from "../project/ops";
import { editState, type EditType } from "../platform/edit-state";

export const NOT_IMPLEMENTED = "not implemented";

// ---- operations provided by other modules -------------------------------------

// The statics of the constraint editor's group, by locator id.
export interface ConstraintGroupOperations {
  // Redraws vertex `index` from the locator's polygon.
  refresh(locatorId: string, index: number): void;
  // Draws the vertex just inserted into the polygon at `index`.
  addPoint(locatorId: string, index: number, x: number, y: number): void;
  // Drops the drawing of the vertex just removed from the polygon at `index`.
  rmPoint(locatorId: string, index: number): void;
}

export interface ElementOperations {
  // Puts the floor into `twData.floors` at `index` and shows it; settles when shown.
  insertFloor(project: ProjectEditor, floor: Floor, index: number): void | Promise<void>;
  redrawImage(floorLayers: FloorLayers, image: PlanImage): void;
  // Puts the picture into the floor's list and the drawing; settles when its bitmap is drawn.
  insertImage(floor: Floor, image: PlanImage, index: number): void | Promise<void>;
  removeImage(floor: Floor, image: PlanImage): void;
  applyImagePatch(image: PlanImage, patch: ImageChange): unknown;
  imageFromOp(id: string, data: ImageListOpData): PlanImage;
  redrawDimension(floorLayers: FloorLayers, dimension: Dimension): void;
  insertDimension(floor: Floor, dimension: Dimension, index: number): void;
  removeDimension(floor: Floor, dimension: Dimension): void;
  applyDimensionPatch(dimension: Dimension, patch: DimensionChange): unknown;
  dimensionFromOp(id: string, data: DimensionListOpData): Dimension;
  ConstraintGroup: ConstraintGroupOperations;
}

// Read at call time. `redrawImage` and `redrawDimension` fall back to the
// drawing's own hooks of the same names.
export const elementOperations: Partial<ElementOperations> = {};

const warned = new Set<string>();

export function setElementOperations(next: Partial<ElementOperations>): void {
  Object.assign(elementOperations, next);
}

// Empties the table and forgets which missing operations were reported (tests).
export function resetElementOperations(): void {
  for (const name of Object.keys(elementOperations) as (keyof ElementOperations)[]) delete elementOperations[name];
  warned.clear();
}

function reportMissing(name: string, consequence: string): void {
  if (warned.has(name)) return;
  warned.add(name);
  console.warn(`history: no ${name} operation is installed; ${consequence}`);
}

// The operation, or undefined (reported) when no module has provided it.
function operation<K extends keyof ElementOperations>(name: K): ElementOperations[K] | undefined {
  const found = elementOperations[name];
  if (found === undefined) reportMissing(name, "ops that need it are skipped");
  return found;
}

function constraintGroup(): ConstraintGroupOperations | undefined {
  const found = elementOperations.ConstraintGroup;
  if (found === undefined) reportMissing("ConstraintGroup", "constraint editors are not redrawn by undo and redo");
  return found;
}

function redrawImage(floorLayers: FloorLayers, image: PlanImage): void {
  (elementOperations.redrawImage ?? editorHooks.redrawImage)(floorLayers, image);
}

function redrawDimension(floorLayers: FloorLayers, dimension: Dimension): void {
  (elementOperations.redrawDimension ?? editorHooks.redrawDimension)(floorLayers, dimension);
}

// ---- shared lookups -------------------------------------------------------------

type Side<T> = { prev: T; curr: T };

function side<T>(data: Side<T>, undo: boolean): T {
  return undo ? data.prev : data.curr;
}

function floorById(project: ProjectEditor, id: string): Floor | undefined {
  return project.twData.floors.find((floor) => floor.id === id);
}

// The floor of an add or remove op and its layers, or undefined to skip.
function drawnFloor(project: ProjectEditor, floorId: string): { floor: Floor; layers: FloorLayers } | undefined {
  const floor = floorById(project, floorId);
  const layers = floor && project.layers.get(floor.id);
  return floor && layers ? { floor, layers } : undefined;
}

// The floor of a change op, or undefined to skip. An element that moves to
// another floor or another position is not supported.
function changedFloor(project: ProjectEditor, data: Side<ElementRef>): Floor | undefined {
  const before = floorById(project, data.prev.floorId);
  const after = floorById(project, data.curr.floorId);
  if (!before || !after) return undefined;
  if (data.prev.floorId !== data.curr.floorId || data.prev.index !== data.curr.index) throw new Error(NOT_IMPLEMENTED);
  return before;
}

function byId<T extends { id: string }>(list: readonly T[], id: string): T | undefined {
  return list.find((element) => element.id === id);
}

// The element an add op put at `index`. Should the list no longer hold it
// there, the element with the op's id, wherever it is: never another one.
function recordedElement<T extends { id: string }>(list: readonly T[], index: number, id: string): T | undefined {
  const at = list[index];
  return at?.id === id ? at : byId(list, id);
}

// Where an element goes back into its list: an index past the end puts it
// last rather than leaving it out.
function insertPosition(index: number, length: number): number | undefined {
  if (!Number.isInteger(index)) return undefined;
  return Math.max(0, Math.min(index, length));
}

function fitsInsert(index: number, length: number): boolean {
  return Number.isInteger(index) && index >= 0 && index <= length;
}

function fitsElement(index: number, length: number): boolean {
  return Number.isInteger(index) && index >= 0 && index < length;
}

function copyPoints(points: DimensionPoints): DimensionPoints {
  return [...points] as DimensionPoints;
}

function shows(type: EditType, id: string): boolean {
  return editState.editType === type && editState.editId === id;
}

// The editor for several locators or pictures shows what it was given when it
// opened; after an undo or redo of one of them it is given their records
// again, so that its next blur does not write back undone values. An element
// no longer on the floor drops out of it.
function refreshSeveral(type: "locators" | "images", list: readonly { id: string }[]): void {
  if (editState.editType !== type || editState.editId === "") return;
  const ids = editState.editId.split("-");
  const records = ids.map((id) => byId(list, id)).filter((record) => record !== undefined);
  if (records.length === 0) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
  else if (type === "locators") emitAppEvent(AppEvents.TITLEBAR_EDIT, "locators", records);
  else emitAppEvent(AppEvents.TITLEBAR_EDIT, "images", records);
}

function showsAmong(type: "locators" | "images", id: string): boolean {
  return editState.editType === type && editState.editId.split("-").includes(id);
}

// A lock decides which handles the selection offers (a locked element is
// neither turned nor resized). When an op changed the lock of a selected
// element, the selection is chosen again: its handles and its property editor
// follow the element's new state. True when it was.
function reselectAfterLock(layers: FloorLayers, id: string, change: { locked?: boolean }): boolean {
  if (change.locked === undefined) return false;
  const selected = layers.transformer.nodes();
  if (!selected.some((node) => node.id() === id)) return false;
  layers.select([...selected]);
  return true;
}

// ---- floors -----------------------------------------------------------------------

// Sets the fields `change` holds that differ from the floor's; true when the
// grid and axes need drawing again.
function patchFloor(floor: Floor, change: FloorChange): boolean {
  let gridChanged = false;
  const grid = (value: number | undefined, current: number, set: (value: number) => void): void => {
    if (value === undefined || value === current) return;
    set(value);
    gridChanged = true;
  };
  const plain = (value: number | undefined, current: number, set: (value: number) => void): void => {
    if (value !== undefined && value !== current) set(value);
  };
  if (change.name !== undefined && change.name !== floor.name) floor.name = change.name;
  grid(change.width, floor.width, (v) => (floor.width = v));
  grid(change.height, floor.height, (v) => (floor.height = v));
  grid(change.originX, floor.origin.x, (v) => (floor.origin.x = v));
  grid(change.originY, floor.origin.y, (v) => (floor.origin.y = v));
  const angles = floor.default_locator_angles;
  plain(change.defaultLocatorHeight, floor.default_locator_height, (v) => (floor.default_locator_height = v));
  plain(change.defaultLocatorAnglesYaw, angles.yaw, (v) => (angles.yaw = v));
  plain(change.defaultLocatorAnglesPitch, angles.pitch, (v) => (angles.pitch = v));
  plain(change.defaultLocatorAnglesRoll, angles.roll, (v) => (angles.roll = v));
  return gridChanged;
}

export function applyFloorOp(project: ProjectEditor, op: HistoryOpOf<"floor">, undo: boolean): void {
  const floor = floorById(project, op.id);
  if (!floor) return;
  if (patchFloor(floor, side(op.data, undo))) project.updateFloor(floor);
  if (shows("floor", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", project.floor);
}

type FloorListOp = HistoryOpOf<"add-floor"> | HistoryOpOf<"rm-floor">;

// The floor an add-floor or rm-floor op describes, with copies of its lists.
export function floorFromOp(op: FloorListOp): Floor {
  const data = op.data;
  const list = <T>(value: T[] | undefined): T[] => (Array.isArray(value) ? copyPlain(value) : []);
  return {
    id: op.id,
    name: data.name,
    width: data.width,
    height: data.height,
    origin: { x: data.originX, y: data.originY },
    default_locator_height: data.defaultLocatorHeight,
    default_locator_angles: {
      yaw: data.defaultLocatorAnglesYaw,
      pitch: data.defaultLocatorAnglesPitch,
      roll: data.defaultLocatorAnglesRoll,
    },
    locators: list(data.locators),
    images: list(data.images),
    dimensions: list(data.dimensions),
  };
}

async function takeOutFloor(project: ProjectEditor, floorId: string): Promise<void> {
  const remove = hooks.removeFloor;
  if (!remove) {
    reportMissing("removeFloor", "ops that need it are skipped");
    return;
  }
  if (!floorById(project, floorId)) return;
  await remove(project, floorId);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
}

async function putBackFloor(project: ProjectEditor, op: FloorListOp): Promise<void> {
  const insert = operation("insertFloor");
  if (!insert || floorById(project, op.id)) return;
  await insert(project, floorFromOp(op), op.data.index);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
}

export function applyAddFloorOp(project: ProjectEditor, op: FloorListOp, undo: boolean): Promise<void> {
  return undo ? takeOutFloor(project, op.id) : putBackFloor(project, op);
}

export function applyRmFloorOp(project: ProjectEditor, op: FloorListOp, undo: boolean): Promise<void> {
  return applyAddFloorOp(project, op, !undo);
}

// ---- locators -----------------------------------------------------------------------

export function applyLocatorOp(project: ProjectEditor, op: HistoryOpOf<"locator">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const locator = byId(floor.locators, op.id);
  const layers = project.layers.get(floor.id);
  if (!locator || !layers) return;
  const change = side(op.data, undo);
  applyLocatorPatch(locator, change);
  redrawLocator(layers, locator);
  if (reselectAfterLock(layers, op.id, change)) return;
  if (shows("locator", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "locator", locator);
  if (showsAmong("locators", op.id)) refreshSeveral("locators", floor.locators);
}

type LocatorListOp = HistoryOpOf<"add-locator"> | HistoryOpOf<"rm-locator">;

export function applyAddLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const locator = recordedElement(floor.locators, op.data.index, op.id);
    if (!locator) return;
    removeLocator(floor, locator);
    if (shows("locator", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
    if (showsAmong("locators", op.id)) refreshSeveral("locators", floor.locators);
  } else {
    const at = insertPosition(op.data.index, floor.locators.length);
    if (at === undefined || byId(floor.locators, op.id)) return;
    insertLocator(floor, locatorFromOp(op.id, op.data), at);
  }
}

export function applyRmLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  applyAddLocatorOp(project, op, !undo);
}

// ---- pictures -----------------------------------------------------------------------

export function applyImageOp(project: ProjectEditor, op: HistoryOpOf<"image">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const image = byId(floor.images, op.id);
  const layers = project.layers.get(floor.id);
  if (!image || !layers) return;
  const patch = operation("applyImagePatch");
  if (!patch) return;
  const change = side(op.data, undo);
  patch(image, { ...change });
  redrawImage(layers, image);
  if (reselectAfterLock(layers, op.id, change)) return;
  if (shows("image", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "image", image);
  if (showsAmong("images", op.id)) refreshSeveral("images", floor.images);
}

type ImageListOp = HistoryOpOf<"add-image"> | HistoryOpOf<"rm-image">;

export async function applyAddImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const image = recordedElement(floor.images, op.data.index, op.id);
    if (!image) return;
    const remove = operation("removeImage");
    if (!remove) return;
    remove(floor, image);
    if (shows("image", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
    if (showsAmong("images", op.id)) refreshSeveral("images", floor.images);
  } else {
    const at = insertPosition(op.data.index, floor.images.length);
    if (at === undefined || byId(floor.images, op.id)) return;
    const fromOp = operation("imageFromOp");
    const insert = operation("insertImage");
    if (!fromOp || !insert) return;
    await insert(floor, fromOp(op.id, { ...op.data }), at);
  }
}

export function applyRmImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  return applyAddImageOp(project, op, !undo);
}

// Redo and undo of a stacking move as list positions and node moves.
interface StackingMove {
  from: number;
  to: number;
  moveNode(node: Konva.Node): void;
}

function repeat(times: number, step: () => unknown): void {
  for (let i = 0; i < times; i += 1) step();
}

// Index 0 is the back; `i` is the picture's position before the move.
function stackingMove(direction: ImageOrderDirection, i: number, n: number, undo: boolean): StackingMove | undefined {
  switch (direction) {
    case "top":
      return undo
        ? { from: n - 1, to: i, moveNode: (node) => repeat(n - 1 - i, () => node.moveDown()) }
        : { from: i, to: n - 1, moveNode: (node) => node.moveToTop() };
    case "up":
      if (i >= n - 1) return undefined;
      return undo
        ? { from: i + 1, to: i, moveNode: (node) => node.moveDown() }
        : { from: i, to: i + 1, moveNode: (node) => node.moveUp() };
    case "down":
      if (i <= 0) return undefined;
      return undo
        ? { from: i - 1, to: i, moveNode: (node) => node.moveUp() }
        : { from: i, to: i - 1, moveNode: (node) => node.moveDown() };
    case "bottom":
      return undo
        ? { from: 0, to: i, moveNode: (node) => repeat(i, () => node.moveUp()) }
        : { from: i, to: 0, moveNode: (node) => node.moveToBottom() };
    default:
      return undefined;
  }
}

// Also the picture editor's way to apply an order button, in the redo direction.
export function applyOrderImagesOp(project: ProjectEditor, op: HistoryOpOf<"order-images">, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor, layers } = found;
  const images = floor.images;
  const i = op.data.index;
  if (!fitsElement(i, images.length)) return;
  const move = stackingMove(op.data.direction, i, images.length, undo);
  // The front picture to the top, the back one to the bottom: nothing to do.
  if (!move || move.from === move.to) return;
  const picture = images[move.from];
  if (picture?.id !== op.id) return;
  images.splice(move.from, 1);
  images.splice(move.to, 0, picture);
  const node = layers.accessoryLayer.getChildren().find((child) => child.id() === op.id);
  if (node) move.moveNode(node);
}

// ---- dimensions ---------------------------------------------------------------------

export function applyDimensionOp(project: ProjectEditor, op: HistoryOpOf<"dimension">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const dimension = byId(floor.dimensions, op.id);
  const layers = project.layers.get(floor.id);
  if (!dimension || !layers) return;
  const patch = operation("applyDimensionPatch");
  if (!patch) return;
  const change = side(op.data, undo);
  patch(dimension, { ...change, points: copyPoints(change.points) });
  redrawDimension(layers, dimension);
}

type DimensionListOp = HistoryOpOf<"add-dimension"> | HistoryOpOf<"rm-dimension">;

export function applyAddDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const dimension = recordedElement(floor.dimensions, op.data.index, op.id);
    if (!dimension) return;
    const remove = operation("removeDimension");
    if (remove) remove(floor, dimension);
  } else {
    const at = insertPosition(op.data.index, floor.dimensions.length);
    if (at === undefined || byId(floor.dimensions, op.id)) return;
    const fromOp = operation("dimensionFromOp");
    const insert = operation("insertDimension");
    if (!fromOp || !insert) return;
    insert(floor, fromOp(op.id, { ...op.data, points: copyPoints(op.data.points) }), at);
  }
}

export function applyRmDimensionOp(project: ProjectEditor, op: DimensionListOp, undo: boolean): void {
  applyAddDimensionOp(project, op, !undo);
}

// ---- constraint polygons (op id = the locator's id) -------------------------------------

export function applyConstraintPointOp(
  project: ProjectEditor,
  op: HistoryOpOf<"constraint-point">,
  undo: boolean,
): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const polygon = byId(floor.locators, op.id)?.constraint;
  if (!polygon || !project.layers.get(floor.id)) return;
  const p = side(op.data, undo);
  const vertex = fitsElement(p.index, polygon.length) ? polygon[p.index] : undefined;
  if (!vertex) return;
  vertex.x = p.x;
  vertex.y = p.y;
  constraintGroup()?.refresh(op.id, p.index);
}

type ConstraintPointListOp = HistoryOpOf<"add-constraint-point"> | HistoryOpOf<"rm-constraint-point">;

export function applyAddConstraintPointOp(project: ProjectEditor, op: ConstraintPointListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  const polygon = found && byId(found.floor.locators, op.id)?.constraint;
  if (!polygon) return;
  const { index, x, y } = op.data;
  if (undo) {
    if (!fitsElement(index, polygon.length)) return;
    polygon.splice(index, 1);
    constraintGroup()?.rmPoint(op.id, index);
  } else {
    if (!fitsInsert(index, polygon.length)) return;
    polygon.splice(index, 0, { x, y });
    constraintGroup()?.addPoint(op.id, index, x, y);
  }
}

export function applyRmConstraintPointOp(project: ProjectEditor, op: ConstraintPointListOp, undo: boolean): void {
  applyAddConstraintPointOp(project, op, !undo);
}

type ConstraintListOp = HistoryOpOf<"add-constraint"> | HistoryOpOf<"rm-constraint">;

export function applyAddConstraintOp(project: ProjectEditor, op: ConstraintListOp, undo: boolean): void {
  const found = drawnFloor(project, op.data.floorId);
  const locator = found && byId(found.floor.locators, op.id);
  if (!locator) return;
  if (undo) {
    delete locator.constraint;
  } else {
    if (!Array.isArray(op.data.constraint)) return;
    locator.constraint = copyPolygon(op.data.constraint);
  }
  renderHeatmap(project);
}

export function applyRmConstraintOp(project: ProjectEditor, op: ConstraintListOp, undo: boolean): void {
  applyAddConstraintOp(project, op, !undo);
}

// ---- steps ----------------------------------------------------------------------------

// Applies one op; an op of a type this page does not know is skipped.
export function applyHistoryOp(project: ProjectEditor, op: HistoryOp, undo: boolean): void | Promise<void> {
  switch (op.type) {
    case "floor":
      return applyFloorOp(project, op, undo);
    case "add-floor":
      return applyAddFloorOp(project, op, undo);
    case "rm-floor":
      return applyRmFloorOp(project, op, undo);
    case "locator":
      return applyLocatorOp(project, op, undo);
    case "add-locator":
      return applyAddLocatorOp(project, op, undo);
    case "rm-locator":
      return applyRmLocatorOp(project, op, undo);
    case "image":
      return applyImageOp(project, op, undo);
    case "add-image":
      return applyAddImageOp(project, op, undo);
    case "rm-image":
      return applyRmImageOp(project, op, undo);
    case "dimension":
      return applyDimensionOp(project, op, undo);
    case "add-dimension":
      return applyAddDimensionOp(project, op, undo);
    case "rm-dimension":
      return applyRmDimensionOp(project, op, undo);
    case "constraint-point":
      return applyConstraintPointOp(project, op, undo);
    case "add-constraint-point":
      return applyAddConstraintPointOp(project, op, undo);
    case "rm-constraint-point":
      return applyRmConstraintPointOp(project, op, undo);
    case "add-constraint":
      return applyAddConstraintOp(project, op, undo);
    case "rm-constraint":
      return applyRmConstraintOp(project, op, undo);
    case "order-images":
      return applyOrderImagesOp(project, op, undo);
    default:
      return;
  }
}

// Undo: the step's ops last to first; redo: first to last. Each op has been
// applied (a floor shown, a bitmap drawn) before the next one starts.
export async function applyHistoryStep(project: ProjectEditor, step: HistoryStep, undo: boolean): Promise<void> {
  const ops = undo ? [...step].reverse() : step;
  for (const op of ops) await applyHistoryOp(project, op, undo);
}

// The history's applier: one op, already in step order, on the current editor.
export const historyApplier: StepApplier = (op, direction) => {
  const project = getProject();
  if (!project) throw new Error("there is no open project to apply the history to");
  return applyHistoryOp(project, op, direction === "undo");
};
