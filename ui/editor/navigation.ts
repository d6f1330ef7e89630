// Stage positions that centre a floor point; the zoom never changes here.
// `view` is the stage's size in pixels, `scale` its scale.

import type { Point, Size } from "./zoom";

export interface FloorFrame {
  width: number;
  height: number;
  origin: Point;
}

// The floor point (x, y) in the middle of the view.
export function positionCentering(view: Size, scale: number, x: number, y: number): Point {
  return { x: view.width / 2 - x * scale, y: view.height / 2 - y * scale };
}

// The origin in the middle of the view.
export function centerPosition(view: Size): Point {
  return { x: view.width / 2, y: view.height / 2 };
}

// The far end of the X axis in the middle of the view.
export function xAxisPosition(view: Size, scale: number, floor: FloorFrame): Point {
  return positionCentering(view, scale, floor.width - floor.origin.x, 0);
}

// The far end of the Y axis in the middle of the view.
export function yAxisPosition(view: Size, scale: number, floor: FloorFrame): Point {
  return positionCentering(view, scale, 0, floor.height - floor.origin.y);
}
