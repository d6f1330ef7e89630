// The floor's locator symbols, drawn as copies of bitmaps.
//
// A symbol keeps its size on screen at every zoom, so what it looks like
// depends only on its model, its turn and the screen's pixel density. Each
// such look is drawn once, by a copy of the model's template (symbol-looks.ts),
// and every frame copies it whole pixel for whole pixel to the symbol's place,
// rounded to the nearest pixel. A zoom step or a pan only moves the copies.
//
// The halos (each symbol's faint, wide shadow) are added up into one picture
// (halo-field.ts), drawn under the symbols as black of that alpha. A halo also
// darkens the symbols drawn before it: each symbol is darkened as the halos of
// the symbols after it darken white at its middle; it is then drawn from a
// darker copy of its look, or from its look darkened by its silhouette while
// that copy is not drawn yet (or composed darkened, below).
//
// What the halos add up to, and how much each symbol is darkened, depends only
// on where the symbols are from each other (the layout): a pan keeps both. A
// run of many symbols on screen is drawn once per layout into a picture of its
// own, halos and copies together, which every frame of a pan draws again,
// moved: a canvas copies one large picture far faster than a thousand small
// ones; it is composed on plain arrays (symbol-compose.ts) and put on its
// canvas at once, as a canvas also takes a thousand copies far longer than
// one picture. The layout before the last one is kept too, for a zoom step
// back.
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
import { blended } from "./canvas-blending";
import {
  BLOCK,
  blocksOfSums,
  type Halo,
  type HaloAt,
  type HaloRegion,
  haloRegion,
  HALO_STEP,
  regionCovers,
  sumHalos,
  whiteUnderLaterHalos,
} from "./halo-field";
import { LocatorGroup, symbolTemplate } from "./locator-symbols";
import { CompositeBudget } from "./composite-budget";
import { clearPart, composeSprite } from "./symbol-compose";
import { haloOf } from "./symbol-halos";
import { type Look, lookAtlas, lookReady } from "./symbol-looks";
import { darkerSteps } from "./symbol-pixels";

let bitmapSymbols = true;

// Whether symbols are drawn from bitmaps (the default) or by their shapes,
// one by one: the reference drawing of the tests and the benchmark.
export function setBitmapSymbols(on: boolean): void {
  bitmapSymbols = on;
}

// A symbol drawn from bitmaps: its look and halo, and its middle from the
// group's origin on the canvas, whole device pixels.
interface Placed extends HaloAt {
  look: Look;
  halo: Halo | null;
}

// What a symbol was last drawn from, so that a frame looks nothing up for a
// symbol drawn at the same scale and angle as in the frame before.
// The attributes of a symbol's node that its place on the canvas depends on;
// those never set take Konva's defaults.
interface SymbolAttrs {
  x?: number;
  y?: number;
  rotation?: number;
  scaleX?: number;
  scaleY?: number;
  skewX?: number;
  skewY?: number;
  offsetX?: number;
  offsetY?: number;
  opacity?: number;
}

interface Drawn {
  template: LocatorGroup;
  scale: number;
  rotation: number;
  look: Look;
  halo: Halo | null;
}

// A segment's halos and, for a segment with many symbols on screen, its
// symbols too, over a region around the canvas.
interface SegmentPicture {
  region: HaloRegion;
  // The halos in blocks of BLOCK x BLOCK device pixels; null when no halo
  // reaches the region.
  field: ImageBitmap | null;
  // Whether the segment's copies are composed into a picture as large as
  // the region (else they are copied one by one), and that picture; given
  // back to the budget, it is composed anew when next needed.
  drawnWhole: boolean;
  whole: HTMLCanvasElement | null;
  // The part of it that holds copies, from the region's top-left corner.
  held: { left: number; top: number; width: number; height: number };
  // The looks and copies drawn into it: a frame drawing the picture uses
  // them too, so that they stay for the next layout.
  copied: Set<Look>;
}

interface Layout {
  placed: Placed[];
  // How white stays in each placed symbol's middle under the later halos of
  // its segment.
  whites: Uint8Array;
  // Each segment's picture, as far as laid yet.
  pictures: (SegmentPicture | undefined)[];
}

// A picture laid for a pan reaches this far past the canvas on each side, in
// device pixels, so that the pan draws it moved for a while before it is
// laid anew; one laid after the symbols moved apart (a zoom step) covers the
// canvas alone, as the next frame is likely to lay it anew.
const FIELD_MARGIN = 256;

// A segment with at least this many copies within its picture's region is
// drawn into a picture of its own; fewer are copied one by one.
const WHOLE_FROM = 48;

// The segments of a layout whose pictures are kept from frame to frame: a
// frame draws a segment after each symbol drawn by its shapes (the
// selection's), and each picture of halos holds a sixty-fourth of its
// region's pixels, a whole picture all of them (held to the budget below).
const KEPT_SEGMENTS = 64;

