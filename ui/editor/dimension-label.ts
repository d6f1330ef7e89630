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

// The label's path: the line itself, from the first point to the second, so
// the text runs the way the line was drawn (upside down when it points left).
export function dimensionTextPath(points: readonly number[]): string {
  const [x1 = 0, y1 = 0, x2 = 0, y2 = 0] = points;
  return `M ${x1} ${y1} L ${x2} ${y2}`;
}

// A new dimension's line: 5 m to the right of the clicked point.
export const NEW_DIMENSION_LENGTH = 5;

export function newDimensionPoints(at: { x: number; y: number }): DimensionPoints {
  return [at.x, at.y, at.x + NEW_DIMENSION_LENGTH, at.y];
}
