// How deep the lists and records of a project document nest, unknown keys
// included. Walked with a stack of its own, not by recursion: a file may nest
// a million levels deep, which would end a recursive walk with the page's
// stack (JSON.parse takes such a text, JSON.stringify cannot write it back).
// Plain data, no DOM.

import { DOCUMENT_LIMITS, limitText } from "./limits";

// Keys of the document's own records whose values are records or lists, and
// of those the lists, whose entries are the document's own too.
const OWN_LISTS = new Set(["floors", "locators", "images", "dimensions", "constraint", "points"]);
const OWN_RECORDS = new Set([
  "origin",
  "default_locator_angles",
  "position",
  "angles",
  "zrvServer",
  "glb",
  "gis",
  "floor3d",
]);

interface OpenContainer {
  readonly value: readonly unknown[] | Record<string, unknown>;
  // The keys of a record, in order; null for a list.
  readonly keys: readonly string[] | null;
  // How the container is reached from its parent: a key or an index.
  readonly step: string | number;
  next: number;
}

// The field a failure names: the path down to the first step off the
// document's own records ("floors[0].extra", not the path to the innermost
// list of a deep one).
function fieldName(steps: readonly (string | number)[]): string {
  let path = "";
  for (let i = 0; i < steps.length; i++) {
    const step = steps[i]!;
    const before = steps[i - 1];
    path += typeof step === "number" ? `[${step}]` : path === "" ? step : `.${step}`;
    const own =
      typeof step === "number"
        ? typeof before === "string" && OWN_LISTS.has(before)
        : OWN_LISTS.has(step) || OWN_RECORDS.has(step);
    if (!own) break;
  }
  return path;
}

function container(value: unknown, step: string | number): OpenContainer | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  if (Array.isArray(value)) return { value, keys: null, step, next: 0 };
  const fields = value as Record<string, unknown>;
  return { value: fields, keys: Object.keys(fields), step, next: 0 };
}

// The failure when lists and records nest deeper than the limit, or
// undefined.
export function nestingFailure(document: unknown): string | undefined {
  const { limit } = DOCUMENT_LIMITS.nesting;
  const root = container(document, "");
  if (root === undefined) return undefined;
  const open: OpenContainer[] = [root];
  for (;;) {
    const top = open.at(-1);
    if (top === undefined) return undefined;
    const size = top.keys === null ? (top.value as readonly unknown[]).length : top.keys.length;
    if (top.next >= size) {
      open.pop();
      continue;
    }
    const at = top.next++;
    const step = top.keys === null ? at : top.keys[at]!;
    const inner = container((top.value as Record<string | number, unknown>)[step], step);
    if (inner === undefined) continue;
    if (open.length >= limit) {
      return `${fieldName([...open.slice(1).map((one) => one.step), step])} nests deeper than the limit of ${limitText("nesting")}`;
    }
    open.push(inner);
  }
}