// 16 million pixels (64 MiB) of such pictures for the whole page: eight
// for a drawing of 1,128 x 640 pixels, one on a 4K screen.
const compositeBudget = new CompositeBudget<HTMLCanvasElement>(16_000_000, (width, height) => {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
});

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

function closePicture(picture: SegmentPicture | undefined): void {
  if (!picture) return;
  picture.field?.close();
  picture.field = null;
  if (picture.whole) compositeBudget.giveBack(picture);
  picture.whole = null;
}

// What every floor's painter works in, one frame at a time: the sums of the
// halos, the canvas their blocks are put on for a bitmap, and the pixels
// composed for the last two sizes of region (one with its margin for pans,
// one without for zoom steps), each kept for the next of its size: fresh
// memory costs more to touch than pixels to overwrite.
class PaintScratch {
  private sums = new Float32Array(0);
  private blockSurface: OffscreenCanvas | undefined;
  private readonly composed: ImageData[] = [];

  // The segment's halos added up over the region, in blocks.
  haloBlocks(placed: Placed[], segment: number, region: HaloRegion): Uint8ClampedArray<ArrayBuffer> | null {
    const added = sumHalos(placed, segment, region, this.sums);
    if (!added) return null;
    this.sums = added;
    return blocksOfSums(added, region.columns, region.rows);
  }

  fieldBitmap(blocks: Uint8ClampedArray<ArrayBuffer>, region: HaloRegion): ImageBitmap {
    const across = (region.columns * HALO_STEP) / BLOCK;
    const down = blocks.length / 4 / across;
    let surface = this.blockSurface;
    if (surface?.width !== across || surface.height !== down)
      surface = this.blockSurface = new OffscreenCanvas(across, down);
    surface.getContext("2d", { willReadFrequently: true })!.putImageData(new ImageData(blocks, across, down), 0, 0);
    return surface.transferToImageBitmap();
  }

  composedPicture(width: number, height: number): ImageData {
    const at = this.composed.findIndex((picture) => picture.width === width && picture.height === height);
    const picture = at >= 0 ? this.composed.splice(at, 1)[0]! : new ImageData(width, height);
    this.composed.unshift(picture);
    this.composed.length = Math.min(this.composed.length, 2);
    return picture;
  }
}

const scratch = new PaintScratch();

function drawField(ctx: CanvasRenderingContext2D, picture: SegmentPicture, x: number, y: number): void {
  if (!picture.field) return;
  const { columns, rows } = picture.region;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(picture.field, x, y, columns * HALO_STEP, rows * HALO_STEP);
  ctx.imageSmoothingEnabled = true;
}

// Where copies go: a canvas `width` x `height`, the group's origin at
// (ox, oy) on it.
interface Target {
  ctx: CanvasRenderingContext2D;
  ox: number;
  oy: number;
  width: number;
  height: number;
}

// Copies a placed symbol's look, darkened by the halos after it; with
// `askDarker`, its darker copy is drawn for frames to come when it is not
// there yet. What it copied from, or null for a symbol off the target.
function copyLook(
  { ctx, ox, oy, width, height }: Target,
  { look, x, y }: Placed,
  white: number,
  layer: Konva.Layer,
  askDarker: boolean,
): Look | null {
  const left = ox + x + look.dx;
  const top = oy + y + look.dy;
  const { width: across, height: down } = look;
  if (left >= width || top >= height || left + across <= 0 || top + down <= 0) return null;
  const steps = darkerSteps(white);
  const copy = steps > 0 ? lookAtlas.darkerLookOf(look, steps, askDarker ? layer : null) : look;
  lookAtlas.use(look);
  if (copy) {
    lookAtlas.use(copy);
    ctx.drawImage(copy.page.bitmap!, copy.x, copy.y, across, down, left, top, across, down);
    return copy;
  }
  // Until its darker copy is drawn, the look is darkened by its silhouette.
  const bitmap = look.page.bitmap!;
  ctx.drawImage(bitmap, look.x, look.y, across, down, left, top, across, down);
  ctx.globalAlpha = (255 - white) / 255;
  ctx.drawImage(bitmap, look.x + across, look.y, across, down, left, top, across, down);
  ctx.globalAlpha = 1;
  return look;
}

// The drawing of one floor's symbols: its layouts and their pictures, and
// what each symbol was last drawn from.
class SymbolPainter {
  // The current layout first, then the one before.
  private layouts: Layout[] = [];
  private readonly lastDrawn = new WeakMap<LocatorGroup, Drawn>();

