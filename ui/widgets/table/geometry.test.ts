import {
  HEADER_HEIGHT,
  clampOffset,
  fixedPartWidth,
  horizontalBar,
  middleContentWidth,
  partWidths,
  usableWidth,
  verticalBar,
} from "./geometry";
import { describe, expect, it } from "vitest";

const cols = (...widths: number[]) => widths.map((width) => ({ width }));

describe("table geometry", () => {
  it("sizes the parts of a device list", () => {
    // Two key columns, nine middle columns of 845 px in all, one status column.
    const middle = cols(120, 100, 95, 90, 90, 90, 90, 85, 85);
    expect(middle.reduce((sum, c) => sum + c.width, 0)).toBe(845);
    expect(fixedPartWidth(cols(112, 50))).toBe(236);
    expect(fixedPartWidth(cols(150))).toBe(187);
    expect(middleContentWidth(middle)).toBe(1157);
    expect(partWidths(cols(112, 50), middle, cols(150), 1500)).toEqual({
      left: 236,
      right: 187,
      content: 1157,
      visible: 1500 - 236 - 187,
    });
  });

  it("raises the middle content to the visible width when it is narrower", () => {
    expect(partWidths([], cols(10), [], 400)).toEqual({ left: 0, right: 0, content: 400, visible: 400 });
    expect(middleContentWidth([])).toBe(0);
  });

  it.each([
    [-40, 0],
    [Number.NaN, 0],
    [0, 0],
    [12.5, 12.5],
  ])("counts a column width of %s as %s", (width, usable) => {
    expect(usableWidth(width)).toBe(usable);
  });

  it("keeps a column narrowed below zero from shrinking its neighbours' space", () => {
    expect(fixedPartWidth(cols(-100, 50))).toBe(0 + 16 + 50 + 16 + 2 * 21);
  });

  it.each([
    // offset, delta, lowest, result
    [0, 30, -100, -30],
    [-30, 200, -100, -100],
    [-30, -200, -100, 0],
    [0, -5, -100, 0],
    [-100, 0, -60, -60],
  ])("moves offset %s by %s within [%s, 0] to %s", (offset, delta, lowest, result) => {
    expect(clampOffset(offset, delta, lowest)).toBe(result);
  });

  // A 200 px high table: a middle body of 168 px below the 32 px header and
  // 20 rows of 24 px (480 px). The bar is (168 - 32) x 168 / 480 = 47.6 px
  // high and travels from the header (offset 0) to the bottom edge (offset
  // -312, the rows' last pixel shown).
  it.each([
    [0, 32],
    [-156, 92.2],
    [-312, 152.4],
  ])("draws the vertical bar of a 20-row table at offset %s from %s px", (offset, start) => {
    expect(HEADER_HEIGHT).toBe(32);
    const bar = verticalBar(offset, 168, 480);
    expect(bar.length).toBeCloseTo(47.6, 9);
    expect(bar.start).toBeCloseTo(start, 9);
  });

  it("draws the horizontal bar across the whole element width", () => {
    expect(horizontalBar(0, 800, 400, 1000)).toEqual({ start: 0, length: 320 });
    const end = horizontalBar(400 - 1000, 800, 400, 1000);
    expect(end.start + end.length).toBeCloseTo(800);
  });
});
