// The locator models as the drawing and its menus show them: each model's
// menu entry, the label and size of its symbol (from the catalogue), and the
// first constraint polygon a locator gets. No canvas here.

import type { Point2 } from "../project/document";
import { LOCATOR_CATALOGUE, locatorModelEntry } from "../project/locator-catalogue";
import { coverageParameters } from "./coverage";

// The locator icon of the sidebar, also shown beside every model in menus:
// a rounded square framing a circle, with a short stem down to the frame.
export const locatorIcon =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="1em" height="1em" fill="none" ' +
  'stroke="currentColor" stroke-width="2" stroke-linecap="round"><rect x="3" y="3" width="18" height="18" rx="4"/>' +
  '<circle cx="12" cy="10" r="3.5"/><path d="M12 13.5V21"/></svg>';

export interface LocatorModelEntry {
  key: string;
  name: string;
  svg: string;
}

// In menu order.
export const locatorModels: readonly LocatorModelEntry[] = LOCATOR_CATALOGUE.map(({ model }) => ({
  key: model,
  name: model,
  svg: locatorIcon,
}));

// Keyed by the model text of a locator as the file holds it.
export const modelLabels: ReadonlyMap<string, string> = new Map(
  LOCATOR_CATALOGUE.map(({ model, label }) => [model, label]),
);

// The label drawn on a model's symbol; "" for a model outside the catalogue.
export function modelLabel(model: string): string {
  return modelLabels.get(model) ?? "";
}

// A catalogue model's symbol is the one its entry names; any other name
// containing "TOP" gets the large symbol.
export function isLargeModel(model: string): boolean {
  return locatorModelEntry(model)?.large ?? model.includes("TOP");
}

// Side of the symbol in symbol units (metres at 100 % zoom).
export const STANDARD_SYMBOL_SIZE = 0.6;
export const LARGE_SYMBOL_SIZE = 1;

export function symbolSize(model: string): number {
  return isLargeModel(model) ? LARGE_SYMBOL_SIZE : STANDARD_SYMBOL_SIZE;
}

// The regular-looking octagon a locator gets on its first right-click, sized
// by its good coverage angle at height `z`; relative to the locator, not
// turned by its yaw. The diagonal inset uses the cosine of 4/π radians.
export function constraintOctagon(model: string, z: number): Point2[] {
  const good = coverageParameters(model).angle.good;
  const w = z * Math.tan((Math.PI * good) / 180);
  const d = w - w * Math.cos(4 / Math.PI);
  return [
    { x: -w, y: 0 },
    { x: -d, y: d },
    { x: 0, y: w },
    { x: d, y: d },
    { x: w, y: 0 },
    { x: d, y: -d },
    { x: 0, y: -w },
    { x: -d, y: -d },
  ];
}
