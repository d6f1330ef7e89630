// What the symbol painter copies: each symbol's look (its shapes drawn once
// for a model, device scale and turn), its silhouette and its darker copies,
// on the pages of one atlas of bitmaps.
//
// Looks are drawn by copies of the model's template, so they are the
// template's pixels; a look is keyed by the template's node id, so a new
// template (symbols built with or without shadows) never meets an old look.
//
// A frame asks for what it copies; what is not there yet is drawn in
// background tasks of a few milliseconds each, and the layers that asked are
// drawn again once all of it is. Meanwhile the frame draws those symbols by
// their shapes, or darkens a look by its silhouette until its darker copy is
// there. A halo, which may take a canvas a tenth of a second, is drawn alone
// in a task of its own, and a look is ready once its halo is. A canvas draws
// a few large bitmaps far faster than many small ones, and reading pixels
// back or putting them on a canvas costs far more than either: so looks are
// drawn several at a time and read back at once, each page keeps its pixels
// in memory while entries are put on it, and its canvas and bitmap are
// renewed when the page is full, when the work runs out and every 150 ms.
//
// The pages (shelf-atlas.ts) hold looks, each with its silhouette beside it,
// on pages of their own, and darker copies on others. When the atlas holds
// its most pages, a page the last frame did not draw from makes room, darker
// copies before looks. An entry the atlas has no room for (every page drawn
// from by the frame) is asked for again after a frame that left a page
// unused; meanwhile its symbol is drawn by its shapes, or darkened by its
// silhouette.

import type Konva from "konva";
import { symbolSize } from "./locator-models";
import type { LocatorGroup } from "./locator-symbols";
import { type AtlasPage, ShelfAtlas } from "./shelf-atlas";
import { haloDrawn, haloOf } from "./symbol-halos";
import {
  alphaBounds,
  cropPixels,
  darkened,
  MOST_DARKER_STEPS,
  type PixelBounds,
  type Pixels,
  silhouette,
  touchesEdge,
} from "./symbol-pixels";
import { type Sprite, spriteOf } from "./symbol-compose";
import { type Cell, templateDrawing } from "./template-drawing";

// 1,000 locators (a floor's most) with as many turns need some 18 pages of
// looks with their silhouettes at one device pixel per screen pixel, and
// about 8 of darker copies for each zoom they are seen at: 64 pages hold
// them at two zooms with room to spare, at 1 MiB of bitmap a page.
const PAGE_SIDE = 512;
const MOST_PAGES = 64;

// Looks known to be too large for a page, at most (a floor's symbols).
const MOST_TOO_LARGE = 1000;

// Shelves are this many pixels apart in height, so that looks of nearly the
// same height share them.
const SHELF_STEP = 8;

// How long one task may spend drawing looks and darker copies; putting the
// pages it changed on their canvases comes on top (a few milliseconds).
const TASK_MS = 8;

// While a run of tasks draws looks, the pages they change are put on their
// canvases when they take nothing more, when the run ends, and at least this
// often (so that frames meanwhile find what is drawn).
const BITMAPS_EVERY_MS = 150;

// Pages taking entries at once: one of each kind; their memory is kept for
// the next ones.
const SPARE_PAGES = 2;

type PageKind = "looks" | "darker";

interface Page {
  readonly place: AtlasPage<PageKind>;
  // The page's pixels while entries are put on it, and the canvas they are
  // put on; both go once the page takes nothing more and its bitmap is taken.
  pixels: ImageData | null;
  canvas: OffscreenCanvas | null;
  // What frames copy from; null until its first entries are put on it.
  bitmap: ImageBitmap | null;
  // Entries put on it, and how many of them its bitmap holds.
  entries: number;
  inBitmap: number;
  // Whether its pixels changed since its bitmap was taken.
  changed: boolean;
  // False once dropped: its entries are gone.
  live: boolean;
  // The keys of the looks on it.
  readonly keys: string[];
}

