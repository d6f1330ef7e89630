import { describe, expect, it } from "vitest";
import { moveFloor } from "./floor-order";

const floors = (...ids: string[]) => ids.map((id) => ({ id }));
const ids = (list: { id: string }[]) => list.map((floor) => floor.id).join("");

describe("moveFloor", () => {
  it.each([
    ["c", "a", "cab", { from: 2, to: 0 }],
    ["a", "c", "bca", { from: 0, to: 2 }],
    ["b", "c", "acb", { from: 1, to: 2 }],
    ["b", "a", "bac", { from: 1, to: 0 }],
    ["a", "a", "abc", null],
    ["x", "a", "abc", null],
    ["a", "x", "abc", null],
  ])("moves %s onto %s giving %s", (dragged, target, order, move) => {
    const list = floors("a", "b", "c");
    expect(moveFloor(list, dragged, target)).toEqual(move);
    expect(ids(list)).toBe(order);
  });
});
