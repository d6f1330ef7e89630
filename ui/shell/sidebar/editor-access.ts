// What the sidebar and its panel need of the open project's drawing, read
// through the page hooks at the moment of use. The editor is described here
// only by the members these modules touch, so the sidebar works with any
// editor that has them and quietly does nothing where one is missing.
import type { Floor, ProjectDocument } from "../../project/document";
import { hooks } from "../registry";

// A canvas node as the selection sees it.
export interface CanvasNodeLike {
  id(): string;
}

export interface NodeContainerLike {
  findOne(selector: string | ((node: CanvasNodeLike) => boolean)): CanvasNodeLike | undefined;
}

// One opened floor's canvas groups and its selection.
export interface FloorLayersLike {
  layer?: NodeContainerLike | null;
  select(nodes: CanvasNodeLike[]): unknown;
}

export interface SidebarEditor {
  twData: ProjectDocument;
  // The open floor, none while no floor is shown.
  floor?: Floor | null;
  // Floor id -> that floor's layers, for floors shown at least once.
  layers?: Map<string, FloorLayersLike> | Record<string, FloorLayersLike | undefined>;
  openFloorById?(id: string): unknown;
  gotoPosition?(x: number, y: number): unknown;
}

export type RemoveFloor = (editor: SidebarEditor, floorId: string) => unknown;

function isEditor(value: unknown): value is SidebarEditor {
  if (value === null || typeof value !== "object") return false;
  const data = (value as { twData?: unknown }).twData;
  return data !== null && typeof data === "object" && Array.isArray((data as { floors?: unknown }).floors);
}

// The current editor, or none.
export function currentEditor(): SidebarEditor | undefined {
  const editor: unknown = hooks.getProject();
  return isEditor(editor) ? editor : undefined;
}

export function openFloor(editor: SidebarEditor): Floor | undefined {
  return editor.floor ?? undefined;
}

// Takes a floor out of the document and the drawing, when a module provides it.
export function removeFloorOperation(): RemoveFloor | undefined {
  return hooks.removeFloor ?? undefined;
}

function layersOf(editor: SidebarEditor, floorId: string): FloorLayersLike | undefined {
  const layers = editor.layers;
  if (!layers) return undefined;
  if (layers instanceof Map) return layers.get(floorId);
  return Object.hasOwn(layers, floorId) ? layers[floorId] : undefined;
}

// Selects the element of the open floor whose canvas node has `elementId`
// as its id; nothing when the floor, its layers or the node are missing.
export function selectOnDrawing(editor: SidebarEditor, elementId: string): boolean {
  const floor = openFloor(editor);
  if (!floor) return false;
  const layers = layersOf(editor, floor.id);
  const node = layers?.layer?.findOne((candidate) => candidate.id() === elementId);
  if (!layers || !node) return false;
  layers.select([node]);
  return true;
}

// Empties the open floor's selection: no element keeps its handles.
export function clearSelectionOnDrawing(editor: SidebarEditor): void {
  const floor = openFloor(editor);
  if (floor) layersOf(editor, floor.id)?.select([]);
}

// The title bar's current kind.
export function titlebarKind(): string {
  return hooks.getTitlebarEditType();
}

export function titlebarShowsOtherView(): boolean {
  const kind = titlebarKind();
  return kind === "devices" || kind === "deploy";
}
