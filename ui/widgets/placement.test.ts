import { describe, expect, it } from "vitest";
import { contextMenuEdges, dropdownEdges } from "./placement";

const view = { width: 800, height: 600 };
const menu = { width: 200, height: 150 };

describe("dropdownEdges", () => {
  it.each([
    ["room below and right", { left: 100, bottom: 40, width: 50 }, { left: 100, right: null, top: 40, bottom: null }],
    // 200 + 650 > 800: right edges level, 800 - 650 - 50 = 100 from the window's right
    ["near the right edge", { left: 650, bottom: 40, width: 50 }, { left: null, right: 100, top: 40, bottom: null }],
    // 150 + 580 > 600: bottom edges level, covering the trigger
    ["at the bottom", { left: 100, bottom: 580, width: 50 }, { left: 100, right: null, top: null, bottom: 20 }],
    ["fits exactly", { left: 600, bottom: 450, width: 50 }, { left: 600, right: null, top: 450, bottom: null }],
    ["one pixel over", { left: 601, bottom: 451, width: 50 }, { left: null, right: 149, top: null, bottom: 149 }],
  ])("%s", (_name, trigger, expected) => {
    expect(dropdownEdges(trigger, menu, view)).toEqual(expected);
  });
});

describe("contextMenuEdges", () => {
  it.each([
    ["room", 100, 100, { overflowRight: false, overflowBottom: false, left: 100, right: null, top: 100, bottom: null }],
    [
      "10 px from the right edge",
      790,
      100,
      { overflowRight: true, overflowBottom: false, left: null, right: 10, top: 100, bottom: null },
    ],
    [
      "near the bottom",
      100,
      590,
      { overflowRight: false, overflowBottom: true, left: 100, right: null, top: null, bottom: 10 },
    ],
    [
      "fits exactly",
      600,
      450,
      { overflowRight: false, overflowBottom: false, left: 600, right: null, top: 450, bottom: null },
    ],
    ["corner", 799, 599, { overflowRight: true, overflowBottom: true, left: null, right: 1, top: null, bottom: 1 }],
  ])("%s", (_name, x, y, expected) => {
    expect(contextMenuEdges(x, y, menu, view)).toEqual(expected);
  });
});
