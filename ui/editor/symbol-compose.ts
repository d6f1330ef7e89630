// A run of symbols composed into one picture on plain arrays: each symbol's
// look over those before it, darkened, blended as the canvas blends a copy
// over what lies under it. The picture is RGBA as a canvas
// takes it (colours not multiplied by alpha), put on a canvas once and drawn
// whole: a thousand copies cost a canvas far more than this costs here.

import { keptShare, MOST_DARKER_STEPS } from "./symbol-pixels";

export interface Picture {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

// A look's pixels with, for each row, where its pixels that are not clear
// begin and end (one past the last; equal when the row is clear).
export interface Sprite {
  pixels: Uint8ClampedArray;
  width: number;
  height: number;
  spans: Int32Array;
}

export function rowSpans(rgba: Uint8ClampedArray, width: number, height: number): Int32Array {
  const spans = new Int32Array(2 * height);
  for (let y = 0; y < height; y++) {
    let first = width;
    let last = -1;
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3] === 0) continue;
      if (x < first) first = x;
      last = x;
    }
    spans[2 * y] = last < 0 ? 0 : first;
    spans[2 * y + 1] = last + 1;
  }
  return spans;
}

// Opaque black, as four bytes read at once.
const OPAQUE_BLACK = new Uint32Array(new Uint8ClampedArray([0, 0, 0, 255]).buffer)[0]!;

// For each number of steps, each level darkened by them, rounded as the
// darker copies round (symbol-pixels.ts).
const DARKENED = Array.from({ length: MOST_DARKER_STEPS + 1 }, (_, steps) =>
  new Uint8ClampedArray(256).map((_, level) => level * keptShare(steps)),
);

// Clears a rectangle of the picture.
export function clearPart(picture: Picture, part: { left: number; top: number; width: number; height: number }): void {
  const words = new Uint32Array(picture.data.buffer, picture.data.byteOffset, picture.width * picture.height);
  for (let y = part.top; y < part.top + part.height; y++) {
    const start = y * picture.width + part.left;
    words.fill(0, start, start + part.width);
  }
}

// Draws the sprite over the picture, its top-left corner at (left, top),
// its colours darkened by `steps`.
export function composeSprite(picture: Picture, sprite: Sprite, left: number, top: number, steps: number): void {
  const { data, width, height } = picture;
  const { pixels, spans } = sprite;
  const dark = DARKENED[steps]!;
  // Opaque pixels that darkening leaves as they are (black ones, or all
  // when not darkened) are copied four bytes at once.
  const from32 = new Uint32Array(pixels.buffer, pixels.byteOffset, pixels.length / 4);
  const to32 = new Uint32Array(data.buffer, data.byteOffset, width * height);
  const y0 = Math.max(0, -top);
  const y1 = Math.min(sprite.height, height - top);
  for (let y = y0; y < y1; y++) {
    const first = Math.max(spans[2 * y]!, -left);
    const end = Math.min(spans[2 * y + 1]!, width - left);
    let from = (y * sprite.width + first) * 4;
    let to = ((top + y) * width + left + first) * 4;
    for (let x = first; x < end; x++, from += 4, to += 4) {
      const a = pixels[from + 3]!;
      if (a === 0) continue;
      if (a === 255) {
        const word = from32[from >> 2]!;
        if (steps === 0 || word === OPAQUE_BLACK) {
          to32[to >> 2] = word;
          continue;
        }
      }
      const r = dark[pixels[from]!]!;
      const g = dark[pixels[from + 1]!]!;
      const b = dark[pixels[from + 2]!]!;
      const under = a === 255 ? 0 : (data[to + 3]! * (255 - a)) / 255;
      if (under === 0) {
        data[to] = r;
        data[to + 1] = g;
        data[to + 2] = b;
        data[to + 3] = a;
        continue;
      }
      const alpha = a + under;
      data[to] = (r * a + data[to]! * under) / alpha;
      data[to + 1] = (g * a + data[to + 1]! * under) / alpha;
      data[to + 2] = (b * a + data[to + 2]! * under) / alpha;
      data[to + 3] = alpha;
    }
  }
}
