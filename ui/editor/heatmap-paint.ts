// The heat map's passes on its raster surfaces: every locator's footprint
// filled with its radial gradient (and, for the union mask, with the mask
// colour), cut to its polygon, added to the heat surface channel by channel
// ("lighter") and laid over the union mask ("source-over"); last, the union
// mask taken off the heat ("difference"), which turns the gradient's white,
// cyan and blue into green, yellow and red.
//
// The passes run only where they change something, and give the same pixels
// as passes over the whole surface, one locator at a time:
// - Only the given regions are drawn again; outside them the surfaces keep
//   the last render's picture, and a locator is drawn only when its box
//   (the pixels it can change: its footprint's bounds, cut to its
//   polygon's) meets a region.
// - Each copy covers the locator's box within a region, whole pixels one to
//   one. (A clip instead gives the same pixels but costs three times as much.)
// - Locators go by levels (`footprintLevels`): those of a level are drawn
//   side by side on the footprint and mask surfaces and copied together.
// - A locator of level 0 whose passes stay within one region finds only
//   cleared pixels there, where a copy of its footprint would put exactly
//   what the footprint surface holds: it is drawn straight onto the heat
//   surface and the union mask.

import {
  boxContains,
  boxesOverlap,
  footprintLevels,
  intersectBoxes,
  MASK_COLOR,
  STOP_COLORS,
  unionBoxes,
  type FootprintPlan,
  type PixelBox,
  type SurfaceSize,
} from "./heatmap-plan";

export interface HeatmapSurfaces {
  size: SurfaceSize;
  heatCanvas: HTMLCanvasElement;
  footprintCanvas: HTMLCanvasElement;
  maskCanvas: HTMLCanvasElement;
  unionMaskCanvas: HTMLCanvasElement;
}

// Chromium records a canvas's drawing and plays it back when the canvas is
// read or shown: a copy keeps its source's picture until the target plays
// back, and the next level's drawing on the source first copies the whole
// source surface. There the heat surface and the union mask are made to
// finish their drawing (by reading one pixel back) after each level's copies
// from 128 x 128 px on, where that copy costs more than reading back; on
// smaller surfaces after every eighth level, so that the recording stays
// short. WebKitGTK, the app's engine, draws at once; reading back would only
// cost there.
const RECORDING_CANVAS = /Chrome\//.test(globalThis.navigator?.userAgent ?? "");
const FINISH_EVERY_LEVEL_PIXELS = 128 * 128;
const SMALL_SURFACE_FINISH_LEVELS = 8;

function finishEvery(size: SurfaceSize): number {
  if (!RECORDING_CANVAS) return 0;
  return size.width * size.height >= FINISH_EVERY_LEVEL_PIXELS ? 1 : SMALL_SURFACE_FINISH_LEVELS;
}

function finish(ctx: CanvasRenderingContext2D): void {
  ctx.getImageData(0, 0, 1, 1);
}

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

// A plan's shapes for the canvas, made once and kept with the plan (plans
// are kept from render to render while their locators stay as they are).
interface FootprintShapes {
  path: Path2D;
  clip: Path2D | null;
  gradient: CanvasGradient;
}

const shapesOfPlans = new WeakMap<FootprintPlan, FootprintShapes>();

function polygonPath(points: readonly { x: number; y: number }[]): Path2D {
  const path = new Path2D();
  const [first] = points;
  if (first) {
    path.moveTo(first.x, first.y);
    for (const p of points) path.lineTo(p.x, p.y);
  }
  path.closePath();
  return path;
}

function shapesOf(plan: FootprintPlan, ctx: CanvasRenderingContext2D): FootprintShapes {
  let shapes = shapesOfPlans.get(plan);
  if (!shapes) {
    const { centre, radius } = plan;
    const gradient = ctx.createRadialGradient(centre.x, centre.y, 0, centre.x, centre.y, radius);
    plan.stops.forEach((offset, i) => gradient.addColorStop(offset, STOP_COLORS[i]!));
    shapes = { path: polygonPath(plan.path), clip: plan.clip ? polygonPath(plan.clip) : null, gradient };
    shapesOfPlans.set(plan, shapes);
  }
  return shapes;
}

