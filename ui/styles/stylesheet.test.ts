import { readFileSync, readdirSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));
const sheets = readdirSync(here).filter((name) => name.endsWith(".css"));
const read = (name: string): string => readFileSync(join(here, name), "utf8");

function declaredVariables(css: string): string[] {
  const root = /:root\s*\{([^}]*)\}/.exec(css)?.[1] ?? "";
  return [...root.matchAll(/(--[\w-]+)\s*:/g)].map((match) => match[1]);
}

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

  it("declares 60 distinct theme variables", () => {
    const names = declaredVariables(read("theme.css"));
    expect(names).toHaveLength(60);
    expect(new Set(names).size).toBe(60);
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
    const faces = sheets.flatMap((name) => [...read(name).matchAll(/@font-face\s*\{([^}]*)\}/g)].map((match) => match[1]));
    const families = faces.map((face) => /font-family:\s*"([^"]+)"/.exec(face)?.[1]);
    expect(families.sort()).toEqual(["NameSmile", "Number", "Square"]);
    for (const face of faces) expect(face).toMatch(/font-display:\s*block/);
  });
});
