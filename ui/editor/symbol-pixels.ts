// Pixel arithmetic of the symbol bitmaps, on plain RGBA arrays (four bytes a
// pixel, row by row, as a canvas reads them back): where a picture's pixels
// lie, cutting them out, and the darker copies of a look.

export interface PixelBounds {
  left: number;
  top: number;
  width: number;
  height: number;
}

type Rgba = ArrayLike<number>;

// Pixels as a canvas reads them back and takes them.
export type Pixels = Uint8ClampedArray<ArrayBuffer>;

// The smallest rectangle holding every pixel that is not clear; null when
// none is.
export function alphaBounds(rgba: Rgba, width: number, height: number): PixelBounds | null {
  let left = width;
  let top = height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width;
    for (let x = 0; x < width; x++) {
      if (rgba[(row + x) * 4 + 3] === 0) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y;
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// Whether any pixel of the outermost ring of the picture is not clear.
export function touchesEdge(rgba: Rgba, width: number, height: number): boolean {
  const last = (height - 1) * width;
  for (let x = 0; x < width; x++) {
    if (rgba[x * 4 + 3] !== 0 || rgba[(last + x) * 4 + 3] !== 0) return true;
  }
  for (let y = 0; y < height; y++) {
    if (rgba[y * width * 4 + 3] !== 0 || rgba[(y * width + width - 1) * 4 + 3] !== 0) return true;
  }
  return false;
}

// The pixels of `bounds` out of a picture `width` pixels across.
export function cropPixels(rgba: Uint8ClampedArray, width: number, bounds: PixelBounds): Pixels {
  const out = new Uint8ClampedArray(bounds.width * bounds.height * 4);
  for (let row = 0; row < bounds.height; row++) {
    const from = ((bounds.top + row) * width + bounds.left) * 4;
    out.set(rgba.subarray(from, from + bounds.width * 4), row * bounds.width * 4);
  }
  return out;
}

// The alpha of every pixel, row by row.
export function alphaOf(rgba: Rgba): Uint8Array {
  const alpha = new Uint8Array(rgba.length / 4);
  for (let i = 0; i < alpha.length; i++) alpha[i] = rgba[i * 4 + 3]!;
  return alpha;
}

// ---- darker copies -------------------------------------------------------------
//
// A symbol under the halos of later symbols is darkened as they darken white
// at its middle, in steps of DARKER_STEP levels: its look is drawn from a
// copy whose colours are kept by 1 - steps × DARKER_STEP / 255.

export const DARKER_STEP = 4;

// The most steps there are: past them a copy is black, its silhouette.
export const MOST_DARKER_STEPS = Math.ceil(255 / DARKER_STEP);

// How many steps darken a symbol whose middle keeps `white` of white.
export function darkerSteps(white: number): number {
  return Math.min(MOST_DARKER_STEPS, Math.round((255 - white) / DARKER_STEP));
}

// The share of its colours a copy darker by `steps` keeps.
export function keptShare(steps: number): number {
  return Math.max(0, 1 - (steps * DARKER_STEP) / 255);
}

// A copy of the pixels darker by `steps`: each colour times the kept share,
// rounded as a clamped array rounds; the alpha stays.
export function darkened(rgba: Uint8ClampedArray, steps: number): Pixels {
  const out = new Uint8ClampedArray(rgba);
  const keep = keptShare(steps);
  for (let i = 0; i < out.length; i += 4) {
    out[i] = out[i]! * keep;
    out[i + 1] = out[i + 1]! * keep;
    out[i + 2] = out[i + 2]! * keep;
  }
  return out;
}

// The pixels in black with their own alpha: the copy darker by
// MOST_DARKER_STEPS, and what darkens a look by any share when drawn over it
// at that share of opacity.
export function silhouette(rgba: Uint8ClampedArray): Pixels {
  const out = new Uint8ClampedArray(rgba.length);
  for (let i = 3; i < out.length; i += 4) out[i] = rgba[i]!;
  return out;
}
