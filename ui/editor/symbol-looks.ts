// What the symbol painter copies: each symbol's look (its shapes drawn once
// for a model, device scale and turn) in an atlas of bitmaps, and each
// model's halo (the shadow its shapes cast, as the canvas blurs it).
//
// Looks are drawn by copies of the model's template, so they are the
// template's pixels; a look is keyed by the template's node id, so a new
// template (symbols built with or without shadows) never meets an old look.

import Konva from "konva";
import type { SceneCanvas } from "konva/lib/Canvas";
import { symbolSize } from "./locator-models";
import type { LocatorGroup } from "./locator-symbols";

// ---- drawing a template -------------------------------------------------------

// A canvas of one pixel per device pixel, as a layer of its own has one, and
// no smaller than SCRATCH_SIDE on each side: WebKitGTK draws on a small
// canvas otherwise than on a large one (it smooths the edges of lines
// differently), and a look must be drawn as the layer's canvas draws it.
const SCRATCH_SIDE = 512;
let scratch: SceneCanvas | undefined;

function scratchCanvas(side: number): SceneCanvas {
  if (!scratch) {
    scratch = new Konva.Layer().getCanvas();
    scratch.setPixelRatio(1);
  }
  // Setting the size clears the canvas, even to the size it has.
  scratch.setSize(Math.max(side, SCRATCH_SIDE), Math.max(side, SCRATCH_SIDE));
  return scratch;
}

// For each template, a copy that draws without its halo and one that draws
// nothing but its halo.
const plainPainters = new WeakMap<LocatorGroup, LocatorGroup>();
const haloPainters = new WeakMap<LocatorGroup, LocatorGroup>();

function painterOf(template: LocatorGroup, halo: boolean): LocatorGroup {
  const painters = halo ? haloPainters : plainPainters;
  let painter = painters.get(template);
  if (!painter) {
    painter = template.clone() as LocatorGroup;
    for (const part of painter.getChildren() as Konva.Node[]) {
      if (!halo) part.setAttr("shadowEnabled", false);
      else if (part.name() === "text") part.visible(false);
      else part.setAttrs({ fillEnabled: false, strokeEnabled: false });
    }
    painters.set(template, painter);
  }
  return painter;
}

// The template's look (or halo) with its middle at the middle of a square of
// `side` device pixels: its pixels.
function drawCentred(template: LocatorGroup, halo: boolean, side: number, scale: number, angle: number): ImageData {
  const canvas = scratchCanvas(side);
  const painter = painterOf(template, halo);
  painter.setAttrs({ x: side / 2, y: side / 2, rotation: angle, scaleX: scale, scaleY: scale });
  painter.drawScene(canvas);
  const pixels = canvas.getContext()._context.getImageData(0, 0, side, side);
  // A scratch canvas grown for a halo shrinks back at once.
  if (side > SCRATCH_SIDE) canvas.setSize(SCRATCH_SIDE, SCRATCH_SIDE);
  return pixels;
}

