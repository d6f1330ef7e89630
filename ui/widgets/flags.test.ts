import { describe, expect, it } from "vitest";
import { classList, flagOn, flagText } from "./flags";

describe("flagOn", () => {
  it.each<[string | null, boolean]>([
    ["true", true],
    [null, false],
    ["", false],
    ["false", false],
    ["TRUE", false],
    ["True", false],
    [" true", false],
    ["1", false],
    ["yes", false],
  ])("attribute %j is on: %s", (value, expected) => {
    const element = document.createElement("div");
    if (value !== null) element.setAttribute("noaction", value);
    expect(flagOn(element, "noaction")).toBe(expected);
  });

  it("writes true and false", () => {
    expect([flagText(true), flagText(false)]).toEqual(["true", "false"]);
  });
});

describe("classList", () => {
  it.each<[string | null, string[]]>([
    [null, []],
    ["", []],
    ["a", ["a"]],
    ["  a \t b\nc  ", ["a", "b", "c"]],
  ])("splits %j", (text, expected) => {
    expect(classList(text)).toEqual(expected);
  });
});
