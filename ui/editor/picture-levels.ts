// Which copy of a large picture to draw and which part of it: a picture is
// kept at its own resolution and at halved ones, and each frame draws from
// the smallest copy that still has a pixel per screen pixel, and only the
// part that can be seen. Pure maths, no canvas.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

// Affine map a, b, c, d, e, f as in a canvas transform:
// x' = a x + c y + e, y' = b x + d y + f.
export interface Affine {
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
}

// Screen pixels per picture pixel along the picture's larger stretch.
export function screenPixelsPerPixel(m: Affine): number {
  return Math.max(Math.hypot(m.a, m.b), Math.hypot(m.c, m.d));
}

// The halving level: 0 is the picture itself, level k is 2^k times smaller.
// The deepest level whose pixels are still no larger than screen pixels.
export function levelFor(pixelsPerPixel: number, deepest: number): number {
  if (!(pixelsPerPixel > 0) || !Number.isFinite(pixelsPerPixel)) return 0;
  if (pixelsPerPixel >= 1) return 0;
  return Math.max(0, Math.min(deepest, Math.floor(Math.log2(1 / pixelsPerPixel))));
}

// How many halvings it takes to bring the picture under `smallest` pixels on
// its longer side.
export function levelCount(width: number, height: number, smallest = 256): number {
  let count = 1;
  let side = Math.max(width, height);
  while (side > smallest) {
    side /= 2;
    count += 1;
  }
  return count;
}

// The part of a picture of `size` (in its own units) that a canvas of
// `view` pixels shows through `m`, widened by a unit for the sampling at its
// edges; null when none of it is seen.
export function visiblePart(
  m: Affine,
  view: { width: number; height: number },
  size: { width: number; height: number },
): Box | null {
  const det = m.a * m.d - m.b * m.c;
  if (det === 0 || !Number.isFinite(det)) return null;
  const inv = (x: number, y: number): [number, number] => {
    const dx = x - m.e;
    const dy = y - m.f;
    return [(m.d * dx - m.c * dy) / det, (-m.b * dx + m.a * dy) / det];
  };
  const corners = [inv(0, 0), inv(view.width, 0), inv(0, view.height), inv(view.width, view.height)];
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  const left = Math.max(0, Math.floor(Math.min(...xs)) - 1);
  const top = Math.max(0, Math.floor(Math.min(...ys)) - 1);
  const right = Math.min(size.width, Math.ceil(Math.max(...xs)) + 1);
  const bottom = Math.min(size.height, Math.ceil(Math.max(...ys)) + 1);
  if (right <= left || bottom <= top) return null;
  return { x: left, y: top, width: right - left, height: bottom - top };
}

// The size of a picture's level k: each halving rounds up.
export function levelSize(width: number, height: number, k: number): { width: number; height: number } {
  let size = { width, height };
  for (let i = 0; i < k; i++)
    size = { width: Math.max(1, Math.ceil(size.width / 2)), height: Math.max(1, Math.ceil(size.height / 2)) };
  return size;
}

// A thumbnail's size: the picture scaled to cover `box` (as the panel's
// entry shows it, cropped to its box), never enlarged.
export function thumbnailSize(
  width: number,
  height: number,
  box: { width: number; height: number },
): { width: number; height: number } {
  const s = Math.min(1, Math.max(box.width / width, box.height / height));
  return { width: Math.max(1, Math.round(width * s)), height: Math.max(1, Math.round(height * s)) };
}

// The smallest of the levels `made` (level 0, the picture itself, always
// counts as made) that still has at least `wanted` pixels each way.
export function smallestLevelAtLeast(
  width: number,
  height: number,
  wanted: { width: number; height: number },
  made: (k: number) => boolean,
): number {
  let best = 0;
  for (let k = 1; k < levelCount(width, height); k++) {
    const size = levelSize(width, height, k);
    if (size.width < wanted.width || size.height < wanted.height) break;
    if (made(k)) best = k;
  }
  return best;
}