// The smallest rectangle holding every pixel that is not clear; null when
// none is.
function alphaBounds({ data, width: across, height: down }: ImageData) {
  let left = across;
  let top = down;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < down; y++) {
    for (let x = 0; x < across; x++) {
      if (data[(y * across + x) * 4 + 3] === 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y;
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// ---- the atlas ------------------------------------------------------------------
//
// A canvas draws a few large bitmaps far faster than many small ones, so the
// looks sit side by side on atlas pages, on shelves of about equal height:
// each look drawn from a template, then its silhouette (its alpha in black,
// drawn over the look to darken it), and the darker copies of looks. A page
// is drawn from a bitmap snapshot, taken anew after each batch of looks
// added. When the pages are full, the one drawn from least recently makes
// room, if it was not drawn from within the last second.

const PAGE_SIDE = 512;
const MAX_PAGES = 32;
const KEEP_PAGE_MS = 1000;

interface Page {
  canvas: OffscreenCanvas;
  bitmap: ImageBitmap | null;
  shelves: { y: number; height: number; x: number }[];
  top: number;
  changed: boolean;
  // False once the page has made room: its looks are gone.
  live: boolean;
  // When a look on it was last drawn (performance.now()), set by the painter.
  usedAt: number;
  // The keys of the looks drawn from templates on it.
  keys: string[];
}

// Where a look sits on its page, cropped to the pixels it covers; the
// silhouette of a look drawn from a template lies right of it.
export interface Look {
  page: Page;
  x: number;
  y: number;
  width: number;
  height: number;
  // From the symbol's middle to the look's top-left corner.
  dx: number;
  dy: number;
  // Its pixels and its darker copies, by `DARKER_STEP`s of darkening (those
  // of a look drawn from a template).
  pixels: ImageData | null;
  darker: Map<number, Look>;
}

// Whether a look can be drawn: its page holds it and has a snapshot.
export function lookReady(look: Look): boolean {
  return look.page.live && look.page.bitmap !== null;
}

const pages: Page[] = [];
const looks = new Map<string, Look>();
const wanted = new Map<string, { template: LocatorGroup; scale: number; rotation: number }>();
const wantedDarker = new Map<Look, Set<number>>();
// Looks larger than a page (with their silhouette): their symbols are drawn
// by their shapes.
const tooLarge = new Set<string>();
let batchQueued = false;
const waitingLayers = new Set<Konva.Layer>();
// When a look last found no room: for a while after, looks are not drawn,
// and the symbols that want them are drawn by their shapes.
let fullAt = -Infinity;

function lookKey(template: LocatorGroup, scale: number, rotation: number): string {
  return `${template._id}|${scale}|${rotation}`;
}

function queueBatch(layer: Konva.Layer | null): void {
  if (layer) waitingLayers.add(layer);
  if (!batchQueued) {
    batchQueued = true;
    setTimeout(drawWantedLooks, 0);
  }
}

// The look of a model's template at a device scale and rotation (in degrees,
// as the node has it: a canvas places a glyph on a grid of its own, so the
// slightest turn may move a label's stroke by a pixel), or null while it is
// not drawn yet: it is then drawn in the next task, and `layer` drawn again.
export function lookOf(
  template: LocatorGroup,
  scale: number,
  rotation: number,
  layer: Konva.Layer | null,
): Look | null {
  const key = lookKey(template, scale, rotation);
  const look = looks.get(key);
  if (look && lookReady(look)) return look;
  if (tooLarge.has(key)) return null;
  if (!look) wanted.set(key, { template, scale, rotation });
  queueBatch(layer);
  return null;
}

// A look is darkened in steps of this many levels (of white).
export const DARKER_STEP = 4;

// The look darkened by `steps` DARKER_STEPs, as by its silhouette drawn over
// it; null while it is not drawn yet, as for `lookOf`.
export function darkerLookOf(look: Look, steps: number, layer: Konva.Layer | null): Look | null {
  const darker = look.darker.get(steps);
  if (darker && lookReady(darker)) return darker;
  if (darker?.page.live === false) look.darker.delete(steps);
  if (!look.darker.has(steps) && look.pixels) {
    let asked = wantedDarker.get(look);
    if (!asked) wantedDarker.set(look, (asked = new Set()));
    asked.add(steps);
  }
  queueBatch(layer);
  return null;
}

// Shelves are this many pixels apart in height, so that looks of nearly the
// same height share them.
const SHELF_STEP = 8;

function dropPage(page: Page): void {
  page.live = false;
  page.bitmap?.close();
  page.bitmap = null;
  for (const key of page.keys) looks.delete(key);
  pages.splice(pages.indexOf(page), 1);
}

function fitsOnPage(width: number, height: number): boolean {
  return width <= PAGE_SIDE && Math.ceil(height / SHELF_STEP) * SHELF_STEP <= PAGE_SIDE;
}

// A place `width` x `height` pixels on a page (which it fits); null when
// there is no room.
function place(width: number, height: number): { page: Page; x: number; y: number } | null {
  const shelfHeight = Math.ceil(height / SHELF_STEP) * SHELF_STEP;
  for (const page of pages) {
    for (const shelf of page.shelves) {
      if (shelf.height === shelfHeight && shelf.x + width <= PAGE_SIDE) {
        const at = { page, x: shelf.x, y: shelf.y };
        shelf.x += width;
        return at;
      }
    }
    if (page.top + shelfHeight <= PAGE_SIDE) {
      page.shelves.push({ y: page.top, height: shelfHeight, x: width });
      const at = { page, x: 0, y: page.top };
      page.top += shelfHeight;
      return at;
    }
  }
  if (pages.length >= MAX_PAGES) {
    const oldest = pages.reduce((a, b) => (b.usedAt < a.usedAt ? b : a));
    if (oldest.usedAt > performance.now() - KEEP_PAGE_MS || oldest.changed) return null;
    dropPage(oldest);
  }
  pages.push({
    canvas: new OffscreenCanvas(PAGE_SIDE, PAGE_SIDE),
    bitmap: null,
    shelves: [],
    top: 0,
    changed: false,
    live: true,
    usedAt: performance.now(),
    keys: [],
  });
  return place(width, height);
}

// Forgets every look; pages are drawn anew as looks are asked for.
export function forgetLooks(): void {
  while (pages.length > 0) dropPage(pages[0]!);
  looks.clear();
  wantedDarker.clear();
  tooLarge.clear();
  fullAt = -Infinity;
}

// How long one task may spend drawing looks.
const BATCH_MS = 12;

// Puts `pixels` on a page, with their silhouette beside them when asked;
// where they went, or null when there is no room.
function putOnPage(pixels: ImageData, silhouette: boolean): { page: Page; x: number; y: number } | null {
  const { width, height } = pixels;
  const at = place(silhouette ? 2 * width : width, height);
  if (!at) return null;
  const ctx = at.page.canvas.getContext("2d")!;
  if (at.page.bitmap && !at.page.changed) ctx.drawImage(at.page.bitmap, 0, 0);
  ctx.putImageData(pixels, at.x, at.y);
  if (silhouette) {
    const black = new ImageData(width, height);
    for (let i = 3; i < black.data.length; i += 4) black.data[i] = pixels.data[i]!;
    ctx.putImageData(black, at.x + width, at.y);
  }
  at.page.changed = true;
  return at;
}

// Whether any pixel on the border of a square of pixels is not clear.
function touchesEdge({ data, width: side }: ImageData): boolean {
  const clear = (x: number, y: number): boolean => data[(y * side + x) * 4 + 3] === 0;
  for (let i = 0; i < side; i++) {
    if (!clear(i, 0) || !clear(i, side - 1) || !clear(0, i) || !clear(side - 1, i)) return true;
  }
  return false;
}

// Draws a look from its template; false when there was no room for it.
// A look too large for a page is not drawn at all.
function drawLook(key: string, template: LocatorGroup, scale: number, rotation: number): boolean {
  // The body's corners lie within 0.71 of its side from the middle; a label
  // in a wide face may reach further, and is then drawn on a larger square.
  let side = 2 * (Math.ceil(symbolSize(template.symbolModel()) * scale * 0.75) + 3);
  let drawn = drawCentred(template, false, side, scale, rotation);
  for (let tries = 0; tries < 3 && touchesEdge(drawn); tries++) {
    side *= 2;
    drawn = drawCentred(template, false, side, scale, rotation);
  }
  // A look of no pixels at all keeps one, clear.
  const { left, top, width, height } = alphaBounds(drawn) ?? { left: 0, top: 0, width: 1, height: 1 };
  if (!fitsOnPage(2 * width, height)) {
    tooLarge.add(key);
    return true;
  }
  const pixels = new ImageData(width, height);
  for (let row = 0; row < height; row++) {
    const from = ((top + row) * side + left) * 4;
    pixels.data.set(drawn.data.subarray(from, from + width * 4), row * width * 4);
  }
  const at = putOnPage(pixels, true);
  if (!at) return false;
  // Its halo too, for a frame to find it drawn.
  haloOf(template, scale, rotation % 90 === 0);
  at.page.keys.push(key);
  looks.set(key, { ...at, width, height, dx: left - side / 2, dy: top - side / 2, pixels, darker: new Map() });
  return true;
}

function drawDarkerLook(look: Look, steps: number): boolean {
  const pixels = new ImageData(new Uint8ClampedArray(look.pixels!.data), look.width, look.height);
  const keep = 1 - (steps * DARKER_STEP) / 255;
  const data = pixels.data;
  for (let i = 0; i < data.length; i += 4) {
    data[i] = data[i]! * keep;
    data[i + 1] = data[i + 1]! * keep;
    data[i + 2] = data[i + 2]! * keep;
  }
  const at = putOnPage(pixels, false);
  if (!at) return false;
  const { width, height, dx, dy } = look;
  look.darker.set(steps, { ...at, width, height, dx, dy, pixels: null, darker: new Map() });
  return true;
}

function drawWantedLooks(): void {
  batchQueued = false;
  const until = performance.now() + BATCH_MS;
  if (performance.now() - fullAt < KEEP_PAGE_MS) {
    // The symbols waiting are drawn by their shapes meanwhile, as they are.
    wanted.clear();
    wantedDarker.clear();
    waitingLayers.clear();
    return;
  }
  for (const [key, { template, scale, rotation }] of wanted) {
    if (performance.now() > until) break;
    if (!faceReady(template)) continue;
    wanted.delete(key);
    if (looks.has(key)) continue;
    if (!drawLook(key, template, scale, rotation)) {
      fullAt = performance.now();
      break;
    }
  }
  for (const [look, asked] of wantedDarker) {
    if (performance.now() > until) break;
    wantedDarker.delete(look);
    // A look forgotten since is not darkened.
    if (!look.page.live) continue;
    for (const steps of asked) {
      if (!look.darker.has(steps) && !drawDarkerLook(look, steps)) fullAt = performance.now();
    }
    if (performance.now() - fullAt < KEEP_PAGE_MS) break;
  }
  for (const page of pages) {
    if (!page.changed) continue;
    // The snapshot empties the page canvas, which gets it back before the
    // next look is put on it.
    page.bitmap?.close();
    page.bitmap = page.canvas.transferToImageBitmap();
    page.changed = false;
  }
  if ([...wanted.values()].some(({ template }) => faceReady(template)) || wantedDarker.size > 0) {
    batchQueued = true;
    setTimeout(drawWantedLooks, 0);
    return;
  }
  // Looks waiting for a face are drawn once it has loaded.
  if (wanted.size > 0) return;
  for (const layer of waitingLayers) layer.batchDraw();
  waitingLayers.clear();
}

// The looks asked for and not drawn yet, and whether a task to draw them is
// queued (for tests that find a wait stuck).
export function looksWaiting(): { looks: number; darker: number; queued: boolean; fullMsAgo: number } {
  return { looks: wanted.size, darker: wantedDarker.size, queued: batchQueued, fullMsAgo: performance.now() - fullAt };
}

// Resolves once every look asked for so far is drawn (for tests and benches).
export async function looksDrawn(): Promise<void> {
  while (batchQueued || wanted.size > 0 || wantedDarker.size > 0)
    await new Promise((resolve) => setTimeout(resolve, 5));
}

// Whether the face of the template's label is there to draw with. A label
// drawn before its face has loaded shows another face, and its symbol is
// drawn by its shapes until the face has loaded, as the canvas does.
const facesLoading = new Set<string>();

function faceReady(template: LocatorGroup): boolean {
  const family = template.findOne(".text")?.getAttr("fontFamily") as string | undefined;
  if (!family || typeof document === "undefined" || !("fonts" in document)) return true;
  const font = `16px "${family}"`;
  if (document.fonts.check(font)) return true;
  if (!facesLoading.has(font)) {
    facesLoading.add(font);
    void document.fonts
      .load(font)
      .catch(() => {})
      .then(() => {
        facesLoading.delete(font);
        queueBatch(null);
      });
  }
  return false;
}

// Looks drawn before a face had loaded (a face a template does not name)
// are drawn anew.
if (typeof document !== "undefined" && "fonts" in document) {
  document.fonts.addEventListener("loadingdone", forgetLooks);
}

// ---- halos ----------------------------------------------------------------------

// The halos' resolution, device pixels per halo pixel: a halo changes by
// less than a level over that many pixels.
export const HALO_STEP = 16;

export interface Halo {
  // The halo as the canvas blurs it, cropped to the pixels it darkens: its
  // alpha, row by row, and its top-left corner from the symbol's middle.
  alpha: Uint8Array;
  width: number;
  height: number;
  dx: number;
  dy: number;
  // Its alpha, as a share of full, averaged over HALO_STEP x HALO_STEP
  // pixels, from its top-left corner.
  coarse: Float32Array;
  coarseWidth: number;
  coarseHeight: number;
}

const halos = new Map<string, Halo | null>();

// The halo of a symbol square to the pixels, or at any other angle (the
// canvas blurs a turned rectangle's shadow in a way of its own, the same at
// every angle but quarter turns); null when it darkens nothing.
export function haloOf(template: LocatorGroup, scale: number, square: boolean): Halo | null {
  const model = template.symbolModel();
  const key = `${template._id}|${scale}|${square}`;
  const known = halos.get(key);
  if (known !== undefined) return known;
  const body = template.findOne<Konva.Rect>(".rect");
  const blur = body?.shadowEnabled() ? body.shadowBlur() * scale : 0;
  let halo: Halo | null = null;
  if (blur > 0) {
    // A canvas blur reaches three sigmas (half the blur each) past the shape;
    // most canvases cap the sigma and reach less far, which is tried first,
    // on a square of a fifth of the pixels to draw and read.
    for (const reach of [0.6, 1.5]) {
      const half = Math.min(2048, Math.ceil(symbolSize(model) * scale * 0.75 + reach * blur + 8));
      const pixels = drawCentred(template, true, 2 * half, scale, square ? 0 : 45);
      if (reach < 1.5 && touchesEdge(pixels)) continue;
      halo = cropHalo(pixels, half);
      break;
    }
  }
  halos.set(key, halo);
  return halo;
}

function cropHalo(pixels: ImageData, half: number): Halo | null {
  const bounds = alphaBounds(pixels);
  if (!bounds) return null;
  const { left, top, width, height } = bounds;
  const side = pixels.width;
  const data = pixels.data;
  const alpha = new Uint8Array(width * height);
  const coarseWidth = Math.ceil(width / HALO_STEP);
  const coarseHeight = Math.ceil(height / HALO_STEP);
  const coarse = new Float32Array(coarseWidth * coarseHeight);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const a = data[((top + y) * side + left + x) * 4 + 3]!;
      alpha[y * width + x] = a;
      coarse[Math.floor(y / HALO_STEP) * coarseWidth + Math.floor(x / HALO_STEP)]! += a / 255 / HALO_STEP ** 2;
    }
  }
  return { alpha, width, height, dx: left - half, dy: top - half, coarse, coarseWidth, coarseHeight };
}

// ---- the canvas's own blending ------------------------------------------------------

// What the canvas makes of a level under black of alpha a, for a up to
// BLEND_ROWS - 1: measured once on a canvas like the layers'.
const BLEND_ROWS = 64;
let blendTable: Uint8Array | undefined;

function measureBlending(): Uint8Array {
  const canvas = document.createElement("canvas");
  canvas.width = 256;
  canvas.height = BLEND_ROWS;
  const ctx = canvas.getContext("2d")!;
  const under = new ImageData(256, BLEND_ROWS);
  const over = new ImageData(256, BLEND_ROWS);
  for (let a = 0; a < BLEND_ROWS; a++) {
    for (let d = 0; d < 256; d++) {
      under.data.set([d, d, d, 255], (a * 256 + d) * 4);
      over.data.set([0, 0, 0, a], (a * 256 + d) * 4);
    }
  }
  ctx.putImageData(under, 0, 0);
  const top = new OffscreenCanvas(256, BLEND_ROWS);
  top.getContext("2d")!.putImageData(over, 0, 0);
  ctx.drawImage(top.transferToImageBitmap(), 0, 0);
  const read = ctx.getImageData(0, 0, 256, BLEND_ROWS).data;
  const table = new Uint8Array(256 * BLEND_ROWS);
  for (let i = 0; i < table.length; i++) table[i] = read[i * 4]!;
  return table;
}

// The level d once black of alpha a is drawn over it.
export function blended(d: number, a: number): number {
  if (a >= BLEND_ROWS) return Math.floor((d * (256 - a)) / 256);
  blendTable ??= measureBlending();
  return blendTable[a * 256 + d]!;
}
