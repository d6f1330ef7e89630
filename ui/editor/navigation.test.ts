import { describe, expect, it } from "vitest";
import { centerPosition, positionCentering, xAxisPosition, yAxisPosition } from "./navigation";

const view = { width: 1000, height: 600 };
const floor = { width: 30, height: 20, origin: { x: 10, y: 10 } };

// The screen pixel of floor point p for a stage at `position` and `scale`.
const onScreen = (position: { x: number; y: number }, scale: number, p: { x: number; y: number }) => ({
  x: position.x + scale * p.x,
  y: position.y + scale * p.y,
});

describe("navigation", () => {
  it("puts the origin in the middle", () => {
    expect(centerPosition(view)).toEqual({ x: 500, y: 300 });
  });

  it.each([
    ["X axis end", xAxisPosition(view, 50, floor), { x: 20, y: 0 }, 50],
    ["Y axis end", yAxisPosition(view, 80, floor), { x: 0, y: 10 }, 80],
    [
      "X axis with origin on the left edge",
      xAxisPosition(view, 50, { ...floor, origin: { x: 0, y: 4 } }),
      { x: 30, y: 0 },
      50,
    ],
    ["any point", positionCentering(view, 7, -3.5, 12), { x: -3.5, y: 12 }, 7],
  ])("centres the %s", (_what, position, point, scale) => {
    const centre = onScreen(position, scale, point);
    expect(centre.x).toBeCloseTo(500, 9);
    expect(centre.y).toBeCloseTo(300, 9);
  });
});
