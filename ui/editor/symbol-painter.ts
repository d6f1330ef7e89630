// The floor's locator symbols, drawn as copies of bitmaps.
//
// A symbol keeps its size on screen at every zoom, so what it looks like
// depends only on its model, its turn and the screen's pixel density. Each
// such look is drawn once, by a copy of the model's template (symbol-looks.ts),
// and every frame copies it whole pixel for whole pixel to the symbol's place,
// rounded to the nearest pixel. A zoom step or a pan only moves the copies.
//
// The halos (each symbol's faint, wide shadow: a level or a few of black over
// hundreds of pixels) are what made a zoomed-out floor slow, as two hundred of
// them cover the drawing many times over. Their alphas are added up over
// squares of HALO_STEP pixels into one picture, drawn under the symbols as
// black of that alpha. A halo also darkens the symbols drawn before it: each
// symbol is darkened as the halos of the symbols after it darken white at its
// middle, one halo after the other with the canvas's own rounding; it is then
// drawn from a darker copy of its look.
//
// What the halos add up to, and how much each symbol is darkened, depends only
// on where the symbols are from each other: a pan keeps both, and draws the
// halos' picture again, moved.
//
// A symbol drawn at less than full opacity (the selection's), mirrored or
// cached, one whose look is not drawn yet, and every symbol drawn anywhere but
// on its layer's own canvas is drawn by its shapes, halo included, in its
// place in the order. The halos of the symbols copied after it are drawn over
// it: the symbols between two drawn by their shapes make a segment, and each
// segment's halos are drawn before its first symbol.
//
// The look is the template's, not the node's: a node's parts are never
// changed but as a whole, by `changeLocatorSymbol`, which sets its model.

import Konva from "konva";
import type { SceneCanvas } from "konva/lib/Canvas";
import { LocatorGroup, symbolTemplate } from "./locator-symbols";
import {
  blended,
  DARKER_STEP,
  darkerLookOf,
  type Halo,
  HALO_STEP,
  haloOf,
  type Look,
  lookOf,
  lookReady,
} from "./symbol-looks";

let bitmapSymbols = true;

// Whether symbols are drawn from bitmaps (the default) or by their shapes,
// one by one: the reference drawing of the tests and the benchmark.
export function setBitmapSymbols(on: boolean): void {
  bitmapSymbols = on;
}

interface Placed {
  look: Look;
  halo: Halo | null;
  // How many children drawn by their shapes come before it.
  segment: number;
  // The symbol's middle from the group's origin on the canvas, whole device
  // pixels.
  x: number;
  y: number;
}

// ---- placing ----------------------------------------------------------------------

// What a symbol was last drawn from, so that a frame looks nothing up for a
// symbol drawn at the same scale and angle as in the frame before.
interface Drawn {
  template: LocatorGroup;
  scale: number;
  rotation: number;
  look: Look;
  halo: Halo | null;
}

const lastDrawn = new WeakMap<LocatorGroup, Drawn>();

// Where a symbol is drawn from bitmaps; null when it is drawn by its shapes.
// `scale` is the group's scale to device pixels, (`dx`, `dy`) the part of its
// origin's place that is not a whole pixel.
function placeOf(node: LocatorGroup, scale: number, dx: number, dy: number, layer: Konva.Layer): Placed | null {
  if (node.opacity() !== 1 || node.isCached() || node.offsetX() !== 0 || node.offsetY() !== 0) return null;
  if (node.skewX() !== 0 || node.skewY() !== 0 || node.scaleX() !== node.scaleY()) return null;
  const lookScale = Math.round(node.scaleX() * scale * 64) / 64;
  if (!(lookScale > 0)) return null;
  const rotation = node.rotation();
  const template = symbolTemplate(node.symbolModel());
  let drawn = lastDrawn.get(node);
  if (
    drawn?.template !== template ||
    drawn.scale !== lookScale ||
    drawn.rotation !== rotation ||
    !lookReady(drawn.look)
  ) {
    const look = lookOf(template, lookScale, rotation, layer);
    if (!look) return null;
    drawn = { template, scale: lookScale, rotation, look, halo: haloOf(template, lookScale, rotation % 90 === 0) };
    lastDrawn.set(node, drawn);
  }
  return {
    look: drawn.look,
    halo: drawn.halo,
    segment: 0,
    x: Math.round(scale * node.x() + dx),
    y: Math.round(scale * node.y() + dy),
  };
}