  // Where a symbol is drawn from bitmaps; null when it is drawn by its
  // shapes. `scale` is the group's scale to device pixels, (`dx`, `dy`) the
  // part of its origin's place that is not a whole pixel.
  private placeOf(
    node: LocatorGroup,
    scale: number,
    dx: number,
    dy: number,
    layer: Konva.Layer,
    templates: Map<string, LocatorGroup>,
  ): Placed | null {
    // The attributes are read as Konva's getters read them, without a call
    // each: a thousand symbols are placed in every frame.
    const attrs = node.attrs as SymbolAttrs;
    const across = attrs.scaleX ?? 1;
    if (
      (attrs.opacity ?? 1) !== 1 ||
      (attrs.offsetX ?? 0) !== 0 ||
      (attrs.offsetY ?? 0) !== 0 ||
      (attrs.skewX ?? 0) !== 0 ||
      (attrs.skewY ?? 0) !== 0 ||
      (attrs.scaleY ?? 1) !== across ||
      node.isCached()
    ) {
      return null;
    }
    const lookScale = Math.round(across * scale * 64) / 64;
    if (!(lookScale > 0)) return null;
    const rotation = attrs.rotation ?? 0;
    const model = node.symbolModel();
    let template = templates.get(model);
    if (!template) {
      template = symbolTemplate(model);
      templates.set(model, template);
    }
    let drawn = this.lastDrawn.get(node);
    if (
      drawn?.template !== template ||
      drawn.scale !== lookScale ||
      drawn.rotation !== rotation ||
      !lookReady(drawn.look)
    ) {
      const look = lookAtlas.lookOf(template, lookScale, rotation, layer);
      if (!look) return null;
      drawn = { template, scale: lookScale, rotation, look, halo: haloOf(template, lookScale, rotation % 90 === 0) };
      this.lastDrawn.set(node, drawn);
    }
    return {
      look: drawn.look,
      halo: drawn.halo,
      segment: 0,
      x: Math.round(scale * (attrs.x ?? 0) + dx),
      y: Math.round(scale * (attrs.y ?? 0) + dy),
    };
  }

  // The layout of `placed`: the current one, the one before, or a new one
  // (which then becomes current, and the current one the one before).
  private layoutOf(placed: Placed[]): { layout: Layout; moved: boolean } {
    const [current, before] = this.layouts;
    if (current && samePlaces(current.placed, placed)) return { layout: current, moved: false };
    if (before && samePlaces(before.placed, placed)) {
      this.layouts = [before, current!];
      return { layout: before, moved: false };
    }
    for (const picture of before?.pictures ?? []) closePicture(picture);
    const layout = { placed, whites: whiteUnderLaterHalos(placed, blended), pictures: [] };
    this.layouts = current ? [layout, current] : [layout];
    return { layout, moved: true };
  }

