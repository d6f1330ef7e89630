import { readFileSync, readdirSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));
const sheets = readdirSync(here).filter((name) => name.endsWith(".css"));
const read = (name: string): string => readFileSync(join(here, name), "utf8");

function declaredVariables(css: string): string[] {
  return Object.keys(rootValues(css));
}

// The root rule's variables with their values, comments left out and white
// space collapsed.
function rootValues(css: string): Record<string, string> {
  const root = (/:root\s*\{([^}]*)\}/.exec(css.replace(/\/\*[\s\S]*?\*\//g, ""))?.[1] ?? "").trim();
  const values: Record<string, string> = {};
  for (const declaration of root.split(";")) {
    const match = /^\s*(--[\w-]+)\s*:\s*([\s\S]*?)\s*$/.exec(declaration);
    if (match) values[match[1]!] = match[2]!.replace(/\s+/g, " ");
  }
  return values;
}

// The dark theme's colours.
const THEME_COLOURS: Record<string, string> = {
  "--bg-color": "#111",
  "--success-color": "#2ec006",
  "--success-color-selected": "lime",
  "--warning-color": "darkorange",
  "--warning-color-selected": "orange",
  "--danger-color": "#f75457",
  "--danger-color-selected": "#f75457",
  "--primary-color": "#0a64f0",
  "--titlebar-bg-color": "#27292b",
  "--titlebar-controls-button-close-bg-color": "#f75457",
  "--titlebar-controls-button-minimize-bg-color": "#fdd430",
  "--titlebar-controls-button-maximize-bg-color": "#2ec006",
  "--titlebar-controls-button-close-fg-color": "#0008",
  "--titlebar-controls-button-minimize-fg-color": "#0008",
  "--titlebar-controls-button-maximize-fg-color": "#0008",
  "--titlebar-button-fg-color": "#aaa",
  "--titlebar-button-fg-color-hover": "#ccc",
  "--titlebar-button-bg-color-hover": "#fff3",
  "--titlebar-button-bg-color-active": "#ffffff18",
  "--titlebar-button-fg-color-disabled": "#666",
  "--titlebar-button-separator-color": "#555",
  "--titlebar-group-button-bg-color": "#333",
  "--titlebar-group-button-bg-color-selected": "#0a64f0",
  "--titlebar-group-button-fg-color": "#aaa",
  "--titlebar-group-button-fg-color-selected": "#eee",
  "--titlebar-edit-area-fg-color": "#aaa",
  "--titlebar-editable-fg-color": "#aaa",
  "--titlebar-editable-fg-color-error": "orangered",
  "--titlebar-editable-border-color": "#4478fbd5",
  "--titlebar-editable-border-color-error": "#ff0000d0",
  "--sidebar-bg-color": "#27292b",
  "--sidebar-item-bg-color": "none",
  "--sidebar-item-bg-color-hover": "#444",
  "--sidebar-item-bg-color-active": "#404040",
  "--sidebar-item-bg-color-selected": "#4f4f4f",
  "--sidebar-item-label-fg-color": "#aaa",
  "--sidebar-item-label-fg-color-hover": "#eee",
  "--sidebar-item-label-fg-color-active": "#fff",
  "--sidebar-item-label-fg-color-selected": "#fff",
  "--sidebar-item-svg-fg-color": "#aaa",
  "--sidebar-item-svg-fg-color-hover": "#eee",
  "--sidebar-item-svg-fg-color-active": "#fff",
  "--sidebar-item-svg-fg-color-selected": "#fff",
  "--sidebar-menu-bg-color": "#27292b",
  "--sidebar-menu-border-color": "#444",
  "--sidebar-menu-arrow-color": "#aaa",
  "--sidebar-menu-arrow-color-hover": "#eee",
  "--sidebar-menu-element-bg-color": "#3f414666",
  "--sidebar-menu-element-bg-color-hover": "#3c4552",
  "--sidebar-menu-element-bg-color-active": "#3c4552",
  "--sidebar-menu-element-bg-color-selected": "#0a64f0",
  "--statusbar-bg-color": "#27292b",
  "--statusbar-fg-color": "#aaa",
  "--modal-bg-color": "#27292b",
  "--modal-fg-color": "#aaa",
  "--modal-primary-color": "#0a64f0",
  "--modal-primary-color-active": "#2471ed",
  "--modal-danger-color": "#f32b2e",
  "--modal-danger-color-active": "#f54144",
};

describe("style sheet", () => {
  it("reaches every sheet of the folder, through index.css or a module's import", () => {
    const imported = [...read("index.css").matchAll(/@import\s+"\.\/([^"]+)"/g)].map((match) => match[1]);
    for (const name of imported) expect(existsSync(join(here, name)), name).toBe(true);
    const modules = readdirSync(join(here, ".."), { recursive: true, encoding: "utf8" })
      .filter((name) => name.endsWith(".ts") && !name.includes("node_modules"))
      .map((name) => readFileSync(join(here, "..", name), "utf8"))
      .join("\n");
    const unreached = sheets.filter(
      (name) => name !== "index.css" && !imported.includes(name) && !modules.includes(`styles/${name}"`),
    );
    expect(unreached).toEqual([]);
  });

  it("declares the theme's colours and a font stack that ends in CJK faces before the generic family", () => {
    const { "--font-family": stack, ...colours } = rootValues(read("theme.css"));
    expect(colours).toEqual(THEME_COLOURS);
    const families = stack!.split(",").map((family) => family.trim().replace(/^"|"$/g, ""));
    expect(families.slice(0, 7)).toEqual([
      "system-ui",
      "-apple-system",
      "BlinkMacSystemFont",
      "Segoe UI",
      "Roboto",
      "Helvetica Neue",
      "Arial",
    ]);
    expect(families).toContain("WenQuanYi Micro Hei");
    expect(families.at(-1)).toBe("sans-serif");
  });

  it("uses only declared variables", () => {
    const declared = new Set(declaredVariables(read("theme.css")));
    const used = sheets.flatMap((name) => [...read(name).matchAll(/var\((--[\w-]+)/g)].map((match) => match[1]));
    expect(used.filter((name) => !declared.has(name))).toEqual([]);
  });

  it("refers only to font files that exist", () => {
    const urls = sheets.flatMap((name) =>
      [...read(name).matchAll(/url\("([^"]+)"\)/g)].map((match) => match[1]).filter((url) => !url.startsWith("data:")),
    );
    expect(urls.length).toBeGreaterThan(0);
    for (const url of urls) expect(existsSync(resolve(here, url)), url).toBe(true);
  });

  it("embeds the digit face as the same TrueType bytes as ui/fonts/Number.ttf", () => {
    const embedded = /url\("data:font\/ttf;base64,([A-Za-z0-9+/=]+)"\)/.exec(read("number-font.css"))?.[1] ?? "";
    const bytes = Buffer.from(embedded, "base64");
    expect(bytes.subarray(0, 4)).toEqual(Buffer.from([0, 1, 0, 0]));
    expect(bytes.equals(readFileSync(resolve(here, "../fonts/Number.ttf")))).toBe(true);
  });

  it("declares the three families with font-display block", () => {
    const faces = sheets.flatMap((name) =>
      [...read(name).matchAll(/@font-face\s*\{([^}]*)\}/g)].map((match) => match[1]),
    );
    const families = faces.map((face) => /font-family:\s*"([^"]+)"/.exec(face)?.[1]);
    expect(families.sort()).toEqual(["NameSmile", "Number", "Square"]);
    for (const face of faces) expect(face).toMatch(/font-display:\s*block/);
  });
});
