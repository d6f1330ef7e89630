import * as icons from "./index";
import { describe, expect, it } from "vitest";

const markup = Object.entries(icons).filter(([, value]) => typeof value === "string" && value.startsWith("<svg")) as [
  string,
  string,
][];

describe("icons", () => {
  it("are single SVG elements with a unique name", () => {
    const names = new Set<string>();
    for (const [key, svg] of markup) {
      const holder = document.createElement("div");
      holder.innerHTML = svg;
      expect(holder.childElementCount, key).toBe(1);
      const root = holder.firstElementChild!;
      expect(root.tagName.toLowerCase(), key).toBe("svg");
      expect(root.getAttribute("viewBox"), key).toBe("0 0 24 24");
      const name = root.getAttribute("data-icon")!;
      expect(names.has(name), key).toBe(false);
      names.add(name);
    }
    expect(names.size).toBe(21);
  });

  it("never repeat an attribute on one element", () => {
    for (const [key, svg] of markup) {
      for (const tag of svg.match(/<[a-zA-Z][^>]*>/g) ?? []) {
        const attributes = [...tag.matchAll(/\s([a-zA-Z-:]+)=/g)].map((m) => m[1]);
        expect(new Set(attributes).size, `${key}: ${tag}`).toBe(attributes.length);
      }
    }
  });

  it("draw in the current colour, except the heat map's gradient", () => {
    for (const [key, svg] of markup) {
      if (key === "heatmapIcon") continue;
      expect(svg, key).toContain("currentColor");
      expect(svg, key).not.toMatch(/#[0-9a-f]{3,6}/i);
    }
  });

  it("give the heat map green to 60 %, yellow at 80 % and red at the rim", () => {
    const stops = [...icons.heatmapIcon.matchAll(/<stop offset="([\d.]+)" stop-color="(#[0-9a-f]+)"/g)].map((m) => [
      Number(m[1]),
      m[2],
    ]);
    expect(stops).toEqual([
      [0, "#00ff00"],
      [0.6, "#00ff00"],
      [0.8, "#ffff00"],
      [1, "#ff0000"],
    ]);
  });
});
