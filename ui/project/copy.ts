// Copies of document data, so that what a history op records and what the
// document holds never share a list or a record.

import type { DimensionPoints, Point2 } from "./document";

// A deep copy of plain document data (records, lists, numbers, texts); texts
// such as data URLs are immutable and shared.
export function copyPlain<T>(value: T): T {
  if (Array.isArray(value)) return value.map((inner: unknown) => copyPlain(inner)) as T;
  if (value !== null && typeof value === "object") {
    // Built from entries, so a key such as "__proto__" stays a key of its own.
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, copyPlain(inner)])) as T;
  }
  return value;
}

export function copyPolygon(polygon: readonly Point2[]): Point2[] {
  return polygon.map((point) => ({ x: point.x, y: point.y }));
}

// A dimension's four point values, as an op records them: anything else is
// a bug of the caller.
export function copyPoints(points: readonly number[]): DimensionPoints {
  if (points.length !== 4) throw new Error(`a dimension has 4 point values, not ${points.length}`);
  return [points[0], points[1], points[2], points[3]] as DimensionPoints;
}

// A dimension's four point values as the drawing takes them, missing ones 0.
export function fourPoints(points: readonly number[]): DimensionPoints {
  return [points[0] ?? 0, points[1] ?? 0, points[2] ?? 0, points[3] ?? 0];
}
