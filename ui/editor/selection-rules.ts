// The selection's rules as plain functions: which property editor a set of
// selected elements gets and which handles the transformer offers, the band's
// rectangle, and which boxes the band takes. No canvas here.

import type { Dimension, Floor, Locator, PlanImage } from "../project/document";

export type SelectableKind = "locator" | "image" | "dimension";

// The name every selectable node carries.
export const EDITABLE_NAME = "editable";

// What the selection knows of one selected node.
export interface SelectedEntry {
  id: string;
  // The node's `editType` attribute (anything else counts as another kind).
  editType: string;
  // Not draggable.
  locked: boolean;
}

// The `TITLEBAR_EDIT` a selection raises, with its payload.
export type SelectionEdit =
  | { kind: "floor"; payload: Floor | undefined }
  | { kind: "locator"; payload: Locator }
  | { kind: "image"; payload: PlanImage }
  | { kind: "dimension"; payload: Dimension }
  | { kind: "locators"; payload: Locator[] }
  | { kind: "images"; payload: PlanImage[] }
  | { kind: "multiTypes" }
  | { kind: "none" };

export interface TransformerOptions {
  rotate: boolean;
  resize: boolean;
  frame: boolean;
}

export interface SelectionView {
  edit: SelectionEdit;
  options: TransformerOptions;
}

const OFF: TransformerOptions = { rotate: false, resize: false, frame: false };

// The records of the entries, in the entries' order; an entry whose record is
// not in the list is left out. The list is indexed once (its first record of
// each id), so a band over a thousand elements costs a thousand look-ups, not
// a million comparisons.
function recordsOf<T extends { id: string }>(list: readonly T[] | undefined, entries: readonly SelectedEntry[]): T[] {
  if (!list) return [];
  const byId = new Map<string, T>();
  for (const record of list) if (!byId.has(record.id)) byId.set(record.id, record);
  const found: T[] = [];
  for (const entry of entries) {
    const record = byId.get(entry.id);
    if (record) found.push(record);
  }
  return found;
}

// The editor and handles for the selected entries of the open floor.
//
// Every selection raises something: a selection that no editor can show (two
// dimensions, or nodes whose records are gone) raises "multiTypes" or "none",
// so the title bar never keeps editing an element that is no longer selected.
export function selectionView(floor: Floor | undefined, entries: readonly SelectedEntry[]): SelectionView {
  const view = baseView(floor, entries);
  if (entries.some((entry) => entry.locked)) {
    view.options = { ...view.options, rotate: false, resize: false };
  }
  return view;
}

function baseView(floor: Floor | undefined, entries: readonly SelectedEntry[]): SelectionView {
  if (entries.length === 0) return { edit: { kind: "floor", payload: floor }, options: OFF };
  const kinds = new Set(entries.map((entry) => entry.editType));
  if (kinds.size > 1) return { edit: { kind: "multiTypes" }, options: { ...OFF, frame: true } };
  const [kind] = kinds;
  if (entries.length === 1) {
    const edit = singleEdit(floor, kind, entries);
    if (!edit) return { edit: { kind: "none" }, options: OFF };
    switch (edit.kind) {
      case "locator":
        return { edit, options: { rotate: true, resize: false, frame: true } };
      case "image":
        return { edit, options: { rotate: true, resize: true, frame: true } };
      default:
        return { edit, options: OFF };
    }
  }
  switch (kind) {
    case "locator": {
      const records = recordsOf(floor?.locators, entries);
      if (records.length === 0) return { edit: { kind: "none" }, options: OFF };
      return { edit: { kind: "locators", payload: records }, options: { ...OFF, frame: true } };
    }
    case "image": {
      const records = recordsOf(floor?.images, entries);
      if (records.length === 0) return { edit: { kind: "none" }, options: OFF };
      return { edit: { kind: "images", payload: records }, options: { rotate: true, resize: true, frame: true } };
    }
    default:
      // Several dimensions (or elements of an unknown kind): no editor.
      return { edit: { kind: "multiTypes" }, options: { ...OFF, frame: true } };
  }
}

function singleEdit(
  floor: Floor | undefined,
  kind: string | undefined,
  entries: readonly SelectedEntry[],
): SelectionEdit | undefined {
  switch (kind) {
    case "locator": {
      const [record] = recordsOf(floor?.locators, entries);
      return record && { kind: "locator", payload: record };
    }
    case "image": {
      const [record] = recordsOf(floor?.images, entries);
      return record && { kind: "image", payload: record };
    }
    case "dimension": {
      const [record] = recordsOf(floor?.dimensions, entries);
      return record && { kind: "dimension", payload: record };
    }
    default:
      return undefined;
  }
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

// The rectangle between two corners, with a width and height of 0 or more.
export function normalizedRect(start: Point, end: Point): Rect {
  return {
    x: Math.min(start.x, end.x),
    y: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
}

// Whether two boxes overlap or touch.
export function boxesMeet(a: Rect, b: Rect): boolean {
  return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// A band that was stretched in either direction: a flat band (a drag along
// one axis) is a band too, and the click that follows it must not undo what
// it selected.
export function isDrawnBand(band: Rect): boolean {
  return band.width > 0 || band.height > 0;
}

// A locator symbol's box in floor metres: the square of its current screen
// size centred on its position (`width` in symbol units, 50 screen pixels
// each at every zoom).
export function locatorBox(position: Point, symbolWidth: number, stageScale: number): Rect {
  const side = (symbolWidth * 50) / stageScale;
  return { x: position.x - side / 2, y: position.y - side / 2, width: side, height: side };
}

// What a click does to the selection: with Shift, Ctrl or Meta it toggles
// the node, otherwise it selects the node alone unless it is already selected.
export function clickedSelection<T>(selected: readonly T[], node: T, toggle: boolean): T[] | undefined {
  const has = selected.includes(node);
  if (toggle) return has ? selected.filter((other) => other !== node) : [...selected, node];
  return has ? undefined : [node];
}
