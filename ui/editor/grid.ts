// The grid and the axes of a floor, drawn in metres into a group.

import Konva from "konva";
import type { Floor } from "../project/document";
import { axisEnds, GRID_COLOR_FAINT, GRID_COLOR_STRONG, GRID_LINE_WIDTH, gridLines } from "./grid-lines";

export const GRID_NAME = "grid";
export const AXES_NAME = "axes";
const AXIS_LINE_WIDTH = 0.01;
const ARROW_HEAD = 0.3;

type FloorShape = Pick<Floor, "width" | "height" | "origin">;

export function drawGrid(group: Konva.Group, floor: FloorShape): Konva.Group {
  const grid = new Konva.Group({ name: GRID_NAME, listening: false, x: -floor.origin.x, y: -floor.origin.y });
  const { vertical, horizontal } = gridLines(floor);
  for (const line of [...vertical, ...horizontal]) {
    grid.add(
      new Konva.Line({
        points: line.points,
        stroke: line.strong ? GRID_COLOR_STRONG : GRID_COLOR_FAINT,
        strokeWidth: GRID_LINE_WIDTH,
        listening: false,
        perfectDrawEnabled: false,
      }),
    );
  }
  group.add(grid);
  return grid;
}

export function drawAxes(group: Konva.Group, floor: FloorShape): Konva.Group {
  const ends = axisEnds(floor);
  const axes = new Konva.Group({ name: AXES_NAME });
  const arrow = (to: { x: number; y: number }, color: string): Konva.Arrow =>
    new Konva.Arrow({
      points: [0, 0, to.x, to.y],
      stroke: color,
      fill: color,
      strokeWidth: AXIS_LINE_WIDTH,
      pointerLength: ARROW_HEAD,
      pointerWidth: ARROW_HEAD,
      perfectDrawEnabled: false,
    });
  axes.add(arrow(ends.x, "red"), arrow(ends.y, "green"));
  group.add(axes);
  return axes;
}

// Replaces the grid and the axes in `group` by those of the floor's current
// size and origin.
export function redrawGridAndAxes(group: Konva.Group, floor: FloorShape): void {
  for (const child of [...group.getChildren()]) {
    const name = child.name();
    if (name === GRID_NAME || name === AXES_NAME) child.destroy();
  }
  drawGrid(group, floor);
  drawAxes(group, floor);
}
