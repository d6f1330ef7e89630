// Check of a project document read from a file, before it replaces the open
// project. Only what the editor cannot do without is required: a `floors`
// list of records. A floor without one of its element lists gets an empty
// one. Every other key, known or not, is kept as it is, so a file written by
// a newer version round-trips.

import type { ProjectDocument } from "./document";

export type GuardResult = { ok: true; document: ProjectDocument } | { ok: false; failure: string };

const ELEMENT_LISTS = ["locators", "images", "dimensions"] as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function fail(failure: string): GuardResult {
  return { ok: false, failure };
}

export function guardDocument(value: unknown): GuardResult {
  if (!isRecord(value)) return fail("project document is not an object");
  const floors = value["floors"];
  if (!Array.isArray(floors)) return fail("project document has no floors list");
  const checked: Record<string, unknown>[] = [];
  for (let i = 0; i < floors.length; i++) {
    const floor: unknown = floors[i];
    if (!isRecord(floor)) return fail(`floor ${i} is not an object`);
    const copy: Record<string, unknown> = { ...floor };
    for (const key of ELEMENT_LISTS) {
      const list = copy[key];
      if (list === undefined || list === null) {
        copy[key] = [];
        continue;
      }
      if (!Array.isArray(list)) return fail(`floor ${i}: ${key} is not a list`);
      const bad = list.findIndex((element) => !isRecord(element));
      if (bad >= 0) return fail(`floor ${i}: ${key} entry ${bad} is not an object`);
    }
    checked.push(copy);
  }
  // Field values inside the records are used as they stand.
  return { ok: true, document: { ...value, floors: checked } as unknown as ProjectDocument };
}

// Parses a project text and guards the result.
export function parseProjectText(text: string): GuardResult {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    return fail(`project text is not JSON: ${error instanceof Error ? error.message : String(error)}`);
  }
  return guardDocument(value);
}
