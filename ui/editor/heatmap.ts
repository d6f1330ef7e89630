// The coverage heat map of the open floor: every locator's footprint filled
// with its radial gradient, added up channel by channel, cut to the constraint
// polygons, then turned into green-yellow-red by a "difference" pass with the
// union of what was drawn. Drawn on raster surfaces at 3 pixels per metre and
// shown as one translucent image above the pictures and the grid.
//
// Each locator's passes run only over its box on the raster (the footprint's
// bounds, cut to its polygon's): outside it they would change nothing.
// Consecutive locators whose passes touch different pixels are drawn side by
// side on the footprint and mask surfaces and copied from them as one run:
// taking a surface's picture for a copy, and making the canvas finish its
// deferred drawing, cost a fixed price each, which for small footprints
// outweighed their drawing. The result is pixel-identical to passes over the
// whole surface, one locator at a time.

import Konva from "konva";
import { getProject } from "./current-project";
import { editorHooks } from "./editor-hooks";
import {
  batchFootprints,
  drawableSurface,
  floorExtent,
  HEATMAP_OPACITY,
  MASK_COLOR,
  planFootprint,
  sameExtent,
  STOP_COLORS,
  surfaceSize,
  unionBoxes,
  type FloorExtent,
  type FootprintPlan,
  type PixelBox,
  type SurfaceSize,
} from "./heatmap-plan";
import { RASTER_PIXELS_PER_METRE } from "./coverage";
import type { ProjectEditor } from "./project-editor";

export interface HeatmapSurfaces {
  size: SurfaceSize;
  heatCanvas: HTMLCanvasElement;
  footprintCanvas: HTMLCanvasElement;
  maskCanvas: HTMLCanvasElement;
  unionMaskCanvas: HTMLCanvasElement;
}

let heatmapEnabled = true;
let heatmapNode: Konva.Image | null = null;
let surfaces: HeatmapSurfaces | null = null;
let heatmapExtent: FloorExtent | null = null;

function makeCanvas(size: SurfaceSize): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  return canvas;
}

export function createHeatmapSurfaces(size: SurfaceSize): HeatmapSurfaces {
  return {
    size: { ...size },
    heatCanvas: makeCanvas(size),
    footprintCanvas: makeCanvas(size),
    maskCanvas: makeCanvas(size),
    unionMaskCanvas: makeCanvas(size),
  };
}

// The surfaces stay in memory, where reading a pixel back is cheap.
function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("2-D canvas context unavailable");
  return ctx;
}

function tracePolygon(ctx: CanvasRenderingContext2D, points: readonly { x: number; y: number }[]): void {
  ctx.beginPath();
  const [first] = points;
  if (first) {
    ctx.moveTo(first.x, first.y);
    for (const p of points) ctx.lineTo(p.x, p.y);
  }
  ctx.closePath();
}

// Draws `source` over `target` at the same place, within `boxes` only: each
// box copied one to one, whole pixels without resampling. (A clip instead
// gives the same pixels but costs the canvas three times as much.)
function copyBoxes(target: CanvasRenderingContext2D, source: HTMLCanvasElement, boxes: readonly PixelBox[]): void {
  target.imageSmoothingEnabled = false;
  for (const { x, y, width, height } of boxes) target.drawImage(source, x, y, width, height, x, y, width, height);
}

// One locator's passes on the footprint and mask surfaces: its gradient
// and the mask colour over its footprint, cut to its polygon.
function paintFootprint(
  footprint: CanvasRenderingContext2D,
  mask: CanvasRenderingContext2D,
  plan: FootprintPlan,
): void {
  const { box } = plan;
  footprint.clearRect(box.x, box.y, box.width, box.height);
  mask.clearRect(box.x, box.y, box.width, box.height);
  const gradient = footprint.createRadialGradient(
    plan.centre.x,
    plan.centre.y,
    0,
    plan.centre.x,
    plan.centre.y,
    plan.radius,
  );
  plan.stops.forEach((offset, i) => gradient.addColorStop(offset, STOP_COLORS[i]!));
  footprint.fillStyle = gradient;
  for (const ctx of [footprint, mask]) {
    tracePolygon(ctx, plan.path);
    ctx.fill("nonzero");
  }

  if (plan.clip && plan.clipBox) {
    // The cut runs over the polygon's whole box: the polygon must lie
    // inside the clip for the canvas to rasterise it as it would unclipped.
    for (const ctx of [footprint, mask]) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(plan.clipBox.x, plan.clipBox.y, plan.clipBox.width, plan.clipBox.height);
      ctx.clip();
      ctx.globalCompositeOperation = "destination-in";
      tracePolygon(ctx, plan.clip);
      ctx.fill();
      ctx.restore();
    }
  }
}

