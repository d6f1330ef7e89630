// A large site, for the floor-plan benchmark and the symbol comparison: 200
// locators (or as many as asked for) of five models, turned every way, on a
// 160 x 120 m floor under a scan-like picture.

import type { Floor, Locator } from "../../../ui/project/document";

export const FLOOR_SIZE = { width: 160, height: 120 };
const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];
export const LARGE_FLOOR_LOCATORS = 200;

// A scan-like picture of `width` x `height` pixels, walls and a grid, as a
// JPEG data URL.
export function scanDataUrl(width: number, height: number): string {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  const unit = width / 8000;
  ctx.fillStyle = "#f4f1e8";
  ctx.fillRect(0, 0, width, height);
  ctx.strokeStyle = "#303030";
  for (let x = 0; x < width; x += 400 * unit) {
    ctx.lineWidth = (6 + (Math.round(x / unit) % 3)) * unit;
    ctx.strokeRect(x + 20 * unit, 20 * unit, 360 * unit, height - 40 * unit);
  }
  for (let y = 0; y < height; y += 300 * unit) {
    ctx.beginPath();
    ctx.moveTo(0, y);
    ctx.lineTo(width, y);
    ctx.stroke();
  }
  return canvas.toDataURL("image/jpeg", 0.85);
}

// The floor, with the picture `dataUrl` of `pixels` across when given, and
// `count` locators. The locators stand on a 0.2 m grid, so that with the
// floor's origin on a whole pixel their middles are on whole pixels too at
// 10 % and at 100 %.
export function largeFloor(
  picture?: { dataUrl: string; width: number; height: number },
  count = LARGE_FLOOR_LOCATORS,
): Floor {
  let state = 4242;
  const rand = (): number => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const { width, height } = FLOOR_SIZE;
  const origin = { x: width / 2, y: height / 2 };
  const onGrid = (metres: number): number => Math.round(metres * 5) / 5;
  const locators: Locator[] = [];
  for (let i = 0; i < count; i++) {
    const model = MODELS[Math.floor(rand() * MODELS.length)]!;
    locators.push({
      id: (i + 1).toString(16).padStart(24, "0"),
      name: "L" + i,
      model,
      mac: "",
      locked: false,
      position: { x: onGrid(-origin.x + rand() * width), y: onGrid(-origin.y + rand() * height), z: 2 + rand() * 3 },
      angles: { yaw: rand() * 360 - 180, pitch: 0, roll: 0 },
    });
  }
  const images = picture
    ? [
        {
          id: "a".repeat(24),
          name: "Scan",
          dataUrl: picture.dataUrl,
          locked: false,
          x: -origin.x,
          y: -origin.y,
          width: picture.width,
          height: picture.height,
          scaleX: width / picture.width,
          scaleY: width / picture.width,
          rotation: 0,
        },
      ]
    : [];
  return {
    id: "large-floor",
    name: "Scan",
    width,
    height,
    origin,
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators,
    images,
    dimensions: [{ id: "d".repeat(24), name: "", points: [0, 0, 10, 0], locked: false }],
  };
}
