// A straightforward heat map for comparison: every pass of every locator runs
// over the whole raster, exactly in the order the drawing describes. The
// editor's heat map must match it pixel for pixel, and the benchmark measures
// against it.

import type { Floor } from "../../../ui/project/document";
import { computeCoverage, RASTER_PIXELS_PER_METRE } from "../../../ui/editor/coverage";

export interface ReferenceSurfaces {
  heatCanvas: HTMLCanvasElement;
  footprintCanvas: HTMLCanvasElement;
  maskCanvas: HTMLCanvasElement;
  unionMaskCanvas: HTMLCanvasElement;
}

function canvas(width: number, height: number): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  return c;
}

export function createReferenceSurfaces(floor: Pick<Floor, "width" | "height">): ReferenceSurfaces {
  const w = Math.trunc(floor.width * RASTER_PIXELS_PER_METRE);
  const h = Math.trunc(floor.height * RASTER_PIXELS_PER_METRE);
  return {
    heatCanvas: canvas(w, h),
    footprintCanvas: canvas(w, h),
    maskCanvas: canvas(w, h),
    unionMaskCanvas: canvas(w, h),
  };
}

// The same kind of surface as the editor's: WebKit draws the edges of a
// fill differently on a canvas kept for reading back.
function ctx(c: HTMLCanvasElement): CanvasRenderingContext2D {
  return c.getContext("2d", { willReadFrequently: true })!;
}

export function renderReference(
  floor: Floor,
  surfaces: ReferenceSurfaces = createReferenceSurfaces(floor),
): ReferenceSurfaces {
  const k = RASTER_PIXELS_PER_METRE;
  const left = -floor.origin.x;
  const top = -floor.origin.y;
  const { heatCanvas, footprintCanvas, maskCanvas, unionMaskCanvas } = surfaces;
  const W = heatCanvas.width;
  const H = heatCanvas.height;
  const heat = ctx(heatCanvas);
  const footprint = ctx(footprintCanvas);
  const mask = ctx(maskCanvas);
  const union = ctx(unionMaskCanvas);

  heat.globalCompositeOperation = "source-over";
  heat.clearRect(0, 0, W, H);
  heat.globalCompositeOperation = "lighter";
  union.globalCompositeOperation = "source-over";
  union.clearRect(0, 0, W, H);
  mask.fillStyle = "#ff00ff";
  const ox = k * left;
  const oy = k * top;

  for (const locator of floor.locators) {
    const c = computeCoverage(locator);
    // Offsets past the rim (a high or pitched locator) are held at 1.
    const stops = [0, c.rGood / c.dMax / 2, c.dGood / c.dMax, 1].map((s) => Math.min(1, Math.max(0, s)));
    const values = [c.dMax, c.rGood, c.dGood, c.point.x, c.point.y, ...c.max.flatMap((p) => [p.x, p.y])];
    const vertices = locator.constraint ?? [];
    values.push(...vertices.flatMap((v) => [v.x, v.y]));
    // What the canvas would refuse, or what has no extent, is left out.
    if (!(locator.position.z > 0) || !(c.dMax > 0) || !values.every(Number.isFinite)) continue;

    footprint.clearRect(0, 0, W, H);
    footprint.globalCompositeOperation = "source-over";
    mask.clearRect(0, 0, W, H);
    mask.globalCompositeOperation = "source-over";
    const cx = c.point.x - ox;
    const cy = c.point.y - oy;
    const gradient = footprint.createRadialGradient(cx, cy, 0, cx, cy, c.dMax);
    gradient.addColorStop(0, "#ffffff");
    gradient.addColorStop(stops[1]!, "#ffffff");
    gradient.addColorStop(stops[2]!, "#00ffff");
    gradient.addColorStop(1, "#0000ff");
    footprint.fillStyle = gradient;
    for (const g of [footprint, mask]) {
      g.beginPath();
      g.moveTo(c.max[0]!.x - ox, c.max[0]!.y - oy);
      for (const p of c.max) g.lineTo(p.x - ox, p.y - oy);
      g.closePath();
      g.fill("nonzero");
    }
    if (locator.constraint) {
      for (const g of [footprint, mask]) {
        g.globalCompositeOperation = "destination-in";
        g.beginPath();
        const place = (v: { x: number; y: number }) =>
          [(v.x + locator.position.x - left) * k, (v.y + locator.position.y - top) * k] as const;
        if (vertices[0]) g.moveTo(...place(vertices[0]));
        for (const v of vertices.slice(1)) g.lineTo(...place(v));
        g.closePath();
        g.fill();
      }
    }
    heat.drawImage(footprintCanvas, 0, 0);
    union.drawImage(maskCanvas, 0, 0);
  }
  heat.globalCompositeOperation = "difference";
  heat.drawImage(unionMaskCanvas, 0, 0);
  return surfaces;
}
