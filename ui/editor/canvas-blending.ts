// What the canvas makes of a level under black of a small alpha, measured
// once on a canvas like the layers': canvases round such blends each in a
// way of their own (to the nearest in WebKitGTK, down in chromium).

// Blends of alpha up to BLEND_ROWS - 1 are measured; above, the canvas's
// rounding no longer shows in the halos.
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
