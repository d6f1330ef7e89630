// The symbols' halos added up, on plain arrays.
//
// A halo is a faint, wide shadow: a level or a few of black over hundreds of
// pixels. Drawn one by one, two hundred of them cover a zoomed-out drawing
// many times over; instead their alphas are added up over squares of
// HALO_STEP x HALO_STEP device pixels (a halo changes by less than a level
// over that many pixels), smoothed onto blocks of BLOCK x BLOCK pixels and
// drawn as one picture of black. A halo also darkens the symbols drawn before
// it: `whiteUnderLaterHalos` tells how white stays at each symbol's middle
// under the halos drawn after it, one after the other with the canvas's own
// rounding.

export const HALO_STEP = 16;

// The picture's blocks; from one block to the next the halos change by a
// level at the most, as the canvas's own 8 bits step anyway.
export const BLOCK = 8;

// A halo as the canvas blurs it, cropped to the pixels it darkens.
export interface Halo {
  // Its alpha, row by row, and its top-left corner from the symbol's middle.
  alpha: Uint8Array;
  width: number;
  height: number;
  dx: number;
  dy: number;
  // Its alpha, as a share of full, averaged over HALO_STEP x HALO_STEP
  // pixels from its top-left corner.
  coarse: Float32Array;
  coarseWidth: number;
  coarseHeight: number;
}

// The halo of the alpha `alpha` (`width` x `height`), its top-left corner at
// (dx, dy) from the symbol's middle.
export function haloFromAlpha(alpha: Uint8Array, width: number, height: number, dx: number, dy: number): Halo {
  const coarseWidth = Math.ceil(width / HALO_STEP);
  const coarseHeight = Math.ceil(height / HALO_STEP);
  const coarse = new Float32Array(coarseWidth * coarseHeight);
  for (let y = 0; y < height; y++) {
    const to = Math.floor(y / HALO_STEP) * coarseWidth;
    for (let x = 0; x < width; x++) {
      coarse[to + Math.floor(x / HALO_STEP)]! += alpha[y * width + x]! / 255 / HALO_STEP ** 2;
    }
  }
  return { alpha, width, height, dx, dy, coarse, coarseWidth, coarseHeight };
}

// A symbol's halo at its middle (x, y), whole device pixels from the group's
// origin, in the run of symbols `segment`.
export interface HaloAt {
  halo: Halo | null;
  x: number;
  y: number;
  segment: number;
}

// A region of HALO_STEP x HALO_STEP squares, its top-left corner at (left,
// top) device pixels from the group's origin.
export interface HaloRegion {
  left: number;
  top: number;
  columns: number;
  rows: number;
}

// The region that covers a canvas `width` x `height` and `margin` pixels
// around it, the group's origin at (ox, oy) on the canvas.
export function haloRegion(ox: number, oy: number, width: number, height: number, margin: number): HaloRegion {
  return {
    left: Math.floor((-ox - margin) / HALO_STEP) * HALO_STEP,
    top: Math.floor((-oy - margin) / HALO_STEP) * HALO_STEP,
    columns: Math.ceil((width + 2 * margin) / HALO_STEP) + 2,
    rows: Math.ceil((height + 2 * margin) / HALO_STEP) + 2,
  };
}

// Whether the region covers the canvas with the group's origin at (ox, oy).
export function regionCovers(region: HaloRegion, ox: number, oy: number, width: number, height: number): boolean {
  return (
    ox + region.left <= 0 &&
    oy + region.top <= 0 &&
    ox + region.left + region.columns * HALO_STEP >= width &&
    oy + region.top + region.rows * HALO_STEP >= height
  );
}

