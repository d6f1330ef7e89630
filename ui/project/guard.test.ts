import { guardDocument, parseProjectText } from "./guard";
import { describe, expect, it } from "vitest";

const floor = (extra: Record<string, unknown> = {}) => ({
  id: "f",
  name: "F",
  width: 1,
  height: 1,
  origin: { x: 0, y: 0 },
  default_locator_height: 3,
  default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
  locators: [],
  images: [],
  dimensions: [],
  ...extra,
});

describe("guardDocument", () => {
  it.each([
    { name: "null", value: null },
    { name: "a number", value: 5 },
    { name: "a text", value: "floors" },
    { name: "a list", value: [floor()] },
    { name: "no floors", value: { id: "d", name: "n" } },
    { name: "floors not a list", value: { floors: { 0: floor() } } },
    { name: "floors null", value: { floors: null } },
    { name: "a floor that is not an object", value: { floors: [floor(), 7] } },
    { name: "a floor that is a list", value: { floors: [[]] } },
    { name: "locators not a list", value: { floors: [floor({ locators: "x" })] } },
    { name: "images an object", value: { floors: [floor({ images: {} })] } },
    { name: "a dimension entry that is not an object", value: { floors: [floor({ dimensions: [[0, 0, 1, 1]] })] } },
    { name: "a null locator entry", value: { floors: [floor({ locators: [null] })] } },
  ])("refuses $name", ({ value }) => {
    const result = guardDocument(value);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.failure).not.toBe("");
  });

  it.each([
    { name: "no floors at all", value: { floors: [] }, lists: [] },
    { name: "complete floors", value: { floors: [floor(), floor({ id: "g" })] }, lists: [[0, 0, 0], [0, 0, 0]] },
    {
      name: "missing lists",
      value: { floors: [{ id: "f", name: "F", locators: [{ id: "l" }] }] },
      lists: [[1, 0, 0]],
    },
    { name: "null lists", value: { floors: [floor({ images: null, dimensions: null })] }, lists: [[0, 0, 0]] },
  ])("accepts $name and fills the element lists", ({ value, lists }) => {
    const result = guardDocument(value);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.document.floors.map((f) => [f.locators.length, f.images.length, f.dimensions.length])).toEqual(lists);
  });

  it("keeps unknown keys at every level", () => {
    const value = {
      id: "d",
      name: "n",
      future: { a: 1 },
      zrvServer: { url: "http://x", password: "p" },
      floors: [floor({ extra: true, locators: [{ id: "l", color: "red" }] })],
    };
    const result = guardDocument(value);
    expect(result.ok && result.document).toEqual(value);
  });

  it("does not change the value it checks", () => {
    const value = { floors: [{ id: "f" }] };
    guardDocument(value);
    expect(value).toEqual({ floors: [{ id: "f" }] });
  });
});

describe("parseProjectText", () => {
  it("round-trips a file's text unchanged", () => {
    const text = JSON.stringify({ id: "d", name: "n", floors: [floor({ z: [1, { q: null }] })], glb: { dataUrl: "data:,", size: "1 B" } });
    const result = parseProjectText(text);
    expect(result.ok && JSON.stringify(result.document)).toBe(text);
  });

  it.each(["", "{", "not json", "{\"floors\": [}"])("refuses the text %j", (text) => {
    expect(parseProjectText(text).ok).toBe(false);
  });

  it("refuses valid JSON without floors", () => {
    expect(parseProjectText("{\"name\":\"x\"}")).toEqual({ ok: false, failure: "project document has no floors list" });
  });
});
