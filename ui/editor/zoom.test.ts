import { describe, expect, it } from "vitest";
import {
  clampScale,
  constantNodeScale,
  MAX_STAGE_SCALE,
  MIN_STAGE_SCALE,
  positionAboutPointer,
  scaleOfPercent,
  screenSize,
  stageSizeFor,
  steppedScale,
  wheelDirection,
  zoomOfScale,
} from "./zoom";

describe("wheel direction", () => {
  it.each([
    [120, false, -1, "away from the user zooms out"],
    [-120, false, 1, "towards the user zooms in"],
    [0, false, 1, "a purely horizontal scroll zooms in"],
    [120, true, 1, "Ctrl + away zooms in"],
    [-120, true, -1, "Ctrl + towards zooms out"],
    [0, true, -1, "Ctrl inverts a zero delta too"],
  ])("delta %d ctrl %s → %d (%s)", (delta, ctrl, direction) => {
    expect(wheelDirection(delta, ctrl)).toBe(direction);
  });
});

describe("zoom steps and limits", () => {
  it("has its limits at 1 % and 1000 %", () => {
    expect(MIN_STAGE_SCALE).toBe(0.5);
    expect(MAX_STAGE_SCALE).toBe(500);
  });

  it.each([
    [50, 1, 55],
    [50, -1, 50 / 1.1],
    [500, 1, 500],
    [480, 1, 500],
    [0.5, -1, 0.5],
    [0.52, -1, 0.5],
    [500, -1, 500 / 1.1],
  ])("scale %d, direction %d → %d", (scale, direction, expected) => {
    expect(steppedScale(scale, direction as 1 | -1)).toBeCloseTo(expected, 10);
  });

  it("clamps only outside the limits", () => {
    expect(clampScale(600)).toBe(500);
    expect(clampScale(0.1)).toBe(0.5);
    expect(clampScale(123)).toBe(123);
  });

  it("reads zoom as scale ÷ 50 and presets as percent", () => {
    expect(zoomOfScale(500)).toBe(10);
    expect(zoomOfScale(0.5)).toBe(0.01);
    expect(scaleOfPercent(250)).toBe(125);
    expect(zoomOfScale(scaleOfPercent(250))).toBe(2.5);
  });

  it("keeps the floor point under the pointer", () => {
    const position = { x: 300, y: 200 };
    const pointer = { x: 410, y: 95 };
    const scale = 50;
    const next = 55;
    const floorPoint = { x: (pointer.x - position.x) / scale, y: (pointer.y - position.y) / scale };
    const moved = positionAboutPointer(position, pointer, scale, next);
    expect(moved.x + floorPoint.x * next).toBeCloseTo(pointer.x, 10);
    expect(moved.y + floorPoint.y * next).toBeCloseTo(pointer.y, 10);
    // At a limit the scale stays, and so does the view.
    expect(positionAboutPointer(position, pointer, 500, 500)).toEqual(position);
  });
});

describe("constant screen sizes", () => {
  it.each([0.5, 50, 125, 500])("at scale %d", (scale) => {
    expect(screenSize(30, scale) * scale).toBeCloseTo(30, 9);
    expect(screenSize(2, scale) * scale).toBeCloseTo(2, 9);
    // A 0.6-unit symbol shows 30 px, a 1-unit symbol 50 px.
    expect(0.6 * constantNodeScale(scale) * scale).toBeCloseTo(30, 9);
    expect(1 * constantNodeScale(scale) * scale).toBeCloseTo(50, 9);
  });

  it("leaves room for the sidebar, title bar and status bar", () => {
    expect(stageSizeFor(1200, 700)).toEqual({ width: 1128, height: 640 });
  });
});
