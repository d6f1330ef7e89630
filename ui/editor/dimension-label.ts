// What a dimension line shows: its length in metres as a short label, and the
// path its label is written along. Pure geometry, no canvas.

import type { DimensionPoints } from "../project/document";

export function dimensionLength(points: readonly number[]): number {
  const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = points;
  return Math.hypot(x2 - x1, y2 - y1);
}

// The length rounded to two decimals, without trailing zeros or separators,
// directly followed by "m": 5 -> "5m", 5.1 -> "5.1m", √2 -> "1.41m".
export function dimensionLabel(points: readonly number[]): string {
  const rounded = Number(dimensionLength(points).toFixed(2));
  return `${String(rounded === 0 ? 0 : rounded)}m`;
}

// How far the label's baseline stands off the line, and how much room it has
// beyond its text at each end, in font sizes (the font size is what keeps the
// label's screen size at every zoom, so these follow it).
export const LABEL_OFFSET = 0.4;
export const LABEL_END_ROOM = 0.5;

// The label's path: parallel to the line, running from the first point's side
// to the second's, so the text reads the way the line was drawn (upside down
// when it points left); centred on the line's middle. It lies off the line on
// the side the glyphs stand on, so no glyph (the decimal point least of all)
// touches it, and it is never shorter than the text: when the line is, at a
// low zoom, the label runs on past its ends rather than being cut.
export function dimensionTextPath(points: readonly number[], textWidth: number, fontSize: number): string {
  const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = points;
  const length = Math.hypot(x2 - x1, y2 - y1);
  const [ux, uy] = length > 0 ? [(x2 - x1) / length, (y2 - y1) / length] : [1, 0];
  // The glyphs stand on the left of the direction of writing.
  const [nx, ny] = [uy, -ux];
  const half = Math.max(length / 2, textWidth / 2 + fontSize * LABEL_END_ROOM);
  const off = fontSize * LABEL_OFFSET;
  const mx = (x1 + x2) / 2 + nx * off;
  const my = (y1 + y2) / 2 + ny * off;
  return `M ${mx - ux * half} ${my - uy * half} L ${mx + ux * half} ${my + uy * half}`;
}

// A new dimension's line: 5 m to the right of the clicked point.
export const NEW_DIMENSION_LENGTH = 5;

export function newDimensionPoints(at: { x: number; y: number }): DimensionPoints {
  return [at.x, at.y, at.x + NEW_DIMENSION_LENGTH, at.y];
}
