// Picking on a constraint polygon: the nearest point of a segment, of a
// polyline and of a closed outline. Pure geometry, no canvas.

import type { Point2 } from "../project/document";

export interface PointHit {
  point: Point2;
  distance: number;
}

export interface EdgeHit extends PointHit {
  // Edge k joins vertex k to vertex k + 1; the last one closes the outline.
  edge: number;
}

export function closestPointOnSegment(p: Point2, a: Point2, b: Point2): PointHit {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  if (lengthSquared === 0) return { point: { x: a.x, y: a.y }, distance: Math.hypot(p.x - a.x, p.y - a.y) };
  const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared));
  const point = { x: a.x + t * dx, y: a.y + t * dy };
  return { point, distance: Math.hypot(p.x - point.x, p.y - point.y) };
}

// The nearest point over consecutive segments; an equally near later segment
// does not replace an earlier one.
export function nearestPointOnPolyline(p: Point2, points: readonly Point2[], maxDistance = 1): PointHit | undefined {
  if (points.length < 2) return undefined;
  let best: PointHit | undefined;
  for (let i = 0; i + 1 < points.length; i += 1) {
    const hit = closestPointOnSegment(p, points[i]!, points[i + 1]!);
    if (!best || hit.distance < best.distance) best = hit;
  }
  return best && best.distance <= maxDistance ? best : undefined;
}

// The first edge, in edge order, whose nearest point is within reach: where
// two edges are in reach the lower-numbered one wins, even if farther.
export function nearestPolygonEdge(p: Point2, outline: readonly Point2[], maxDistance = 1): EdgeHit | undefined {
  const n = outline.length;
  for (let k = 0; k < n; k += 1) {
    const hit = closestPointOnSegment(p, outline[k]!, outline[(k + 1) % n]!);
    if (hit.distance <= maxDistance) return { ...hit, edge: k };
  }
  return undefined;
}

// Flat [x0, y0, x1, y1, ...] from vertices, and back.
export function flatPoints(vertices: readonly Point2[]): number[] {
  return vertices.flatMap((v) => [v.x, v.y]);
}

export function vertexList(points: readonly number[]): Point2[] {
  const list: Point2[] = [];
  for (let i = 0; i + 1 < points.length; i += 2) list.push({ x: points[i]!, y: points[i + 1]! });
  return list;
}

// The fewest vertices a polygon keeps: a right-click on a handle of a
// triangle removes nothing.
export const MIN_CONSTRAINT_VERTICES = 3;

export function canRemoveVertex(vertexCount: number): boolean {
  return vertexCount > MIN_CONSTRAINT_VERTICES;
}

// Where a vertex put on edge k goes: after vertex k (an insert on the closing
// edge is appended after the last vertex).
export function insertIndexForEdge(edge: number): number {
  return edge + 1;
}
