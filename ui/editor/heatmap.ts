// The coverage heat map of the open floor: every locator's footprint filled
// with its radial gradient, added up channel by channel, cut to the constraint
// polygons, then turned into green-yellow-red by a "difference" pass with the
// union of what was drawn (`heatmap-paint.ts`). Drawn on raster surfaces at 3
// pixels per metre and shown as one translucent image above the pictures and
// the grid.
//
// The surfaces keep the last render's picture, and each render draws again
// only where a footprint changed (`heatmap-changes.ts`): after a history step
// that moved one locator, the boxes where it was and where it is; after a
// step that changed no locator (a picture, a dimension, a save), nothing.
// What is shown is always the picture a render over the whole surface draws.

import Konva from "konva";
import { getProject } from "./current-project";
import { editorHooks } from "./editor-hooks";
import { changedRegions, footprintKey, type PaintedFootprint } from "./heatmap-changes";
import { createHeatmapSurfaces, paintHeatmap, type HeatmapSurfaces } from "./heatmap-paint";
import {
  drawableSurface,
  floorExtent,
  HEATMAP_OPACITY,
  planFootprint,
  sameExtent,
  surfaceSize,
  type FloorExtent,
  type FootprintPlan,
  type PixelBox,
} from "./heatmap-plan";
import { RASTER_PIXELS_PER_METRE } from "./coverage";
import type { ProjectEditor } from "./project-editor";

let heatmapEnabled = true;
let heatmapNode: Konva.Image | null = null;
let surfaces: HeatmapSurfaces | null = null;
let heatmapExtent: FloorExtent | null = null;
// The footprints the surfaces show, in drawing order; null when they show
// nothing known (new surfaces, a render that failed half-way).
let painted: PaintedFootprint[] | null = null;
// Each footprint key's plan on the current raster (null: draws nothing),
// for the footprints of the last render.
let plans = new Map<string, FootprintPlan | null>();
// The regions the last render drew again.
let redrawn: PixelBox[] = [];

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
  redrawn = [];
  const floor = editor.floor;
  const group = editor.heatmapLayer;
  if (!heatmapEnabled || !floor || !group || floor.locators.length === 0) return;

  const extent = floorExtent(floor);
  const size = surfaceSize(floor);
  const drawable = drawableSurface(size);
  if (drawable && (!surfaces || !sameExtent(heatmapExtent, extent))) {
    surfaces = createHeatmapSurfaces(size);
    heatmapExtent = { ...extent };
    painted = null;
    plans = new Map();
  }
  const known = plans;
  const drawn: FootprintPlan[] = [];
  const footprints: PaintedFootprint[] = [];
  plans = new Map();
  for (const locator of floor.locators) {
    if (drawable) {
      const key = footprintKey(locator);
      const plan = known.has(key) ? known.get(key)! : planFootprint(locator, extent, size);
      plans.set(key, plan);
      if (plan) {
        drawn.push(plan);
        footprints.push({ key, box: plan.box });
      }
    }
    if (locator.constraint) editorHooks.showConstraintEditor(editor, floor, locator);
  }
  // A floor without area (or too large for a canvas) shows no heat map.
  if (!drawable || !surfaces) return;

  const regions = changedRegions(painted, footprints, size);
  painted = null;
  paintHeatmap(surfaces, drawn, regions);
  painted = footprints;
  redrawn = regions;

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

// The next render draws the whole surface again, as the first render on
// new surfaces does (for the benchmark).
export function forgetHeatmapPicture(): void {
  painted = null;
  plans = new Map();
}

// What the heat map holds now, for tests and the benchmark.
export function heatmapState(): {
  enabled: boolean;
  node: Konva.Image | null;
  surfaces: HeatmapSurfaces | null;
  extent: FloorExtent | null;
  redrawn: PixelBox[];
} {
  return {
    enabled: heatmapEnabled,
    node: heatmapNode,
    surfaces,
    extent: heatmapExtent ? { ...heatmapExtent } : null,
    redrawn: redrawn.map((r) => ({ ...r })),
  };
}
