// The page's folders stand on one another: each imports only from the
// folders beneath it. Read from the source files, so that the shape stays.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));

// What each folder may import besides itself. The chrome (shell) and the
// entry stand on everything; assets (icons, styles, fonts) on nothing.
const BENEATH: Readonly<Record<string, readonly string[]>> = {
  platform: [],
  project: [],
  icons: [],
  styles: [],
  fonts: [],
  testing: [],
  widgets: ["platform", "icons", "styles"],
  i18n: ["platform", "widgets", "icons"],
  editor: ["platform", "project", "widgets", "i18n", "icons", "styles"],
  devices: ["platform", "project", "widgets", "i18n", "icons", "styles"],
  deploy: ["platform", "project", "widgets", "i18n", "icons", "styles", "editor", "devices"],
};

interface Source {
  // Path below ui/, with "/" separators.
  path: string;
  folder: string;
  code: string;
}

function sources(dir: string): Source[] {
  const found: Source[] = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...sources(full));
    else if (/\.ts$/.test(entry.name) && !/\.(test|d)\.ts$/.test(entry.name)) {
      const path = relative(here, full).split(sep).join("/");
      found.push({ path, folder: path.includes("/") ? path.split("/")[0]! : "", code: readFileSync(full, "utf8") });
    }
  }
  return found;
}

const files = sources(here);

// The code without its comments (strings are kept: import specifiers are strings).
function withoutComments(code: string): string {
  return code.replace(/\/\*[\s\S]*?\*\//g, "").replace(/(^|[^:"'`])\/\/.*$/gm, "$1");
}

// The top folders under ui/ a file imports from (type imports included).
function importedFolders(file: Source): string[] {
  const specifiers = [...withoutComments(file.code).matchAll(/(?:from|import)\s*\(?\s*"([^"]+)"/g)].map((m) => m[1]!);
  const folders = new Set<string>();
  for (const specifier of specifiers) {
    if (!specifier.startsWith(".")) continue;
    const target = relative(here, resolve(here, dirname(file.path), specifier))
      .split(sep)
      .join("/");
    if (target.startsWith("..")) folders.add("outside ui");
    else if (target.includes("/")) folders.add(target.split("/")[0]!);
  }
  return [...folders];
}

describe("the page's layers", () => {
  it("finds the source files", () => {
    expect(files.length).toBeGreaterThan(100);
    expect(files.some((file) => file.path === "project/document.ts")).toBe(true);
  });

  it.each(Object.entries(BENEATH))("%s imports only from the folders beneath it", (folder, beneath) => {
    const allowed = new Set([folder, ...beneath]);
    const breaches = files
      .filter((file) => file.folder === folder)
      .flatMap((file) =>
        importedFolders(file)
          .filter((to) => !allowed.has(to))
          .map((to) => `${file.path} -> ${to}`),
      );
    expect(breaches).toEqual([]);
  });

  it("keeps the project model free of the page: no DOM, no canvas", () => {
    const page = /\b(document|window|navigator|customElements|localStorage)\s*\.|\bHTML\w*Element\b|\bkonva\b/i;
    const touching = files
      .filter((file) => file.folder === "project" && page.test(withoutComments(file.code)))
      .map((file) => file.path);
    expect(touching).toEqual([]);
  });

  it("has no hand-made registries left", () => {
    const names = [
      "element" + "Operations",
      "setElement" + "Operations",
      "hooks" + ".getProject",
      "set" + "Hooks(",
      "setLocator" + "MenuHandler",
      "setTag" + "MenuHandler",
      "setLock" + "Action",
      "setOrder" + "Actions",
    ];
    const left = files.flatMap((file) =>
      names.filter((name) => file.code.includes(name)).map((n) => `${file.path}: ${n}`),
    );
    expect(left).toEqual([]);
  });
});
