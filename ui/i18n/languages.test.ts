import { inlineFlag, JAPAN_FLAG, languages } from "./languages";
import { describe, expect, it } from "vitest";

const MENU: readonly (readonly [key: string, name: string])[] = [
  ["zh-CN", "简体中文"],
  ["zh-TW", "繁体中文"],
  ["en-US", "English"],
  ["es-ES", "Español"],
  ["fr-FR", "Français"],
  ["de-DE", "Deutsch"],
  ["it-IT", "Italiano"],
  ["ru-RU", "Русский"],
  ["ja-JP", "日本語"],
  ["ko-KR", "한국어"],
];

function flagOf(html: string): SVGSVGElement {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  const flag = holder.firstElementChild;
  if (!(flag instanceof SVGSVGElement)) throw new Error("no flag drawing first");
  return flag;
}

describe("languages", () => {
  it("lists the ten languages in menu order as flag, one blank and native name", () => {
    expect(languages.map((l) => l.key)).toEqual(MENU.map(([key]) => key));
    for (const [index, [, name]] of MENU.entries()) {
      const { html } = languages[index]!;
      expect(html.startsWith("<svg")).toBe(true);
      expect(html.endsWith(`</svg> ${name}`)).toBe(true);
    }
  });

  it("draws square flags from the icon set, China's for both Chinese entries", () => {
    const drawings = languages.map((l) => l.html.slice(0, l.html.lastIndexOf("</svg>")));
    for (const lang of languages) {
      if (lang.key === "ja-JP") continue;
      expect(flagOf(lang.html).getAttribute("viewBox"), lang.key).toBe("0 0 512 512");
    }
    expect(drawings[0]).toBe(drawings[1]);
    expect(new Set(drawings).size).toBe(9);
  });

  it("draws Japan's flag as one red disc filling a 24 x 24 view box", () => {
    const japan = languages.find((l) => l.key === "ja-JP")!;
    expect(japan.html).toBe(`${JAPAN_FLAG} 日本語`);
    const flag = flagOf(japan.html);
    expect(flag.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(flag.children).toHaveLength(1);
    const disc = flag.firstElementChild!;
    expect(disc.localName).toBe("circle");
    expect(["cx", "cy", "r", "fill"].map((name) => disc.getAttribute(name))).toEqual(["12", "12", "12", "#ec2020"]);
  });

  it("keeps no document-wide id on the flags, which appear many times", () => {
    for (const lang of languages) expect(lang.html).not.toMatch(/id="flag-icons-/);
  });
});

describe("inlineFlag", () => {
  it("drops the root id and the white space between tags only", () => {
    const raw =
      '<svg xmlns="x" id="flag-icons-cn" viewBox="0 0 512 512">\n  <path d="M0 0h1"/>\n  <text>a b</text>\n</svg>\n';
    expect(inlineFlag(raw)).toBe('<svg xmlns="x" viewBox="0 0 512 512"><path d="M0 0h1"/><text>a b</text></svg>');
  });
});