// Where a look sits on its page, cropped to the pixels it covers; the
// silhouette of a look drawn from a template lies right of it.
export interface Look {
  page: Page;
  // Its number among its page's entries.
  entry: number;
  x: number;
  y: number;
  width: number;
  height: number;
  // From the symbol's middle to the look's top-left corner.
  dx: number;
  dy: number;
  // Its pixels in runs, and its darker copies by steps of
  // darkening (those of a look drawn from a template; null for a darker
  // copy).
  sprite: Sprite | null;
  darker: Map<number, Look> | null;
}

interface WantedLook {
  template: LocatorGroup;
  scale: number;
  rotation: number;
}

// Whether a look can be drawn: its page holds it and its page's bitmap has
// it.
export function lookReady(look: Look): boolean {
  return look.page.live && look.page.inBitmap >= look.entry;
}

function lookKey(template: LocatorGroup, scale: number, rotation: number): string {
  return `${template._id}|${scale}|${rotation}`;
}

class LookAtlas {
  private readonly shelves = new ShelfAtlas<PageKind>(PAGE_SIDE, MOST_PAGES, SHELF_STEP, ["darker"]);
  private readonly pages = new Map<AtlasPage<PageKind>, Page>();
  private readonly looks = new Map<string, Look>();
  private readonly wanted = new Map<string, WantedLook>();
  private readonly wantedDarker = new Map<Look, Set<number>>();
  private readonly wantedHalos = new Map<string, WantedLook>();
  // Asked for when the atlas had no room: asked again after a frame that
  // left a page unused.
  private readonly refused = new Map<string, WantedLook>();
  private readonly refusedDarker = new Map<Look, Set<number>>();
  // Looks larger than a page (with their silhouette): their symbols are
  // drawn by their shapes.
  private readonly tooLarge = new Set<string>();
  private readonly waitingLayers = new Set<Konva.Layer>();
  // The faces being loaded, as CSS fonts.
  private readonly facesLoading = new Set<string>();
  // Pixels and canvases of pages that took nothing more, for new pages.
  private readonly spare: { pixels: ImageData; canvas: OffscreenCanvas }[] = [];
  private taskQueued = false;
  private channel: MessageChannel | undefined;
  // How long drawing a look has taken, on average, and reading a batch of
  // them back, in milliseconds.
  private msPerLook = 0.3;
  private msPerRead = 2;
  // When the pages were last put on their canvases.
  private bitmapsAt = -Infinity;

  // ---- what frames ask for -------------------------------------------------------

  // A frame begins drawing; it marks what it copies with `use`.
  beginFrame(): void {
    this.shelves.beginFrame();
  }

  use(look: Look): void {
    this.shelves.use(look.page.place);
  }

  // A frame is drawn: entries refused for want of room are asked for again
  // when it left a page that may make room.
  endFrame(layer: Konva.Layer): void {
    if ((this.refused.size === 0 && this.refusedDarker.size === 0) || !this.shelves.mayMakeRoom()) return;
    for (const [key, wanted] of this.refused) this.wanted.set(key, wanted);
    this.refused.clear();
    for (const [look, steps] of this.refusedDarker) this.askDarker(look, steps);
    this.refusedDarker.clear();
    this.queueTask(layer);
  }

  // The look of a model's template at a device scale and rotation (in
  // degrees, as the node has it: a canvas places a glyph on a grid of its
  // own, so the slightest turn may move a label's stroke by a pixel), or null
  // while it is not drawn yet: it is then drawn in a task to come, and
  // `layer` drawn again.
  lookOf(template: LocatorGroup, scale: number, rotation: number, layer: Konva.Layer | null): Look | null {
    const key = lookKey(template, scale, rotation);
    const look = this.looks.get(key);
    if (look && lookReady(look)) {
      if (haloDrawn(template, scale, rotation % 90 === 0)) return look;
      this.askHalo(template, scale, rotation);
      this.queueTask(layer);
      return null;
    }
    if (this.tooLarge.has(key) || this.refused.has(key)) return null;
    if (!look) this.wanted.set(key, { template, scale, rotation });
    this.queueTask(layer);
    return null;
  }

