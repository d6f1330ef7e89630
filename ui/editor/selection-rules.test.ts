import { describe, expect, it } from "vitest";
import type { Dimension, Floor, Locator, PlanImage } from "../project/document";
import { emptyFloor } from "../project/samples";
import {
  boxesMeet,
  clickedSelection,
  isDrawnBand,
  locatorBox,
  normalizedRect,
  selectionView,
  type SelectedEntry,
} from "./selection-rules";

const locator = (id: string): Locator => ({
  id,
  name: id,
  model: "LX320-M2",
  mac: "",
  locked: false,
  position: { x: 0, y: 0, z: 3 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
});
const image = (id: string): PlanImage => ({ id, name: id, dataUrl: "", locked: false, x: 0, y: 0 });
const dimension = (id: string): Dimension => ({ id, name: id, points: [0, 0, 1, 0], locked: false });

const floor: Floor = emptyFloor("F", {
  locators: [locator("L1"), locator("L2")],
  images: [image("I1"), image("I2")],
  dimensions: [dimension("D1"), dimension("D2")],
});

const entry = (id: string, editType: string, locked = false): SelectedEntry => ({ id, editType, locked });
const L1 = entry("L1", "locator");
const L2 = entry("L2", "locator");
const I1 = entry("I1", "image");
const I2 = entry("I2", "image");
const D1 = entry("D1", "dimension");
const D2 = entry("D2", "dimension");

describe("the editor and handles a selection gets", () => {
  const cases: [string, SelectedEntry[], string, unknown, [boolean, boolean, boolean]][] = [
    ["nothing", [], "floor", floor, [false, false, false]],
    ["one locator", [L1], "locator", floor.locators[0], [true, false, true]],
    ["one picture", [I1], "image", floor.images[0], [true, true, true]],
    ["one dimension", [D1], "dimension", floor.dimensions[0], [false, false, false]],
    ["two locators", [L2, L1], "locators", [floor.locators[1], floor.locators[0]], [false, false, true]],
    ["two pictures", [I1, I2], "images", floor.images, [true, true, true]],
    // No editor shows several dimensions: the old editor must not stay.
    ["two dimensions", [D1, D2], "multiTypes", undefined, [false, false, true]],
    ["mixed kinds", [L1, I1], "multiTypes", undefined, [false, false, true]],
    ["a locked picture among two", [I1, entry("I2", "image", true)], "images", floor.images, [false, false, true]],
    ["a locked locator", [entry("L1", "locator", true)], "locator", floor.locators[0], [false, false, true]],
    ["one locator whose record is gone", [entry("gone", "locator")], "none", undefined, [false, false, false]],
    [
      "several whose records are gone",
      [entry("x", "image"), entry("y", "image")],
      "none",
      undefined,
      [false, false, false],
    ],
    [
      "a list that lost one record",
      [L1, entry("gone", "locator")],
      "locators",
      [floor.locators[0]],
      [false, false, true],
    ],
  ];
  it.each(cases)("%s", (_name, entries, kind, payload, [rotate, resize, frame]) => {
    const view = selectionView(floor, entries);
    expect(view.edit.kind).toBe(kind);
    expect("payload" in view.edit ? view.edit.payload : undefined).toEqual(payload);
    expect(view.options).toEqual({ rotate, resize, frame });
  });
});

describe("the band", () => {
  it("is the same rectangle drawn either way", () => {
    expect(normalizedRect({ x: 5, y: 1 }, { x: 2, y: 4 })).toEqual({ x: 2, y: 1, width: 3, height: 3 });
    expect(normalizedRect({ x: 2, y: 4 }, { x: 5, y: 1 })).toEqual({ x: 2, y: 1, width: 3, height: 3 });
  });

  it.each([
    [{ x: 0, y: 0, width: 0, height: 0 }, false],
    [{ x: 0, y: 0, width: 2, height: 0 }, true],
    [{ x: 0, y: 0, width: 0, height: 2 }, true],
    [{ x: 0, y: 0, width: 2, height: 2 }, true],
  ])("counts %o as drawn: %s", (band, drawn) => {
    expect(isDrawnBand(band)).toBe(drawn);
  });

  it("takes boxes that overlap or only touch it", () => {
    const band = { x: 0, y: 0, width: 2, height: 2 };
    expect(boxesMeet(band, { x: 2, y: 2, width: 1, height: 1 })).toBe(true);
    expect(boxesMeet(band, { x: 1, y: -1, width: 0.5, height: 5 })).toBe(true);
    expect(boxesMeet(band, { x: 2.001, y: 0, width: 1, height: 1 })).toBe(false);
    // A band flat in one direction still meets what it crosses.
    expect(boxesMeet({ x: 0, y: 1, width: 5, height: 0 }, { x: 2, y: 0, width: 1, height: 2 })).toBe(true);
  });

  it("sees a locator as its symbol's square at the current zoom", () => {
    // A standard symbol (0.6 units) is 30 px: 0.6 m at 100 %, 0.3 m at 200 %.
    expect(locatorBox({ x: 1, y: 1 }, 0.6, 50)).toEqual({ x: 0.7, y: 0.7, width: 0.6, height: 0.6 });
    expect(locatorBox({ x: 0, y: 0 }, 0.6, 100)).toEqual({ x: -0.15, y: -0.15, width: 0.3, height: 0.3 });
  });
});

describe("a click", () => {
  it.each([
    ["selects an unselected node alone", ["a", "b"], "c", false, ["c"]],
    ["leaves the selection when the node is in it", ["a", "b"], "b", false, undefined],
    ["adds a node with a modifier", ["a"], "b", true, ["a", "b"]],
    ["removes a selected node with a modifier", ["a", "b"], "a", true, ["b"]],
  ])("%s", (_name, selected, node, toggle, next) => {
    expect(clickedSelection(selected, node, toggle)).toEqual(next);
  });
});
