// The lines of a floor's grid and the ends of its axes, as plain numbers.
// Grid lines are measured from the floor's top-left corner (the grid group is
// offset by the origin); axes start at the origin.

import type { FloorFrame } from "./navigation";

export const GRID_COLOR_STRONG = "#3672B8";
export const GRID_COLOR_FAINT = "#3672B888";
export const GRID_LINE_WIDTH = 0.01;
// Every fifth line is drawn in the strong colour.
export const GRID_STRONG_EVERY = 5;
export const AXIS_OVERSHOOT = 0.3;

export interface GridLine {
  // [x1, y1, x2, y2] from the floor's top-left corner, metres.
  points: [number, number, number, number];
  strong: boolean;
}

export interface GridLines {
  vertical: GridLine[];
  horizontal: GridLine[];
}

// Whole metres 0, 1, … up to the largest whole number not above `limit`.
function wholeMetres(limit: number): number[] {
  const last = Number.isFinite(limit) ? Math.floor(limit) : -1;
  const out: number[] = [];
  for (let i = 0; i <= last; i++) out.push(i);
  return out;
}

export function gridLines(floor: { width: number; height: number }): GridLines {
  const strong = (i: number): boolean => i % GRID_STRONG_EVERY === 0;
  return {
    vertical: wholeMetres(floor.width).map((x) => ({ points: [x, 0, x, floor.height], strong: strong(x) })),
    horizontal: wholeMetres(floor.height).map((y) => ({ points: [0, y, floor.width, y], strong: strong(y) })),
  };
}

export interface AxisEnds {
  // Both arrows start at the origin, (0, 0) in floor coordinates.
  x: { x: number; y: number };
  y: { x: number; y: number };
}

export function axisEnds(floor: FloorFrame): AxisEnds {
  return {
    x: { x: floor.width - floor.origin.x + AXIS_OVERSHOOT, y: 0 },
    y: { x: 0, y: floor.height - floor.origin.y + AXIS_OVERSHOOT },
  };
}
