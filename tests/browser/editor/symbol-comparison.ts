// The open floor drawn with its symbols copied from bitmaps, against the same
// floor drawn by the symbols' own shapes, as both show over the window's
// background.
//
// The tolerance, per channel of each pixel:
// - anti-aliasing: a copy sits on whole pixels, so a symbol moves by up to
//   half a pixel and its edges and labels are smoothed differently. A value
//   passes within the range of the reference's 3 x 3 neighbourhood, widened by
//   EDGE_LEVELS for the smoothing of an edge half a pixel off;
// - the halos' rounding: the reference blends every halo (a level or a few of
//   alpha) into the 8-bit canvas on its own, and each blend rounds: by up to
//   half a level where the canvas rounds to the nearest (WebKitGTK) and up to
//   a whole one where it rounds down (chromium). Where dozens of halos are
//   stacked those roundings add up, and the copies, which blend the halos'
//   sum once, differ from it by as much. So each halo reaching a pixel adds
//   LEVELS_PER_HALO.
// Only the halos' rounding grows with their number; the total darkening the
// symbols bring where the floor is opaque (its pictures) must agree as well,
// to DARKENING_SHARE, so halos drawn too faint, or not at all, fail although
// they stay within the rounding. (Where the floor is clear the dark window
// shows a halo as a level or two at the most.)

import type { ProjectEditor } from "../../../ui/editor/project-editor";
import { LocatorGroup, symbolTemplate } from "../../../ui/editor/locator-symbols";
import { haloOf } from "../../../ui/editor/symbol-halos";
import { looksDrawn } from "../../../ui/editor/symbol-looks";
import { setBitmapSymbols } from "../../../ui/editor/symbol-painter";

export const EDGE_LEVELS = 2;
export const LEVELS_PER_HALO = 1;
export const DARKENING_SHARE = 0.15;

// The window's background, under the floor's canvas.
const BACKGROUND = "#111111";

export interface SymbolComparison {
  // Channel values beyond the tolerance, the largest excess and where the
  // first few of them are.
  beyond: number;
  worst: number;
  examples: string[];
  // Channel values compared, and those that differ at all.
  values: number;
  differing: number;
  // The darkening the symbols bring where the floor is opaque (the floor
  // without them, less the floor with them, summed over every channel), in
  // the reference and the copies.
  darkening: { reference: number; copies: number };
  passed: boolean;
}

// The layer as drawn, and its alpha when `alpha` is given.
function drawnOverBackground(editor: ProjectEditor, alpha?: Uint8Array): Uint8ClampedArray {
  const layer = editor.layer!;
  layer.draw();
  const source = layer.getCanvas()._canvas;
  if (alpha) {
    const own = source.getContext("2d")!.getImageData(0, 0, source.width, source.height).data;
    for (let i = 0; i < alpha.length; i++) alpha[i] = own[i * 4 + 3]!;
  }
  const canvas = document.createElement("canvas");
  canvas.width = source.width;
  canvas.height = source.height;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = BACKGROUND;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(source, 0, 0);
  return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
}

// How many halos reach each device pixel of the layer's canvas (up to a
// floor's 1,000 symbols).
function haloCounts(editor: ProjectEditor, width: number, height: number): Uint16Array {
  const counts = new Uint16Array(width * height);
  const pixelRatio = editor.layer!.getCanvas().pixelRatio;
  for (const node of editor.locatorLayer!.getChildren()) {
    if (!(node instanceof LocatorGroup) || !node.isVisible()) continue;
    const scale = Math.round(node.getAbsoluteScale().x * pixelRatio * 64) / 64;
    const halo = haloOf(symbolTemplate(node.symbolModel()), scale, node.rotation() % 90 === 0);
    if (!halo) continue;
    const middle = node.getAbsolutePosition();
    const left = Math.round(middle.x * pixelRatio) + halo.dx;
    const top = Math.round(middle.y * pixelRatio) + halo.dy;
    for (let v = Math.max(0, -top); v < halo.height && top + v < height; v++) {
      for (let u = Math.max(0, -left); u < halo.width && left + u < width; u++) {
        if (halo.alpha[v * halo.width + u]! > 0) counts[(top + v) * width + left + u]!++;
      }
    }
  }
  return counts;
}

// With `next`, the copies are the very next frame, some symbols perhaps
// still drawn by their shapes while their looks are drawn; otherwise the
// frame once every look is drawn.
// `onStep` hears what is being done.
export async function compareSymbolDrawing(
  editor: ProjectEditor,
  { next = false, onStep = (_what: string): void => {} } = {},
): Promise<SymbolComparison> {
  const canvas = editor.layer!.getCanvas()._canvas;
  const { width, height } = canvas;
  onStep("drawing the symbols by their shapes");
  setBitmapSymbols(false);
  const reference = drawnOverBackground(editor);
  setBitmapSymbols(true);
  if (!next) {
    onStep("drawing the looks");
    editor.layer!.draw();
    await looksDrawn();
  }
  onStep("comparing the copies");
  const copies = drawnOverBackground(editor);
  editor.locatorLayer!.visible(false);
  const opacity = new Uint8Array(width * height);
  const empty = drawnOverBackground(editor, opacity);
  editor.locatorLayer!.visible(true);
  const counts = haloCounts(editor, width, height);

  let beyond = 0;
  let worst = 0;
  const examples: string[] = [];
  let differing = 0;
  let darkReference = 0;
  let darkCopies = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const allowed = EDGE_LEVELS + Math.ceil(LEVELS_PER_HALO * counts[y * width + x]!);
      const opaque = opacity[y * width + x] === 255;
      for (let channel = 0; channel < 3; channel++) {
        const i = (y * width + x) * 4 + channel;
        const value = copies[i]!;
        if (opaque) {
          darkReference += empty[i]! - reference[i]!;
          darkCopies += empty[i]! - value;
        }
        if (value === reference[i]) continue;
        differing++;
        let low = 255;
        let high = 0;
        for (let dy = -1; dy <= 1; dy++) {
          const row = y + dy;
          if (row < 0 || row >= height) continue;
          for (let dx = -1; dx <= 1; dx++) {
            const column = x + dx;
            if (column < 0 || column >= width) continue;
            const near = reference[(row * width + column) * 4 + channel]!;
            if (near < low) low = near;
            if (near > high) high = near;
          }
        }
        const excess = value < low ? low - value : value > high ? value - high : 0;
        if (excess <= allowed) continue;
        beyond++;
        if (excess > worst) worst = excess;
        if (examples.length < 6)
          examples.push(
            `(${x}, ${y}) channel ${channel}: ${value} against ${reference[i]} (${low}-${high}), ${counts[y * width + x]} halos`,
          );
      }
    }
  }
  const darkening = { reference: darkReference, copies: darkCopies };
  const share = Math.abs(darkCopies - darkReference) / Math.max(1, Math.abs(darkReference));
  return {
    beyond,
    worst,
    examples,
    values: width * height * 3,
    differing,
    darkening,
    passed: beyond === 0 && share <= DARKENING_SHARE,
  };
}
