// Check of a project document read from a file, before it replaces the open
// project: every field that the drawing, the panels and the property editors
// read must be there with its type, so that a file that passes can be shown.
// A floor without one of its element lists gets an empty one. Every other
// key, known or not, is kept as it is, so a file written by a newer version
// round-trips; the deployment panel's optional fields are its own business.

import type { ProjectDocument } from "./document";

export type GuardResult = { ok: true; document: ProjectDocument } | { ok: false; failure: string };

// A check gives the failure's text, or undefined when the value passes.
type Check = (value: unknown, path: string) => string | undefined;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const number: Check = (value, path) =>
  typeof value === "number" && Number.isFinite(value) ? undefined : `${path} is not a number`;
const text: Check = (value, path) => (typeof value === "string" ? undefined : `${path} is not a text`);
const boolean: Check = (value, path) => (typeof value === "boolean" ? undefined : `${path} is not true or false`);

// A record with `required` fields and, when present, `optional` ones; other
// keys pass unchecked.
function record(required: Record<string, Check>, optional: Record<string, Check> = {}): Check {
  return (value, path) => {
    if (!isRecord(value)) return `${path} is not an object`;
    for (const [key, check] of Object.entries(required)) {
      if (!Object.hasOwn(value, key)) return `${path}.${key} is missing`;
      const failure = check(value[key], `${path}.${key}`);
      if (failure !== undefined) return failure;
    }
    for (const [key, check] of Object.entries(optional)) {
      if (!Object.hasOwn(value, key)) continue;
      const failure = check(value[key], `${path}.${key}`);
      if (failure !== undefined) return failure;
    }
    return undefined;
  };
}

function list(item: Check, length?: number): Check {
  return (value, path) => {
    if (!Array.isArray(value)) return `${path} is not a list`;
    if (length !== undefined && value.length !== length) return `${path} does not hold ${length} entries`;
    for (let i = 0; i < value.length; i++) {
      const failure = item(value[i], `${path}[${i}]`);
      if (failure !== undefined) return failure;
    }
    return undefined;
  };
}

const point2 = record({ x: number, y: number });
const point3 = record({ x: number, y: number, z: number });
const angles = record({ yaw: number, pitch: number, roll: number });

const locator = record(
  { id: text, name: text, model: text, mac: text, locked: boolean, position: point3, angles },
  { constraint: list(point2) },
);

// Size, scale and rotation are filled in from the bitmap when they are absent.
const image = record(
  { id: text, name: text, dataUrl: text, locked: boolean, x: number, y: number },
  { width: number, height: number, scaleX: number, scaleY: number, rotation: number },
);

const dimension = record({ id: text, name: text, points: list(number, 4), locked: boolean });

const floor = record({
  id: text,
  name: text,
  width: number,
  height: number,
  origin: point2,
  default_locator_height: number,
  default_locator_angles: angles,
  locators: list(locator),
  images: list(image),
  dimensions: list(dimension),
});

const ELEMENT_LISTS = ["locators", "images", "dimensions"] as const;

function fail(failure: string): GuardResult {
  return { ok: false, failure };
}

export function guardDocument(value: unknown): GuardResult {
  if (!isRecord(value)) return fail("project document is not an object");
  const floors = value["floors"];
  if (!Array.isArray(floors)) return fail("project document has no floors list");
  const checked: Record<string, unknown>[] = [];
  for (let i = 0; i < floors.length; i++) {
    const given: unknown = floors[i];
    if (!isRecord(given)) return fail(`floors[${i}] is not an object`);
    const copy: Record<string, unknown> = { ...given };
    for (const key of ELEMENT_LISTS) {
      if (copy[key] === undefined || copy[key] === null) copy[key] = [];
    }
    const failure = floor(copy, `floors[${i}]`);
    if (failure !== undefined) return fail(failure);
    checked.push(copy);
  }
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
