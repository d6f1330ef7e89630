import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { QzCheckbox } from "./checkbox";

beforeAll(() => QzCheckbox.register());
afterEach(() => document.body.replaceChildren());

function attach(attributes: Record<string, string> = {}): { box: QzCheckbox; changes: boolean[] } {
  const box = document.createElement("qz-checkbox");
  for (const [name, value] of Object.entries(attributes)) box.setAttribute(name, value);
  document.body.append(box);
  const changes: boolean[] = [];
  document.body.addEventListener("change", (event) => changes.push((event as CustomEvent<boolean>).detail));
  return { box, changes };
}

const glyph = (box: QzCheckbox): string | undefined =>
  (box.querySelector(".qz-checkbox-content > svg") as SVGElement | null)?.dataset.glyph;

describe("qz-checkbox", () => {
  it("builds a box with its extra classes and a translated label", () => {
    const { box } = attach({ "box-class": "big  round", label: "2401", "label-class": "channel" });
    expect(box.classList.contains("qz-checkbox")).toBe(true);
    const [content, label] = [...box.children];
    expect([...content.classList]).toEqual(["qz-checkbox-content", "big", "round"]);
    expect(label.className).toBe("channel");
    expect(label.firstElementChild?.getAttribute("key")).toBe("2401");
  });

  it("has no label element without a label", () => {
    const { box } = attach({ label: "" });
    expect(box.childElementCount).toBe(1);
  });

  it.each<[Record<string, string>, string | undefined]>([
    [{}, undefined],
    [{ checked: "true" }, "check"],
    [{ checked: "yes" }, undefined],
    [{ indeterminate: "true" }, "dash"],
    [{ indeterminate: "true", checked: "true" }, "dash"],
    [{ indeterminate: "false", checked: "true" }, "check"],
  ])("attributes %j show %s", (attributes, expected) => {
    expect(glyph(attach(attributes).box)).toBe(expected);
  });

  it("draws the glyphs in the current colour without fill", () => {
    const { box } = attach({ checked: "true" });
    const svg = box.querySelector("svg") as SVGSVGElement;
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.getAttribute("stroke-width")).toBe("2");
    expect(svg.getAttribute("fill")).toBe("none");
    expect(svg.querySelector("polyline")?.getAttribute("points")).toBe("3.7 14.3 9.6 19 20.3 5");
  });

  it("flips checked on a click and raises a bubbling change", () => {
    const { box, changes } = attach();
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    box.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(box.getAttribute("checked")).toBe("true");
    expect(glyph(box)).toBe("check");
    box.click();
    expect(box.getAttribute("checked")).toBe("false");
    expect(glyph(box)).toBeUndefined();
    expect(changes).toEqual([true, false]);
  });

  it("treats any checked value but true as off when clicked", () => {
    const { box, changes } = attach({ checked: "TRUE" });
    box.click();
    expect(changes).toEqual([true]);
  });

  it("keeps showing the dash after a click until the owner clears indeterminate", () => {
    const { box, changes } = attach({ indeterminate: "true" });
    box.click();
    expect(changes).toEqual([true]);
    expect(box.getAttribute("checked")).toBe("true");
    expect(glyph(box)).toBe("dash");
    box.removeAttribute("indeterminate");
    expect(glyph(box)).toBe("check");
  });

  it("with noaction ignores clicks and follows its attributes", () => {
    const { box, changes } = attach({ noaction: "true" });
    box.click();
    expect(box.hasAttribute("checked")).toBe(false);
    expect(changes).toEqual([]);
    box.setAttribute("checked", "true");
    expect(glyph(box)).toBe("check");
  });
});