  // The look darkened by `steps` DARKER_STEPs (its silhouette at
  // MOST_DARKER_STEPS); null while it is not drawn yet, as for `lookOf`.
  darkerLookOf(look: Look, steps: number, layer: Konva.Layer | null): Look | null {
    const copies = look.darker!;
    let darker = copies.get(steps);
    if (!darker && steps >= MOST_DARKER_STEPS) {
      darker = { ...look, x: look.x + look.width, sprite: null, darker: null };
      copies.set(steps, darker);
    }
    if (darker && lookReady(darker)) return darker;
    if (darker?.page.live === false) copies.delete(steps);
    if (!copies.has(steps) && !this.refusedDarker.get(look)?.has(steps)) {
      this.askDarker(look, new Set([steps]));
      this.queueTask(layer);
    }
    return null;
  }

  private askHalo(template: LocatorGroup, scale: number, rotation: number): void {
    this.wantedHalos.set(`${template._id}|${scale}|${rotation % 90 === 0}`, { template, scale, rotation });
  }

  private askDarker(look: Look, steps: Set<number>): void {
    let asked = this.wantedDarker.get(look);
    if (!asked) this.wantedDarker.set(look, (asked = new Set()));
    for (const step of steps) asked.add(step);
  }

  // Forgets every look; they are drawn anew as they are asked for.
  forget(): void {
    for (const place of this.shelves.clear()) this.dropPage(place);
    this.looks.clear();
    this.wantedDarker.clear();
    this.refused.clear();
    this.refusedDarker.clear();
    this.tooLarge.clear();
  }

  // What is asked for and not drawn yet, for tests that find a wait stuck.
  waiting(): { looks: number; darker: number; refused: number; queued: boolean; pages: number } {
    let darker = 0;
    for (const steps of this.wantedDarker.values()) darker += steps.size;
    return {
      looks: this.wanted.size + this.wantedHalos.size,
      darker,
      refused: this.refused.size + this.refusedDarker.size,
      queued: this.taskQueued,
      pages: this.pages.size,
    };
  }

  // Whether anything asked for may still be drawn.
  busy(): boolean {
    return this.taskQueued || this.wanted.size > 0 || this.wantedDarker.size > 0 || this.wantedHalos.size > 0;
  }

  // Whether the face of the template's label is there to draw with. A label
  // drawn before its face has loaded shows another face, and its symbol is
  // drawn by its shapes until the face has loaded, as the canvas does.
  private faceReady(template: LocatorGroup): boolean {
    const family = template.findOne(".text")?.getAttr("fontFamily") as string | undefined;
    if (!family || typeof document === "undefined" || !("fonts" in document)) return true;
    const font = `16px "${family}"`;
    if (document.fonts.check(font)) return true;
    if (!this.facesLoading.has(font)) {
      this.facesLoading.add(font);
      void document.fonts
        .load(font)
        .catch(() => {})
        .then(() => {
          this.facesLoading.delete(font);
          this.queueTask(null);
        });
    }
    return false;
  }

  // ---- the tasks -----------------------------------------------------------------

  queueTask(layer: Konva.Layer | null): void {
    if (layer) this.waitingLayers.add(layer);
    if (!this.taskQueued) {
      this.taskQueued = true;
      this.nextTask();
    }
  }

  // Runs the next task as soon as the page has answered what waits: a
  // message, since timers that set timers wait 4 ms each past the fifth.
  private nextTask(): void {
    if (typeof MessageChannel === "undefined") {
      setTimeout(() => this.drawWanted(), 0);
      return;
    }
    if (!this.channel) {
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = () => this.drawWanted();
    }
    this.channel.port2.postMessage(null);
  }

