import { describe, expect, it } from "vitest";
import { mostFrequent } from "./most-frequent";

const a = { name: "a" };
const b = { name: "b" };

describe("mostFrequent", () => {
  it.each<[string, unknown[], unknown]>([
    ["empty list", [], undefined],
    ["[a, b]: first wins the tie", ["a", "b"], "a"],
    ["[a, b, b, a]: b reaches 2 first", ["a", "b", "b", "a"], "b"],
    ["[a, a, b, b, b]", ["a", "a", "b", "b", "b"], "b"],
    ["numbers", [3, 1, 3, 2, 1, 1], 1],
    ["number and text differ", [1, "1", "1"], "1"],
    ["objects by identity", [a, b, b, { name: "a" }, a], b],
  ])("%s", (_name, list, expected) => {
    expect(mostFrequent(list)).toBe(expected);
  });
});