// Draws `source` over `target` at the same place, within `box` only.
function copyBox(target: CanvasRenderingContext2D, source: HTMLCanvasElement, box: PixelBox): void {
  target.drawImage(source, box.x, box.y, box.width, box.height, box.x, box.y, box.width, box.height);
}

// One locator's passes: its gradient on `colour` and the mask colour (the
// fill style `mask` has) on `mask`, over its footprint, then both cut to its
// polygon within `cutBox`. The cut's box must hold the polygon's box: the
// canvas then rasterises the polygon as it would unclipped. (A path object
// fills the same pixels as the same path traced on the context.)
function paintFootprint(
  colour: CanvasRenderingContext2D,
  mask: CanvasRenderingContext2D,
  plan: FootprintPlan,
  cutBox: PixelBox | null,
): void {
  const shapes = shapesOf(plan, colour);
  colour.fillStyle = shapes.gradient;
  colour.fill(shapes.path, "nonzero");
  mask.fill(shapes.path, "nonzero");
  if (!shapes.clip || !cutBox) return;
  for (const ctx of [colour, mask]) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(cutBox.x, cutBox.y, cutBox.width, cutBox.height);
    ctx.clip();
    ctx.globalCompositeOperation = "destination-in";
    ctx.fill(shapes.clip);
    ctx.restore();
  }
}

// Draws the heat map of `plans` (in the floor's order) again within
// `regions`, which must not overlap; elsewhere the surfaces keep what they
// show.
export function paintHeatmap(
  target: HeatmapSurfaces,
  plans: readonly FootprintPlan[],
  regions: readonly PixelBox[],
): void {
  if (regions.length === 0) return;
  const heat = context(target.heatCanvas);
  const footprint = context(target.footprintCanvas);
  const mask = context(target.maskCanvas);
  const unionMask = context(target.unionMaskCanvas);
  const every = finishEvery(target.size);

  heat.globalCompositeOperation = "source-over";
  unionMask.globalCompositeOperation = "source-over";
  for (const r of regions) {
    heat.clearRect(r.x, r.y, r.width, r.height);
    unionMask.clearRect(r.x, r.y, r.width, r.height);
  }
  footprint.globalCompositeOperation = "source-over";
  mask.globalCompositeOperation = "source-over";
  mask.fillStyle = MASK_COLOR;
  unionMask.fillStyle = MASK_COLOR;
  heat.imageSmoothingEnabled = false;
  unionMask.imageSmoothingEnabled = false;

  const drawn = plans.filter((plan) => regions.some((r) => boxesOverlap(plan.box, r)));
  let touched: PixelBox | null = null;
  footprintLevels(drawn).forEach((level, index) => {
    const copied: FootprintPlan[] = [];
    heat.globalCompositeOperation = "source-over";
    for (const plan of level) {
      touched = unionBoxes(touched, plan.box);
      if (index === 0 && regions.some((r) => boxContains(r, plan.reach))) {
        paintFootprint(heat, unionMask, plan, plan.reach);
      } else {
        const { box } = plan;
        footprint.clearRect(box.x, box.y, box.width, box.height);
        mask.clearRect(box.x, box.y, box.width, box.height);
        paintFootprint(footprint, mask, plan, plan.clipBox);
        copied.push(plan);
      }
    }
    if (copied.length === 0) return;
    heat.globalCompositeOperation = "lighter";
    for (const plan of copied) {
      for (const r of regions) {
        const part = intersectBoxes(plan.box, r);
        if (!part) continue;
        copyBox(heat, target.footprintCanvas, part);
        copyBox(unionMask, target.maskCanvas, part);
      }
    }
    if (every > 0 && (index + 1) % every === 0) {
      finish(heat);
      finish(unionMask);
    }
  });

  heat.globalCompositeOperation = "difference";
  const covered: PixelBox | null = touched;
  if (covered) {
    for (const r of regions) {
      const part = intersectBoxes(covered, r);
      if (part) copyBox(heat, target.unionMaskCanvas, part);
    }
  }
  heat.globalCompositeOperation = "source-over";
  if (every > 0) finish(heat);
}
