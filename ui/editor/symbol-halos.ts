// Each model's halo (the shadow its shapes cast, as the canvas blurs it), at
// a device scale, square to the pixels or at any other angle.
//
// Halos are kept with their template: a template that is dropped (symbols
// built anew with or without shadows) takes its halos along. A template has a
// halo for each device scale it is drawn at (one per screen density) and each
// of the two angles; at most HALOS_PER_TEMPLATE are kept, the one asked for
// longest ago making room. A halo holds no text, so a face loading changes
// none.

import type Konva from "konva";
import { type Halo, haloFromAlpha } from "./halo-field";
import { symbolSize } from "./locator-models";
import type { LocatorGroup } from "./locator-symbols";
import { alphaBounds, alphaOf, cropPixels, touchesEdge } from "./symbol-pixels";
import { templateDrawing } from "./template-drawing";

const HALOS_PER_TEMPLATE = 8;

const halos = new WeakMap<LocatorGroup, Map<string, Halo | null>>();

// Whether the halo is drawn already (drawing one may take a canvas a tenth
// of a second).
export function haloDrawn(template: LocatorGroup, scale: number, square: boolean): boolean {
  return halos.get(template)?.has(`${scale}|${square}`) ?? false;
}

// The halo of a symbol square to the pixels, or at any other angle (the
// canvas blurs a turned rectangle's shadow in a way of its own, the same at
// every angle but quarter turns); null when it darkens nothing.
export function haloOf(template: LocatorGroup, scale: number, square: boolean): Halo | null {
  let known = halos.get(template);
  if (!known) halos.set(template, (known = new Map<string, Halo | null>()));
  const key = `${scale}|${square}`;
  const found = known.get(key);
  if (found !== undefined) {
    // The one asked for last goes last.
    known.delete(key);
    known.set(key, found);
    return found;
  }
  const halo = drawHalo(template, scale, square);
  if (known.size >= HALOS_PER_TEMPLATE) known.delete(known.keys().next().value!);
  known.set(key, halo);
  return halo;
}

function drawHalo(template: LocatorGroup, scale: number, square: boolean): Halo | null {
  const body = template.findOne<Konva.Rect>(".rect");
  const blur = body?.shadowEnabled() ? body.shadowBlur() * scale : 0;
  if (!(blur > 0)) return null;
  // A canvas blur reaches three sigmas (half the blur each) past the shape;
  // most canvases cap the sigma and reach less far, which is tried first, on
  // a square of a fifth of the pixels to draw and read.
  for (const reach of [0.6, 1.5]) {
    const half = Math.min(2048, Math.ceil(symbolSize(template.symbolModel()) * scale * 0.75 + reach * blur + 8));
    const side = 2 * half;
    const { rgba } = templateDrawing.one("halo", { template, side, scale, rotation: square ? 0 : 45 });
    if (reach < 1.5 && touchesEdge(rgba, side, side)) continue;
    const bounds = alphaBounds(rgba, side, side);
    if (!bounds) return null;
    const alpha = alphaOf(cropPixels(rgba, side, bounds));
    return haloFromAlpha(alpha, bounds.width, bounds.height, bounds.left - half, bounds.top - half);
  }
  return null;
}
