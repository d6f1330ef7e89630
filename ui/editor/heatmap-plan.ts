// What the heat map draws for each locator, worked out before any canvas is
// touched: the raster extent of the floor, the footprint path and its
// gradient stops, the constraint path, and the raster box outside of which a
// locator's passes change nothing. A locator that cannot be drawn (no height,
// a footprint without extent, values that are not finite) gets no plan.

import type { Floor, Locator, Point2 } from "../project/document";
import { computeCoverage, RASTER_PIXELS_PER_METRE, type Coverage } from "./coverage";

// Floor extent in metres, in the origin's frame.
export interface FloorExtent {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface PixelBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface SurfaceSize {
  width: number;
  height: number;
}

export interface FootprintPlan {
  coverage: Coverage;
  // Gradient centre on the raster.
  centre: Point2;
  // Outer radius of the gradient.
  radius: number;
  // Offsets of the four stops: 0, rGood / dMax / 2, dGood / dMax, 1, each
  // held within 0..1.
  stops: [number, number, number, number];
  // The footprint on the raster.
  path: Point2[];
  // The constraint polygon on the raster, when the locator has one.
  clip: Point2[] | null;
  // Raster pixels this locator can change (the footprint's box, cut to the
  // polygon's); never empty.
  box: PixelBox;
  // The polygon's own box, when there is a polygon: the cut runs over all of
  // it, so that the canvas rasterises the polygon as it would unclipped.
  clipBox: PixelBox | null;
  // Every pixel of the footprint surface that this locator's passes write
  // (the footprint's box and the polygon's); `box` lies within it.
  reach: PixelBox;
}

export const STOP_COLORS = ["#ffffff", "#ffffff", "#00ffff", "#0000ff"] as const;
export const MASK_COLOR = "#ff00ff";
export const HEATMAP_OPACITY = 0.5;
// Antialiased edges reach into the pixel next to the path's bounds; one more
// keeps the box safe from rounding.
const BOX_MARGIN = 2;
// Largest raster the canvas is trusted with (side and area).
export const MAX_SURFACE_SIDE = 16384;
export const MAX_SURFACE_AREA = 16384 * 16384;

export function floorExtent(floor: Pick<Floor, "width" | "height" | "origin">): FloorExtent {
  return {
    left: -floor.origin.x,
    top: -floor.origin.y,
    right: floor.width - floor.origin.x,
    bottom: floor.height - floor.origin.y,
  };
}

export function sameExtent(a: FloorExtent | null, b: FloorExtent): boolean {
  return a !== null && a.left === b.left && a.top === b.top && a.right === b.right && a.bottom === b.bottom;
}

// Raster size of a floor: its metres × 3, fractions dropped.
export function surfaceSize(floor: Pick<Floor, "width" | "height">): SurfaceSize {
  const side = (metres: number): number => {
    const pixels = Math.trunc(metres * RASTER_PIXELS_PER_METRE);
    return Number.isFinite(pixels) && pixels > 0 ? pixels : 0;
  };
  return { width: side(floor.width), height: side(floor.height) };
}

// Whether a raster of this size can be drawn at all.
export function drawableSurface(size: SurfaceSize): boolean {
  return (
    size.width > 0 &&
    size.height > 0 &&
    size.width <= MAX_SURFACE_SIDE &&
    size.height <= MAX_SURFACE_SIDE &&
    size.width * size.height <= MAX_SURFACE_AREA
  );
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

function finitePoint(p: Point2): boolean {
  return Number.isFinite(p.x) && Number.isFinite(p.y);
}

function clampOffset(offset: number): number {
  return Math.min(1, Math.max(0, offset));
}

// Stop offsets of a coverage, held within 0..1 where the canvas takes them:
// a high or steeply pitched locator has its good zone reach past the
// footprint's rim (dGood > dMax), and then draws without the red rim. Null
// when the footprint has no extent or an offset is not a number.
export function gradientStops(coverage: Coverage): [number, number, number, number] | null {
  const { dMax, rGood, dGood } = coverage;
  if (!(dMax > 0) || !Number.isFinite(dMax)) return null;
  const good = rGood / dMax / 2;
  const wide = dGood / dMax;
  if (!Number.isFinite(good) || !Number.isFinite(wide)) return null;
  return [0, clampOffset(good), clampOffset(wide), 1];
}

// Pixel box around a set of raster points, widened for antialiasing and cut
// to the surface; null when nothing of it lies on the surface.
export function boundingBox(points: readonly Point2[], size: SurfaceSize): PixelBox | null {
  if (points.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  const x0 = Math.max(0, Math.floor(minX) - BOX_MARGIN);
  const y0 = Math.max(0, Math.floor(minY) - BOX_MARGIN);
  const x1 = Math.min(size.width, Math.ceil(maxX) + BOX_MARGIN);
  const y1 = Math.min(size.height, Math.ceil(maxY) + BOX_MARGIN);
  if (!(x1 > x0 && y1 > y0)) return null;
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

export function intersectBoxes(a: PixelBox, b: PixelBox): PixelBox | null {
  const x0 = Math.max(a.x, b.x);
  const y0 = Math.max(a.y, b.y);
  const x1 = Math.min(a.x + a.width, b.x + b.width);
  const y1 = Math.min(a.y + a.height, b.y + b.height);
  if (!(x1 > x0 && y1 > y0)) return null;
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

export function unionBoxes(a: PixelBox | null, b: PixelBox): PixelBox {
  if (a === null) return { ...b };
  const x0 = Math.min(a.x, b.x);
  const y0 = Math.min(a.y, b.y);
  const x1 = Math.max(a.x + a.width, b.x + b.width);
  const y1 = Math.max(a.y + a.height, b.y + b.height);
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

// The constraint polygon on the raster: vertices are kept relative to the
// locator's position.
export function constraintPath(locator: Locator, extent: FloorExtent): Point2[] {
  const k = RASTER_PIXELS_PER_METRE;
  const vertices: unknown[] = Array.isArray(locator.constraint) ? locator.constraint : [];
  return vertices.map((v) => {
    const vertex = isRecord(v) ? v : {};
    return {
      x: (Number(vertex["x"] ?? NaN) + locator.position.x - extent.left) * k,
      y: (Number(vertex["y"] ?? NaN) + locator.position.y - extent.top) * k,
    };
  });
}

// The drawing plan of one locator, or null when it draws nothing: it cannot
// be drawn, or none of its coverage falls on the surface.
export function planFootprint(locator: Locator, extent: FloorExtent, size: SurfaceSize): FootprintPlan | null {
  // Records from a file are not checked field by field.
  if (!isRecord(locator.position) || !isRecord(locator.angles)) return null;
  if (!(locator.position.z > 0)) return null;
  const coverage = computeCoverage(locator);
  const stops = gradientStops(coverage);
  if (stops === null) return null;
  const ox = RASTER_PIXELS_PER_METRE * extent.left;
  const oy = RASTER_PIXELS_PER_METRE * extent.top;
  const centre = { x: coverage.point.x - ox, y: coverage.point.y - oy };
  if (!finitePoint(centre)) return null;
  const path = coverage.max.map((p) => ({ x: p.x - ox, y: p.y - oy }));
  if (!path.every(finitePoint)) return null;
  const pathBox = boundingBox(path, size);
  if (pathBox === null) return null;
  let box: PixelBox | null = pathBox;
  let reach = pathBox;
  let clip: Point2[] | null = null;
  let clipBox: PixelBox | null = null;
  if (Array.isArray(locator.constraint)) {
    clip = constraintPath(locator, extent);
    if (!clip.every(finitePoint)) return null;
    // Outside the polygon the destination-in pass leaves nothing.
    clipBox = boundingBox(clip, size);
    if (clipBox === null) return null;
    box = intersectBoxes(pathBox, clipBox);
    if (box === null) return null;
    reach = unionBoxes(pathBox, clipBox);
  }
  return { coverage, centre, radius: coverage.dMax, stops, path, clip, box, clipBox, reach };
}

export function boxesOverlap(a: PixelBox, b: PixelBox): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

export function boxContains(outer: PixelBox, inner: PixelBox): boolean {
  return (
    inner.x >= outer.x &&
    inner.y >= outer.y &&
    inner.x + inner.width <= outer.x + outer.width &&
    inner.y + inner.height <= outer.y + outer.height
  );
}

// The plans in levels: each goes one level above the highest earlier plan
// whose reach it shares. Within a level no two plans write the same pixel, so
// they can share the footprint surface and be copied from it together; two
// plans that share a pixel keep their order, so every pixel receives the same
// passes in the same order as locator by locator. A plan of level 0 shares no
// pixel with any plan before it.
export function footprintLevels(plans: readonly FootprintPlan[]): FootprintPlan[][] {
  const levels: FootprintPlan[][] = [];
  const levelOf: number[] = [];
  plans.forEach((plan, j) => {
    let level = 0;
    for (let i = 0; i < j; i++) {
      if (levelOf[i]! >= level && boxesOverlap(plans[i]!.reach, plan.reach)) level = levelOf[i]! + 1;
    }
    levelOf.push(level);
    (levels[level] ??= []).push(plan);
  });
  return levels;
}