  private drawWanted(): void {
    this.taskQueued = false;
    const until = performance.now() + TASK_MS;
    // One halo at least, more while there is time.
    for (const [key, { template, scale, rotation }] of this.wantedHalos) {
      this.wantedHalos.delete(key);
      haloOf(template, scale, rotation % 90 === 0);
      if (performance.now() > until) break;
    }
    this.drawWantedLooks(until);
    for (const [look, asked] of this.wantedDarker) {
      if (performance.now() > until) break;
      this.wantedDarker.delete(look);
      // A look forgotten since is not darkened.
      if (!look.page.live) continue;
      for (const steps of asked) if (!look.darker!.has(steps)) this.drawDarker(look, steps);
    }
    const more =
      this.wantedHalos.size > 0 ||
      this.wantedDarker.size > 0 ||
      [...this.wanted.values()].some(({ template }) => this.faceReady(template));
    const now = performance.now();
    const every = !more || now - this.bitmapsAt >= BITMAPS_EVERY_MS;
    if (every) this.bitmapsAt = now;
    this.takeBitmaps(every);
    if (more) {
      this.queueTask(null);
      return;
    }
    // Looks waiting for a face are drawn once it has loaded.
    if (this.wanted.size > 0) return;
    for (const layer of this.waitingLayers) layer.batchDraw();
    this.waitingLayers.clear();
  }

  // Draws wanted looks, as many at a time as fit in the time left.
  private drawWantedLooks(until: number): void {
    for (;;) {
      const left = until - performance.now();
      if (left <= 0) return;
      const batch: [string, WantedLook][] = [];
      const most = Math.max(1, Math.floor((left - this.msPerRead) / this.msPerLook));
      for (const entry of this.wanted) {
        if (batch.length >= most) break;
        const [key, { template }] = entry;
        if (!this.faceReady(template)) continue;
        this.wanted.delete(key);
        if (!this.looks.has(key)) batch.push(entry);
      }
      if (batch.length === 0) return;
      const started = performance.now();
      const cells = batch.map(([, wanted]) => ({ ...wanted, side: firstSide(wanted) }));
      templateDrawing.looks(cells).forEach(({ rgba, side }, i) => {
        const [key, wanted] = batch[i]!;
        this.putLook(key, wanted, touchesEdge(rgba, side, side) ? redrawnLarger(cells[i]!) : { rgba, side });
      });
      const readMs = templateDrawing.lastReadMs;
      this.msPerRead = 0.8 * this.msPerRead + 0.2 * readMs;
      this.msPerLook = 0.8 * this.msPerLook + (0.2 * Math.max(0, performance.now() - started - readMs)) / batch.length;
    }
  }

  // Puts a look drawn on a square of `side` pixels on a page; a look too
  // large for a page is not put at all.
  private putLook(key: string, { template, scale, rotation }: WantedLook, drawn: { rgba: Pixels; side: number }) {
    const { rgba, side } = drawn;
    // A look of no pixels at all keeps one, clear.
    const bounds: PixelBounds = alphaBounds(rgba, side, side) ?? { left: 0, top: 0, width: 1, height: 1 };
    const { width, height } = bounds;
    if (!this.shelves.fits(2 * width, height)) {
      // Forgotten past a floor's worth, to be found too large anew.
      if (this.tooLarge.size >= MOST_TOO_LARGE) this.tooLarge.clear();
      this.tooLarge.add(key);
      return;
    }
    const pixels = cropPixels(rgba, side, bounds);
    const at = this.putOnPage("looks", width, height, [pixels, silhouette(pixels)]);
    if (!at) {
      this.refused.set(key, { template, scale, rotation });
      return;
    }
    // Its halo too, for a frame to find it drawn.
    if (!haloDrawn(template, scale, rotation % 90 === 0)) this.askHalo(template, scale, rotation);
    at.page.keys.push(key);
    this.looks.set(key, {
      ...at,
      width,
      height,
      dx: bounds.left - side / 2,
      dy: bounds.top - side / 2,
      sprite: spriteOf(pixels, width, height),
      darker: new Map(),
    });
  }

  private drawDarker(look: Look, steps: number): void {
    const at = this.putOnPage("darker", look.width, look.height, [darkened(look.sprite!.pixels, steps)]);
    if (!at) {
      let refused = this.refusedDarker.get(look);
      if (!refused) this.refusedDarker.set(look, (refused = new Set()));
      refused.add(steps);
      return;
    }
    const { width, height, dx, dy } = look;
    look.darker!.set(steps, { ...at, width, height, dx, dy, sprite: null, darker: null });
  }

