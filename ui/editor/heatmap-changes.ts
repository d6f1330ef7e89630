// What a heat-map render has to draw again. The surfaces keep the picture of
// the last render, and a pixel's value comes only from the footprints whose
// boxes hold it, in their order: where those are the same as last time, the
// pixel is too. Each footprint is known by a key made of everything it is
// drawn from, so two footprints with the same key (on the same raster) draw
// the same pixels.

import type { Locator } from "../project/document";
import { boxesOverlap, unionBoxes, type PixelBox, type SurfaceSize } from "./heatmap-plan";

// A footprint as drawn: its key and the raster pixels it changes.
export interface PaintedFootprint {
  key: string;
  box: PixelBox;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

// A value as the footprint reads it: numbers by their shortest exact text
// (NaN and the infinities by name), anything else with its type, since
// arithmetic reads text, null and lists otherwise than numbers.
function token(value: unknown): string {
  return typeof value === "number" ? String(value) : `${typeof value}:${String(value)}`;
}

// Everything of a locator that its footprint is drawn from (what
// `planFootprint` reads), as one text.
export function footprintKey(locator: Locator): string {
  const { position, angles, constraint } = locator as { [K in keyof Locator]: unknown };
  const at = isRecord(position) ? position : null;
  const turn = isRecord(angles) ? angles : null;
  const parts = [
    token(locator.model),
    at ? token(at["x"]) : "-",
    at ? token(at["y"]) : "-",
    at ? token(at["z"]) : "-",
    turn ? token(turn["yaw"]) : "-",
    turn ? token(turn["pitch"]) : "-",
    turn ? token(turn["roll"]) : "-",
  ];
  if (Array.isArray(constraint)) {
    parts.push("polygon");
    for (const vertex of constraint as unknown[]) {
      if (isRecord(vertex)) parts.push(token(vertex["x"]), token(vertex["y"]));
      else parts.push("-", "-");
    }
  }
  return JSON.stringify(parts);
}

// The boxes grown into disjoint regions that cover them all: boxes that
// overlap, directly or through others, become the box around them.
export function disjointRegions(boxes: readonly PixelBox[]): PixelBox[] {
  const regions: PixelBox[] = [];
  for (const box of boxes) {
    let grown: PixelBox = { ...box };
    for (let i = 0; i < regions.length;) {
      if (boxesOverlap(regions[i]!, grown)) {
        grown = unionBoxes(grown, regions[i]!);
        regions.splice(i, 1);
        i = 0;
      } else {
        i++;
      }
    }
    regions.push(grown);
  }
  return regions;
}

// The disjoint regions of the raster to draw again when the footprints drawn
// last time (`before`, in drawing order; null when the surfaces hold no
// picture of this raster) give way to `after`. A footprint of `after` keeps
// its pixels when one of the same key was drawn before and every footprint
// kept so far came earlier than it then; the boxes of all other footprints,
// before and after, are drawn again. Outside them each pixel receives the
// same footprints in the same order as before.
export function changedRegions(
  before: readonly PaintedFootprint[] | null,
  after: readonly PaintedFootprint[],
  size: SurfaceSize,
): PixelBox[] {
  if (before === null) return [{ x: 0, y: 0, width: size.width, height: size.height }];
  const earlier = new Map<string, number[]>();
  before.forEach((footprint, i) => {
    const places = earlier.get(footprint.key);
    if (places) places.push(i);
    else earlier.set(footprint.key, [i]);
  });
  const kept = new Set<number>();
  const changed: PixelBox[] = [];
  let lastKept = -1;
  for (const footprint of after) {
    const i = earlier.get(footprint.key)?.shift();
    if (i !== undefined && i > lastKept) {
      kept.add(i);
      lastKept = i;
    } else {
      changed.push(footprint.box);
    }
  }
  before.forEach((footprint, i) => {
    if (!kept.has(i)) changed.push(footprint.box);
  });
  return disjointRegions(changed);
}