// Paints the footprints of `plans`, in order, onto the surfaces.
export function paintHeatmap(target: HeatmapSurfaces, plans: readonly FootprintPlan[]): void {
  const { width, height } = target.size;
  const heat = context(target.heatCanvas);
  const footprint = context(target.footprintCanvas);
  const mask = context(target.maskCanvas);
  const unionMask = context(target.unionMaskCanvas);

  heat.globalCompositeOperation = "source-over";
  heat.clearRect(0, 0, width, height);
  heat.globalCompositeOperation = "lighter";
  unionMask.globalCompositeOperation = "source-over";
  unionMask.clearRect(0, 0, width, height);
  footprint.globalCompositeOperation = "source-over";
  mask.globalCompositeOperation = "source-over";
  mask.fillStyle = MASK_COLOR;

  let touched: PixelBox | null = null;
  for (const run of batchFootprints(plans)) {
    for (const plan of run) paintFootprint(footprint, mask, plan);
    const boxes = run.map((plan) => plan.box);
    copyBoxes(heat, target.footprintCanvas, boxes);
    copyBoxes(unionMask, target.maskCanvas, boxes);
    // The canvas defers drawing; finishing the copies now lets go of the
    // sources' contents, which the next run's passes would otherwise have to
    // copy whole before changing them.
    heat.getImageData(0, 0, 1, 1);
    unionMask.getImageData(0, 0, 1, 1);
    for (const box of boxes) touched = unionBoxes(touched, box);
  }
  heat.globalCompositeOperation = "difference";
  if (touched) copyBoxes(heat, target.unionMaskCanvas, [touched]);
}

export function isHeatmapEnabled(): boolean {
  return heatmapEnabled;
}

export function toggleHeatmap(): void {
  heatmapEnabled = !heatmapEnabled;
  const editor = getProject();
  if (editor) renderHeatmap(editor);
  else clearHeatmap();
}

export function clearHeatmap(): void {
  heatmapNode?.destroy();
  heatmapNode = null;
  editorHooks.clearConstraintEditors(getProject());
}

export function renderHeatmap(editor: ProjectEditor): void {
  clearHeatmap();
  const floor = editor.floor;
  const group = editor.heatmapLayer;
  if (!heatmapEnabled || !floor || !group || floor.locators.length === 0) return;

  const extent = floorExtent(floor);
  const size = surfaceSize(floor);
  const drawable = drawableSurface(size);
  const plans: FootprintPlan[] = [];
  for (const locator of floor.locators) {
    if (drawable) {
      const plan = planFootprint(locator, extent, size);
      if (plan) plans.push(plan);
    }
    if (locator.constraint) editorHooks.showConstraintEditor(editor, floor, locator);
  }
  // A floor without area (or too large for a canvas) shows no heat map.
  if (!drawable) return;

  if (!surfaces || !sameExtent(heatmapExtent, extent)) {
    surfaces = createHeatmapSurfaces(size);
    heatmapExtent = { ...extent };
  }
  paintHeatmap(surfaces, plans);

  heatmapNode = new Konva.Image({
    image: surfaces.heatCanvas,
    x: extent.left,
    y: extent.top,
    scaleX: 1 / RASTER_PIXELS_PER_METRE,
    scaleY: 1 / RASTER_PIXELS_PER_METRE,
    opacity: HEATMAP_OPACITY,
    listening: false,
  });
  group.add(heatmapNode);
}

// What the heat map holds now, for tests and the benchmark.
export function heatmapState(): {
  enabled: boolean;
  node: Konva.Image | null;
  surfaces: HeatmapSurfaces | null;
  extent: FloorExtent | null;
} {
  return { enabled: heatmapEnabled, node: heatmapNode, surfaces, extent: heatmapExtent ? { ...heatmapExtent } : null };
}