  // Puts pictures `width` x `height` side by side on a page of `kind`;
  // where they went, or null when there is no room.
  private putOnPage(
    kind: PageKind,
    width: number,
    height: number,
    pictures: Pixels[],
  ): { page: Page; entry: number; x: number; y: number } | null {
    const at = this.shelves.place(pictures.length * width, height, kind, (place) => this.dropPage(place));
    if (!at) return null;
    let page = this.pages.get(at.page);
    if (!page) {
      // The pixels and canvas of a page that takes nothing more serve the
      // next: fresh memory costs more to touch than clear memory to clear.
      const spare = this.spare.pop();
      page = {
        place: at.page,
        pixels: spare?.pixels ?? new ImageData(PAGE_SIDE, PAGE_SIDE),
        canvas: spare?.canvas ?? new OffscreenCanvas(PAGE_SIDE, PAGE_SIDE),
        bitmap: null,
        entries: 0,
        inBitmap: 0,
        changed: false,
        live: true,
        keys: [],
      };
      this.pages.set(at.page, page);
    }
    const data = page.pixels!.data;
    pictures.forEach((picture, i) => {
      for (let row = 0; row < height; row++) {
        const from = row * width * 4;
        data.set(picture.subarray(from, from + width * 4), ((at.y + row) * PAGE_SIDE + at.x + i * width) * 4);
      }
    });
    page.changed = true;
    return { page, entry: ++page.entries, x: at.x, y: at.y };
  }

  private dropPage(place: AtlasPage<PageKind>): void {
    const page = this.pages.get(place);
    if (!page) return;
    this.pages.delete(place);
    page.live = false;
    page.bitmap?.close();
    page.bitmap = null;
    page.pixels = null;
    page.canvas = null;
    for (const key of page.keys) this.looks.delete(key);
  }

  // Takes a bitmap of each page that changed and takes nothing more, or with
  // `all` of every page that changed; a page that takes nothing more keeps
  // only its bitmap.
  private takeBitmaps(all: boolean): void {
    for (const page of this.pages.values()) {
      if (page.changed && (all || !page.place.open)) {
        const ctx = page.canvas!.getContext("2d")!;
        ctx.putImageData(page.pixels!, 0, 0, 0, 0, PAGE_SIDE, page.place.top);
        page.bitmap?.close();
        // The bitmap empties the canvas, which gets all the page's pixels
        // again next time.
        page.bitmap = page.canvas!.transferToImageBitmap();
        page.inBitmap = page.entries;
        page.changed = false;
      }
      if (!page.place.open && page.pixels) {
        if (this.spare.length < SPARE_PAGES) {
          page.pixels.data.fill(0);
          this.spare.push({ pixels: page.pixels, canvas: page.canvas! });
        }
        page.pixels = null;
        page.canvas = null;
      }
    }
  }
}

// The body's corners lie within 0.71 of its side from the middle; a label in
// a wide face may reach further, and is then drawn on a larger square.
function firstSide({ template, scale }: WantedLook): number {
  return 2 * (Math.ceil(symbolSize(template.symbolModel()) * scale * 0.75) + 3);
}

// A look that reached its square's edge, drawn alone on squares twice as
// large, up to three times.
function redrawnLarger(cell: Cell): { rgba: Pixels; side: number } {
  let drawn = { rgba: new Uint8ClampedArray(0), side: cell.side };
  for (let tries = 0, side = cell.side * 2; tries < 3; tries++, side *= 2) {
    drawn = templateDrawing.one("look", { ...cell, side });
    if (!touchesEdge(drawn.rgba, side, side)) break;
  }
  return drawn;
}

// The page's one atlas.
export const lookAtlas = new LookAtlas();

// Resolves once every look asked for so far is drawn, or refused for want of
// room (for tests and benches).
export async function looksDrawn(): Promise<void> {
  while (lookAtlas.busy()) await new Promise((resolve) => setTimeout(resolve, 5));
}

// Looks drawn before a face had loaded (a face a template does not name) are
// drawn anew.
if (typeof document !== "undefined" && "fonts" in document) {
  document.fonts.addEventListener("loadingdone", () => lookAtlas.forget());
}
