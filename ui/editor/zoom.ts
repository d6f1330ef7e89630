// Zoom and screen-size arithmetic of the drawing. The stage scale is always
// PIXELS_PER_METRE × zoom on both axes; the zoom other parts see is scale ÷ 50.

export const PIXELS_PER_METRE = 50;
export const ZOOM_STEP = 1.1;
export const ZOOM_UPPER_LIMIT = 10;
export const ZOOM_LOWER_LIMIT = 0.01;
export const MAX_STAGE_SCALE = PIXELS_PER_METRE * ZOOM_UPPER_LIMIT;
export const MIN_STAGE_SCALE = PIXELS_PER_METRE * ZOOM_LOWER_LIMIT;

// Frame around the drawing: sidebar width, title bar and status bar heights.
export const SIDEBAR_WIDTH = 72;
export const TITLEBAR_HEIGHT = 36;
export const STATUSBAR_HEIGHT = 24;

export type ZoomDirection = 1 | -1;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export function stageSizeFor(innerWidth: number, innerHeight: number): Size {
  return { width: innerWidth - SIDEBAR_WIDTH, height: innerHeight - TITLEBAR_HEIGHT - STATUSBAR_HEIGHT };
}

// +1 zooms in, -1 out. A wheel turned away from the user (positive delta)
// zooms out; Ctrl inverts. A zero delta (horizontal scroll) zooms in.
export function wheelDirection(deltaY: number, ctrlKey: boolean): ZoomDirection {
  const out = deltaY > 0;
  return out !== ctrlKey ? -1 : 1;
}

export function clampScale(scale: number): number {
  return Math.min(MAX_STAGE_SCALE, Math.max(MIN_STAGE_SCALE, scale));
}

// The scale one step further in `direction`, kept within the limits.
export function steppedScale(scale: number, direction: ZoomDirection): number {
  return clampScale(direction > 0 ? scale * ZOOM_STEP : scale / ZOOM_STEP);
}

// Stage position that keeps the floor point under `pointer` in place when the
// scale changes from `scale` to `nextScale`.
export function positionAboutPointer(position: Point, pointer: Point, scale: number, nextScale: number): Point {
  const qx = (pointer.x - position.x) / scale;
  const qy = (pointer.y - position.y) / scale;
  return { x: pointer.x - qx * nextScale, y: pointer.y - qy * nextScale };
}

export function zoomOfScale(scale: number): number {
  return scale / PIXELS_PER_METRE;
}

export function scaleOfPercent(percent: number): number {
  return (percent / 100) * PIXELS_PER_METRE;
}

// A size in floor units that shows as `pixels` screen pixels at `scale`.
export function screenSize(pixels: number, scale: number): number {
  return pixels / scale;
}

// Node scale that keeps a drawing made in symbol units (one unit = one metre
// at 100 %) at the same pixel size whatever the stage scale.
export function constantNodeScale(scale: number): number {
  return PIXELS_PER_METRE / scale;
}