// The alphas of the halos of `segment` added up over the region's squares,
// each halo put on the square nearest its corner; into `sums` when it is
// large enough. Null when no halo reaches the region.
export function sumHalos(
  placed: readonly HaloAt[],
  segment: number,
  region: HaloRegion,
  sums?: Float32Array<ArrayBuffer>,
): Float32Array<ArrayBuffer> | null {
  const { left, top, columns, rows } = region;
  const out = sums && sums.length >= columns * rows ? sums : new Float32Array(columns * rows);
  out.fill(0, 0, columns * rows);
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
      for (let column = u0; column < u1; column++) out[to + column]! += coarse[from + column]!;
    }
  }
  return any ? out : null;
}

// The sums smoothed onto blocks as a canvas smooths a picture it enlarges:
// each block takes the sums at its middle, weighed between the four nearest,
// up to full. Black pixels, `columns` x `rows` squares of HALO_STEP / BLOCK
// blocks each, RGBA with only the alpha set (rounded as a clamped array
// rounds).
export function blocksOfSums(sums: Float32Array, columns: number, rows: number): Uint8ClampedArray<ArrayBuffer> {
  const perBlock = HALO_STEP / BLOCK;
  const across = columns * perBlock;
  const down = rows * perBlock;
  const data = new Uint8ClampedArray(across * down * 4);
  const from = new Int32Array(across);
  const weight = new Float32Array(across);
  for (let m = 0; m < across; m++) {
    const at = Math.min(columns - 1, Math.max(0, (m + 0.5) / perBlock - 0.5));
    from[m] = Math.max(0, Math.min(columns - 2, Math.floor(at)));
    weight[m] = at - from[m]!;
  }
  const line = new Float32Array(columns);
  for (let n = 0; n < down; n++) {
    const at = Math.min(rows - 1, Math.max(0, (n + 0.5) / perBlock - 0.5));
    const row = Math.max(0, Math.min(rows - 2, Math.floor(at)));
    const wy = at - row;
    const upper = row * columns;
    const lower = Math.min(rows - 1, row + 1) * columns;
    for (let i = 0; i < columns; i++) {
      const value = sums[upper + i]! + (sums[lower + i]! - sums[upper + i]!) * wy;
      line[i] = 255 * Math.min(1, value);
    }
    let at4 = n * across * 4 + 3;
    for (let m = 0; m < across; m++, at4 += 4) {
      const i = from[m]!;
      const left = line[i]!;
      const right = line[Math.min(columns - 1, i + 1)]!;
      data[at4] = left + (right - left) * weight[m]!;
    }
  }
  return data;
}

// How white stays at each symbol's middle under the halos of the later
// symbols of its segment, each halo blended over it in turn by `blend` (the
// level d under black of alpha a, as the canvas rounds it; 0 stays 0).
export function whiteUnderLaterHalos(placed: readonly HaloAt[], blend: (d: number, a: number) => number): Uint8Array {
  const count = placed.length;
  const whites = new Uint8Array(count).fill(255);
  // Each symbol's middle, and where its segment begins.
  const xs = new Int32Array(count);
  const ys = new Int32Array(count);
  const segmentStart = new Int32Array(count);
  for (let i = 0; i < count; i++) {
    const { x, y, segment } = placed[i]!;
    xs[i] = x;
    ys[i] = y;
    segmentStart[i] = i > 0 && placed[i - 1]!.segment === segment ? segmentStart[i - 1]! : i;
  }
  // Halo by halo, so that each halo's alpha is read while at hand; each
  // symbol still meets the halos after it in their order.
  for (let j = 1; j < count; j++) {
    const halo = placed[j]!.halo;
    if (!halo) continue;
    const { alpha, width, height } = halo;
    const left = xs[j]! + halo.dx;
    const top = ys[j]! + halo.dy;
    for (let i = segmentStart[j]!; i < j; i++) {
      // Unsigned, a place left of or above the box is past its far side.
      const u = xs[i]! - left;
      if (u >>> 0 >= width) continue;
      const v = ys[i]! - top;
      if (v >>> 0 >= height) continue;
      const a = alpha[v * width + u]!;
      if (a !== 0) whites[i] = blend(whites[i]!, a);
    }
  }
  return whites;
}
