import { EMPTY_SELECTION, clickSelection, isToggleClick, type ClickKeys, type SelectionState } from "./selection";
import { describe, expect, it } from "vitest";

const plain: ClickKeys = { meta: false, ctrl: false, shift: false };
const ctrl: ClickKeys = { ...plain, ctrl: true };
const meta: ClickKeys = { ...plain, meta: true };
const shift: ClickKeys = { ...plain, shift: true };

type Click = [index: number, keys: ClickKeys];

function run(clicks: readonly Click[], platform: string, rowCount = 10): SelectionState {
  return clicks.reduce<SelectionState>(
    (state, [index, keys]) => clickSelection(state, index, keys, platform, rowCount),
    EMPTY_SELECTION,
  );
}

const sorted = (state: SelectionState) => [...state.rows].sort((a, b) => a - b);

describe("toggle modifier", () => {
  it.each([
    ["windows", ctrl, true],
    ["windows", meta, false],
    ["windows", { ...plain, ctrl: true, meta: true }, false],
    ["linux", ctrl, true],
    ["macos", meta, true],
    ["macos", ctrl, false],
    ["macos", { ...plain, ctrl: true, meta: true }, false],
    ["", ctrl, true],
  ])("on %s with %o toggles: %s", (platform, keys, toggles) => {
    expect(isToggleClick(keys, platform)).toBe(toggles);
  });
});

describe("click selection", () => {
  it.each<[string, string, Click[], number[], number[]]>([
    ["a plain click selects one row", "windows", [[3, plain]], [3], [3]],
    [
      "Control adds a row",
      "windows",
      [
        [1, plain],
        [5, ctrl],
      ],
      [1, 5],
      [1, 5],
    ],
    [
      "Control on a selected row removes it",
      "windows",
      [
        [1, ctrl],
        [5, ctrl],
        [1, ctrl],
      ],
      [5],
      [5],
    ],
    [
      "the meta key acts as a plain click",
      "windows",
      [
        [1, plain],
        [5, meta],
      ],
      [5],
      [5],
    ],
    [
      "Control with meta acts as a plain click",
      "windows",
      [
        [1, plain],
        [5, { ...ctrl, meta: true }],
      ],
      [5],
      [5],
    ],
    [
      "Command adds a row on macOS",
      "macos",
      [
        [1, plain],
        [5, meta],
      ],
      [1, 5],
      [1, 5],
    ],
    [
      "Control acts as a plain click on macOS",
      "macos",
      [
        [1, plain],
        [5, ctrl],
      ],
      [5],
      [5],
    ],
    ["Shift from nothing selects from row 0", "windows", [[4, shift]], [0, 1, 2, 3, 4], [4]],
    [
      "the anchor stays for the next Shift-click",
      "windows",
      [
        [4, shift],
        [2, shift],
      ],
      [2, 3, 4],
      [4],
    ],
    [
      "Shift ranges from the last added row",
      "windows",
      [
        [6, plain],
        [2, ctrl],
        [4, shift],
      ],
      [2, 3, 4],
      [6, 2],
    ],
    [
      "a plain click after toggles keeps one row",
      "windows",
      [
        [1, ctrl],
        [5, ctrl],
        [3, plain],
      ],
      [3],
      [3],
    ],
    [
      "the toggle wins over Shift",
      "windows",
      [
        [1, plain],
        [5, { ...ctrl, shift: true }],
      ],
      [1, 5],
      [1, 5],
    ],
    [
      "toggling off a row a Shift range selected",
      "windows",
      [
        [3, shift],
        [1, ctrl],
      ],
      [0, 2, 3],
      [3],
    ],
  ])("%s (%s)", (_name, platform, clicks, rows, list) => {
    const state = run(clicks, platform);
    expect(sorted(state)).toEqual(rows);
    expect(state.list).toEqual(list);
  });

  it("keeps a Shift range inside the table", () => {
    expect(sorted(run([[9, shift]], "windows", 4))).toEqual([0, 1, 2, 3]);
  });
});