  // Draws the symbols onto the layer's canvas: those it can from bitmaps,
  // the others by their own drawing, all in the children's order.
  paint(group: Konva.Group, canvas: SceneCanvas, layer: Konva.Layer): void {
    lookAtlas.beginFrame();
    compositeBudget.beginFrame();
    const pixelRatio = canvas.pixelRatio;
    const [a, b, c, d, e, f] = group.getAbsoluteTransform().getMatrix();
    // A group that is turned, slanted or mirrored, or drawn at less than
    // full opacity, has its symbols drawn by their shapes.
    const even = b === 0 && c === 0 && a === d && a > 0 && group.getAbsoluteOpacity() === 1;
    const scale = a * pixelRatio;
    const ox = Math.round(e * pixelRatio);
    const oy = Math.round(f * pixelRatio);
    const drawn: (Placed | Konva.Node)[] = [];
    const placed: Placed[] = [];
    let segment = 0;
    // Each model's template, looked up once in the frame.
    const templates = new Map<string, LocatorGroup>();
    for (const child of group.getChildren() as Konva.Node[]) {
      if (!child.isVisible()) continue;
      const at =
        even && child instanceof LocatorGroup
          ? this.placeOf(child, scale, e * pixelRatio - ox, f * pixelRatio - oy, layer, templates)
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
    const { layout, moved } = this.layoutOf(placed);
    const target: Target = { ctx: canvas.getContext()._context, ox, oy, width, height };

    const ctx = target.ctx;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    let index = 0;
    let plain = true;
    for (let i = 0; i < drawn.length;) {
      const item = drawn[i]!;
      if (item instanceof Konva.Node) {
        if (plain) ctx.restore();
        plain = false;
        item.drawScene(canvas);
        i++;
        continue;
      }
      if (!plain) {
        ctx.save();
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        plain = true;
      }
      // The segment's symbols, from `index` on in the layout.
      let end = index;
      while (end < placed.length && placed[end]!.segment === item.segment) end++;
      this.paintSegment(layout, index, end, moved, target, layer);
      i += end - index;
      index = end;
    }
    if (plain) ctx.restore();
    lookAtlas.endFrame(layer);
  }

  // A segment's halos and copies: its halos darken all that was drawn before
  // them, as each halo darkens all that was drawn before its symbol.
  private paintSegment(layout: Layout, from: number, to: number, moved: boolean, target: Target, layer: Konva.Layer) {
    const { placed, whites, pictures } = layout;
    const of = placed[from]!.segment;
    const { ox, oy, width, height } = target;
    let picture = pictures[of];
    if (!picture || !regionCovers(picture.region, ox, oy, width, height)) {
      closePicture(picture);
      const region = haloRegion(ox, oy, width, height, moved ? 0 : FIELD_MARGIN);
      const blocks = scratch.haloBlocks(placed, of, region);
      picture = pictures[of] = {
        region,
        field: blocks && scratch.fieldBitmap(blocks, region),
        drawnWhole: copiesWithin(placed, from, to, region) >= WHOLE_FROM,
        whole: null,
        held: { left: 0, top: 0, width: 0, height: 0 },
        copied: new Set(),
      };
    }
    // Composed when laid, or anew once given back to the budget.
    if (picture.drawnWhole && !picture.whole) this.drawWhole(picture, layout, from, to);
    const { left, top } = picture.region;
    drawField(target.ctx, picture, ox + left, oy + top);
    const { whole, held } = picture;
    if (whole) {
      compositeBudget.use(picture);
      for (const look of picture.copied) lookAtlas.use(look);
      const [x, y, across, down] = [held.left, held.top, held.width, held.height];
      if (across > 0) target.ctx.drawImage(whole, x, y, across, down, ox + left + x, oy + top + y, across, down);
    } else {
      for (let i = from; i < to; i++) copyLook(target, placed[i]!, whites[i]!, layer, true);
    }
    // Past the first KEPT_SEGMENTS, a segment's picture is laid anew for
    // every frame.
    if (of >= KEPT_SEGMENTS) {
      closePicture(picture);
      pictures[of] = undefined;
    }
  }

  // Composes the segment's copies into a picture of the region; only the
  // part holding them is composed and put on it.
  private drawWhole(picture: SegmentPicture, layout: Layout, from: number, to: number): void {
    const { region } = picture;
    const width = region.columns * HALO_STEP;
    const height = region.rows * HALO_STEP;
    let [left, top, right, bottom] = [width, height, 0, 0];
    picture.copied.clear();
    for (let i = from; i < to; i++) {
      const { look, x, y } = layout.placed[i]!;
      const u = x + look.dx - region.left;
      const v = y + look.dy - region.top;
      if (u >= width || v >= height || u + look.width <= 0 || v + look.height <= 0) continue;
      [left, top] = [Math.min(left, Math.max(0, u)), Math.min(top, Math.max(0, v))];
      [right, bottom] = [
        Math.max(right, Math.min(width, u + look.width)),
        Math.max(bottom, Math.min(height, v + look.height)),
      ];
      picture.copied.add(look);
    }
    const held = { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
    const composing = scratch.composedPicture(width, height);
    clearPart(composing, held);
    for (let i = from; i < to; i++) {
      const { look, x, y } = layout.placed[i]!;
      if (!picture.copied.has(look)) continue;
      composeSprite(
        composing,
        look.sprite!,
        x + look.dx - region.left,
        y + look.dy - region.top,
        darkerSteps(layout.whites[i]!),
      );
    }
    const whole = compositeBudget.take(picture, width, height);
    if (held.width > 0)
      whole.getContext("2d")!.putImageData(composing, 0, 0, held.left, held.top, held.width, held.height);
    picture.whole = whole;
    picture.held = held;
  }
}

// How many of the copies from..to lie within the region.
function copiesWithin(placed: Placed[], from: number, to: number, region: HaloRegion): number {
  const right = region.left + region.columns * HALO_STEP;
  const bottom = region.top + region.rows * HALO_STEP;
  let count = 0;
  for (let i = from; i < to; i++) {
    const { look, x, y } = placed[i]!;
    const left = x + look.dx;
    const top = y + look.dy;
    if (left < right && top < bottom && left + look.width > region.left && top + look.height > region.top) count++;
  }
  return count;
}

// A floor's locator layer (`locatorLayer`): its symbols are drawn by the
// painter above.
export class LocatorLayerGroup extends Konva.Group {
  private readonly painter = new SymbolPainter();

  override _drawChildNodes(drawMethod: "drawScene" | "drawHit", canvas: SceneCanvas, top?: Konva.Node): void {
    const layer = this.getLayer();
    if (drawMethod !== "drawScene" || top || !bitmapSymbols || !layer || canvas !== layer.getCanvas()) {
      super._drawChildNodes(drawMethod, canvas, top);
      return;
    }
    this.painter.paint(this, canvas, layer);
  }
}