// ---- what a pan keeps --------------------------------------------------------------

// The halos' alphas added up over a region of HALO_STEP x HALO_STEP squares
// of device pixels, its top-left corner at (left, top) from the group's
// origin.
interface HaloField {
  // In blocks of BLOCK x BLOCK device pixels; null when no halo reaches the
  // region.
  picture: ImageBitmap | null;
  left: number;
  top: number;
  columns: number;
  rows: number;
}

interface Layout {
  placed: Placed[];
  // How white stays in each placed symbol's middle under the later halos of
  // its segment.
  whites: Uint8Array;
  // Each segment's halos, as far as laid yet.
  fields: (HaloField | undefined)[];
}

function samePlaces(a: Placed[], b: Placed[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    const p = a[i]!;
    const q = b[i]!;
    if (p.look !== q.look || p.halo !== q.halo || p.segment !== q.segment || p.x !== q.x || p.y !== q.y) {
      return false;
    }
  }
  return true;
}

function whiteUnderLaterHalos(placed: Placed[]): Uint8Array {
  const count = placed.length;
  const whites = new Uint8Array(count).fill(255);
  const xs = new Int32Array(count);
  const ys = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    xs[i] = placed[i]!.x;
    ys[i] = placed[i]!.y;
  }
  let first = 0;
  for (let j = 1; j < count; j++) {
    const { halo, segment } = placed[j]!;
    if (segment !== placed[j - 1]!.segment) first = j;
    if (!halo) continue;
    const { alpha, width, height } = halo;
    const left = xs[j]! + halo.dx;
    const top = ys[j]! + halo.dy;
    for (let i = first; i < j; i++) {
      const u = xs[i]! - left;
      const v = ys[i]! - top;
      if (u < 0 || v < 0 || u >= width || v >= height) continue;
      const a = alpha[v * width + u]!;
      if (a > 0) whites[i] = blended(whites[i]!, a);
    }
  }
  return whites;
}

// A field laid for a pan reaches this far past the canvas on each side, in
// device pixels, so that the pan draws it moved for a while before it is
// laid anew; one laid after the symbols moved apart (a zoom step) covers the
// canvas alone, as the next frame is likely to lay it anew.
const FIELD_MARGIN = 256;

// The field is drawn in blocks of BLOCK x BLOCK device pixels: smoothed from
// its HALO_STEP squares onto blocks once when laid, then copied block for
// block, which a canvas does several times faster than smoothing it over the
// whole drawing. From one block to the next the halos change by a level at
// the most, as the canvas's own 8 bits step anyway.
const BLOCK = 8;

let sums = new Float32Array(0);
let surface: OffscreenCanvas | undefined;

