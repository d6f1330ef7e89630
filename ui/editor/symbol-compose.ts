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

// A look's pixels cut into runs along its rows: of opaque black (which
// darkening leaves black, filled four bytes at once) and of other pixels
// that are not clear; clear pixels lie in no run.
export interface Sprite {
  pixels: Uint8ClampedArray;
  width: number;
  height: number;
  // Four numbers a run: its row, first pixel, one past its last, and 1 for
  // black or 0.
  runs: Int32Array;
}

export function spriteOf(pixels: Uint8ClampedArray, width: number, height: number): Sprite {
  const words = new Uint32Array(pixels.buffer, pixels.byteOffset, width * height);
  const runs: number[] = [];
  for (let y = 0; y < height; y++) {
    let x = 0;
    while (x < width) {
      const word = words[y * width + x]!;
      if (word === 0) {
        x++;
        continue;
      }
      const black = word === OPAQUE_BLACK;
      let end = x + 1;
      while (end < width) {
        const next = words[y * width + end]!;
        if (next === 0 || (next === OPAQUE_BLACK) !== black) break;
        end++;
      }
      runs.push(y, x, end, black ? 1 : 0);
      x = end;
    }
  }
  return { pixels, width, height, runs: Int32Array.from(runs) };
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
  const { pixels, runs } = sprite;
  const dark = DARKENED[steps]!;
  const from32 = new Uint32Array(pixels.buffer, pixels.byteOffset, pixels.length / 4);
  const to32 = new Uint32Array(data.buffer, data.byteOffset, width * height);
  for (let k = 0; k < runs.length; k += 4) {
    const y = top + runs[k]!;
    if (y < 0 || y >= height) continue;
    const first = Math.max(runs[k + 1]!, -left);
    const end = Math.min(runs[k + 2]!, width - left);
    if (first >= end) continue;
    const row = y * width + left;
    if (runs[k + 3] === 1) {
      to32.fill(OPAQUE_BLACK, row + first, row + end);
      continue;
    }
    let from = (runs[k]! * sprite.width + first) * 4;
    let to = (row + first) * 4;
    for (let x = first; x < end; x++, from += 4, to += 4) {
      const a = pixels[from + 3]!;
      if (a === 0) continue;
      if (steps === 0 && a === 255) {
        to32[to >> 2] = from32[from >> 2]!;
        continue;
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
