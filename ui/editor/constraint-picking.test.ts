import { describe, expect, it } from "vitest";
import {
  canRemoveVertex,
  closestPointOnSegment,
  flatPoints,
  insertIndexForEdge,
  nearestPointOnPolyline,
  nearestPolygonEdge,
  vertexList,
} from "./constraint-picking";
import { constraintOctagon } from "./locator-models";

const square = [
  { x: -3, y: -3 },
  { x: -3, y: 3 },
  { x: 3, y: 3 },
  { x: 3, y: -3 },
];

describe("closestPointOnSegment", () => {
  it.each([
    ["inside the segment", { x: 1, y: 2 }, { x: 0, y: 0 }, { x: 4, y: 0 }, { x: 1, y: 0 }, 2],
    ["before the start", { x: -3, y: 4 }, { x: 0, y: 0 }, { x: 4, y: 0 }, { x: 0, y: 0 }, 5],
    ["past the end", { x: 7, y: -4 }, { x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 0 }, 5],
    ["on a segment of no length", { x: 3, y: 4 }, { x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 0 }, 5],
  ])("%s", (_what, p, a, b, point, distance) => {
    const hit = closestPointOnSegment(p, a, b);
    expect(hit.point).toEqual(point);
    expect(hit.distance).toBeCloseTo(distance, 12);
  });
});

describe("nearestPointOnPolyline", () => {
  it("needs two points", () => {
    expect(nearestPointOnPolyline({ x: 0, y: 0 }, [{ x: 0, y: 0 }])).toBeUndefined();
  });

  it("keeps the nearest segment, an equally near later one does not replace it", () => {
    const line = [
      { x: 0, y: 0 },
      { x: 2, y: 0 },
      { x: 2, y: 2 },
    ];
    expect(nearestPointOnPolyline({ x: 1.9, y: 1 }, line)?.point).toEqual({ x: 2, y: 1 });
    // (3, -1) is √2 from the corner, reached first through segment 0.
    const hit = nearestPointOnPolyline({ x: 2.5, y: -0.5 }, line);
    expect(hit?.point).toEqual({ x: 2, y: 0 });
    expect(nearestPointOnPolyline({ x: 5, y: 5 }, line)).toBeUndefined();
  });
});

describe("nearestPolygonEdge", () => {
  it.each([
    ["edge 0 (vertex 0 to 1)", { x: -2.9, y: 0 }, 0, { x: -3, y: 0 }],
    ["the closing edge (vertex 3 to 0)", { x: 0, y: -2.95 }, 3, { x: 0, y: -3 }],
    ["two edges in reach: the lower-numbered one wins, though farther", { x: -2.8, y: 2.95 }, 0, { x: -3, y: 2.95 }],
  ])("%s", (_what, p, edge, point) => {
    const hit = nearestPolygonEdge(p, square, 0.25);
    expect(hit?.edge).toBe(edge);
    expect(hit?.point.x).toBeCloseTo(point.x, 12);
    expect(hit?.point.y).toBeCloseTo(point.y, 12);
  });

  it("finds nothing beyond the pick distance, however near", () => {
    expect(nearestPolygonEdge({ x: 0, y: 0 }, square, 0.25)).toBeUndefined();
    expect(nearestPolygonEdge({ x: -3.3, y: 0 }, square, 0.25)).toBeUndefined();
  });
});

describe("vertex rules", () => {
  it("inserts after the edge's first vertex; on the closing edge of a square as vertex 4", () => {
    expect(insertIndexForEdge(0)).toBe(1);
    expect(insertIndexForEdge(3)).toBe(4);
  });

  it("never removes below three vertices", () => {
    expect([3, 4, 8].map(canRemoveVertex)).toEqual([false, true, true]);
  });

  it("turns vertices into the outline's flat points and back", () => {
    expect(flatPoints(square)).toEqual([-3, -3, -3, 3, 3, 3, 3, -3]);
    expect(vertexList(flatPoints(square))).toEqual(square);
  });
});

describe("the first polygon of a locator", () => {
  it("is an octagon whose outer vertices lie at the good angle's reach, not turned by yaw", () => {
    const octagon = constraintOctagon("LX320-V", 3);
    const reach = 3 * Math.tan((57 * Math.PI) / 180);
    expect(octagon).toHaveLength(8);
    expect(octagon[0]!.x).toBeCloseTo(-reach, 12);
    expect(octagon[2]!.y).toBeCloseTo(reach, 12);
    expect(octagon[0]!.y).toBe(0);
    // The larger top model reaches further at the same height.
    expect(constraintOctagon("LX430-TOP-M2", 3)[4]!.x).toBeGreaterThan(reach);
  });
});