// The halos of a segment's symbols over the canvas and `margin` pixels
// around it. (`ox`, `oy`) is the group's origin on the canvas.
function layHalos(
  placed: Placed[],
  segment: number,
  ox: number,
  oy: number,
  width: number,
  height: number,
  margin: number,
): HaloField {
  const left = Math.floor((-ox - margin) / HALO_STEP) * HALO_STEP;
  const top = Math.floor((-oy - margin) / HALO_STEP) * HALO_STEP;
  const columns = Math.ceil((width + 2 * margin) / HALO_STEP) + 2;
  const rows = Math.ceil((height + 2 * margin) / HALO_STEP) + 2;
  if (sums.length < columns * rows) sums = new Float32Array(columns * rows);
  sums.fill(0, 0, columns * rows);
  let any = false;
  for (const { halo, x, y, segment: of } of placed) {
    if (!halo || of !== segment) continue;
    const u = Math.round((x + halo.dx - left) / HALO_STEP);
    const v = Math.round((y + halo.dy - top) / HALO_STEP);
    const u0 = Math.max(0, -u);
    const u1 = Math.min(halo.coarseWidth, columns - u);
    const v0 = Math.max(0, -v);
    const v1 = Math.min(halo.coarseHeight, rows - v);
    if (u0 >= u1 || v0 >= v1) continue;
    any = true;
    const coarse = halo.coarse;
    for (let row = v0; row < v1; row++) {
      const from = row * halo.coarseWidth;
      const to = (v + row) * columns + u;
      for (let column = u0; column < u1; column++) sums[to + column]! += coarse[from + column]!;
    }
  }
  if (!any) return { picture: null, left, top, columns, rows };
  // Smoothed onto blocks as a canvas smooths a picture it enlarges: each
  // block takes the sums at its middle, weighed between the four nearest.
  const perBlock = HALO_STEP / BLOCK;
  const across = columns * perBlock;
  const down = rows * perBlock;
  const pixels = new ImageData(across, down);
  // Black: only the alpha is set; the clamped array rounds what it is given.
  const data = pixels.data;
  const from = new Int32Array(across);
  const weight = new Float32Array(across);
  for (let m = 0; m < across; m++) {
    const at = Math.min(columns - 1, Math.max(0, (m + 0.5) / perBlock - 0.5));
    from[m] = Math.min(columns - 2, Math.floor(at));
    weight[m] = at - from[m]!;
  }
  const line = new Float32Array(columns);
  for (let n = 0; n < down; n++) {
    const at = Math.min(rows - 1, Math.max(0, (n + 0.5) / perBlock - 0.5));
    const row = Math.min(rows - 2, Math.floor(at));
    const wy = at - row;
    const upper = row * columns;
    const lower = upper + columns;
    for (let i = 0; i < columns; i++) {
      const value = sums[upper + i]! + (sums[lower + i]! - sums[upper + i]!) * wy;
      line[i] = 255 * Math.min(1, value);
    }
    let at4 = n * across * 4 + 3;
    for (let m = 0; m < across; m++, at4 += 4) {
      const i = from[m]!;
      const left = line[i]!;
      data[at4] = left + (line[i + 1]! - left) * weight[m]!;
    }
  }
  if (surface?.width !== across || surface.height !== down) surface = new OffscreenCanvas(across, down);
  surface.getContext("2d", { willReadFrequently: true })!.putImageData(pixels, 0, 0);
  return { picture: surface.transferToImageBitmap(), left, top, columns, rows };
}

// Whether the field covers the canvas with the group's origin at (ox, oy).
function fieldCovers(field: HaloField, ox: number, oy: number, width: number, height: number): boolean {
  return (
    ox + field.left <= 0 &&
    oy + field.top <= 0 &&
    ox + field.left + field.columns * HALO_STEP >= width &&
    oy + field.top + field.rows * HALO_STEP >= height
  );
}

// ---- drawing ------------------------------------------------------------------------

function drawLook(
  ctx: CanvasRenderingContext2D,
  { look, x, y }: Placed,
  white: number,
  ox: number,
  oy: number,
  width: number,
  height: number,
  layer: Konva.Layer,
  now: number,
): void {
  const left = ox + x + look.dx;
  const top = oy + y + look.dy;
  const { width: across, height: down } = look;
  if (left >= width || top >= height || left + across <= 0 || top + down <= 0) return;
  const steps = Math.round((255 - white) / DARKER_STEP);
  const darker = steps > 0 ? darkerLookOf(look, steps, layer) : look;
  look.page.usedAt = now;
  if (darker) {
    darker.page.usedAt = now;
    ctx.drawImage(darker.page.bitmap!, darker.x, darker.y, across, down, left, top, across, down);
    return;
  }
  // Until its darker copy is drawn, the look is darkened by its silhouette.
  const bitmap = look.page.bitmap!;
  ctx.drawImage(bitmap, look.x, look.y, across, down, left, top, across, down);
  ctx.globalAlpha = (255 - white) / 255;
  ctx.drawImage(bitmap, look.x + across, look.y, across, down, left, top, across, down);
  ctx.globalAlpha = 1;
}

function drawField(ctx: CanvasRenderingContext2D, field: HaloField, ox: number, oy: number): void {
  if (!field.picture) return;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(field.picture, ox + field.left, oy + field.top, field.columns * HALO_STEP, field.rows * HALO_STEP);
}

// A floor's locator group: its symbols are drawn by the painter above.
export class LocatorSymbolGroup extends Konva.Group {
  private layout: Layout | undefined;

  override _drawChildNodes(drawMethod: "drawScene" | "drawHit", canvas: SceneCanvas, top?: Konva.Node): void {
    const layer = this.getLayer();
    if (drawMethod !== "drawScene" || top || !bitmapSymbols || !layer || canvas !== layer.getCanvas()) {
      super._drawChildNodes(drawMethod, canvas, top);
      return;
    }
    this.paint(canvas, layer);
  }

  // Draws the symbols onto the layer's canvas: those it can from bitmaps,
  // the others by their own drawing, all in the children's order.
  private paint(canvas: SceneCanvas, layer: Konva.Layer): void {
    const pixelRatio = canvas.pixelRatio;
    const [a, b, c, d, e, f] = this.getAbsoluteTransform().getMatrix();
    // A group that is turned, slanted or mirrored, or drawn at less than
    // full opacity, has its symbols drawn by their shapes.
    const even = b === 0 && c === 0 && a === d && a > 0 && this.getAbsoluteOpacity() === 1;
    const scale = a * pixelRatio;
    const ox = Math.round(e * pixelRatio);
    const oy = Math.round(f * pixelRatio);
    const drawn: (Placed | Konva.Node)[] = [];
    const placed: Placed[] = [];
    let segment = 0;
    for (const child of this.getChildren() as Konva.Node[]) {
      if (!child.isVisible()) continue;
      const at =
        even && child instanceof LocatorGroup
          ? placeOf(child, scale, e * pixelRatio - ox, f * pixelRatio - oy, layer)
          : null;
      if (at) {
        at.segment = segment;
        placed.push(at);
        drawn.push(at);
      } else {
        if (placed.length > 0 && placed[placed.length - 1]!.segment === segment) segment++;
        drawn.push(child);
      }
    }
    const width = canvas._canvas.width;
    const height = canvas._canvas.height;
    let layout = this.layout;
    let moved = false;
    if (!layout || !samePlaces(layout.placed, placed)) {
      moved = true;
      for (const field of layout?.fields ?? []) field?.picture?.close();
      layout = { placed, whites: whiteUnderLaterHalos(placed), fields: [] };
    }
    this.layout = layout;
    const fields = layout.fields;
    const fieldOf = (of: number): HaloField => {
      let field = fields[of];
      if (!field || !fieldCovers(field, ox, oy, width, height)) {
        field?.picture?.close();
        field = fields[of] = layHalos(placed, of, ox, oy, width, height, moved ? 0 : FIELD_MARGIN);
      }
      return field;
    };

    const ctx = canvas.getContext()._context;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const whites = layout.whites;
    const now = performance.now();
    let index = 0;
    let plain = true;
    let segmentDrawn = -1;
    for (const item of drawn) {
      if (item instanceof Konva.Node) {
        if (plain) ctx.restore();
        plain = false;
        item.drawScene(canvas);
        continue;
      }
      if (!plain) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        plain = true;
      }
      // A segment's halos darken all that was drawn before them, as each
      // halo darkens all that was drawn before its symbol.
      if (item.segment !== segmentDrawn) {
        segmentDrawn = item.segment;
        drawField(ctx, fieldOf(segmentDrawn), ox, oy);
      }
      drawLook(ctx, item, whites[index++]!, ox, oy, width, height, layer, now);
    }
    if (plain) ctx.restore();
  }
}
