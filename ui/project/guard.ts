// Check of a project document read from a file, before it replaces the open
// project: every field that the drawing, the panels and the property editors
// read must be there with its type, so that a file that passes can be shown.
// A floor without one of its element lists gets an empty one. Every other
// key, known or not, is kept as it is, so a file written by a newer version
// round-trips. The deployment panel's optional fields are checked only as
// far as the panel writes them (texts of a bounded length).
// Sizes, coordinates, counts, text lengths and the nesting of lists and
// records (unknown keys included) are held to what the editor can draw and
// save (`DOCUMENT_LIMITS`); the failure names the field and the limit.

import type { ProjectDocument } from "./document";
import { DOCUMENT_LIMITS, countedPicturePixels, limitText, type DocumentLimitName } from "./limits";
import { nestingFailure } from "./nesting";
import { readPictureHeader } from "./picture-header";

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

// A text of at most the limit's length.
function textUpTo(name: DocumentLimitName): Check {
  return (value, path) => {
    const failure = text(value, path);
    if (failure !== undefined) return failure;
    if ((value as string).length > DOCUMENT_LIMITS[name].limit) {
      return `${path} is longer than the limit of ${limitText(name)}`;
    }
    return undefined;
  };
}

const id = textUpTo("idLength");
const name = textUpTo("nameLength");
const code = textUpTo("codeLength");

// A number from 0 up to the limit.
function upTo(name: DocumentLimitName): Check {
  return (value, path) => {
    const failure = number(value, path);
    if (failure !== undefined) return failure;
    if ((value as number) < 0) return `${path} is below 0`;
    if ((value as number) > DOCUMENT_LIMITS[name].limit) return `${path} is above the limit of ${limitText(name)}`;
    return undefined;
  };
}

// A number within the limit either way.
function within(name: DocumentLimitName): Check {
  return (value, path) => {
    const failure = number(value, path);
    if (failure !== undefined) return failure;
    if (Math.abs(value as number) > DOCUMENT_LIMITS[name].limit) {
      return `${path} is beyond the limit of ${limitText(name)} either way`;
    }
    return undefined;
  };
}

const coordinate = within("coordinate");

// A record with `required` fields and, when present, `optional` ones; other
// keys pass unchecked.
function record(required: Record<string, Check>, optional: Record<string, Check> = {}): Check {
  return (value, path) => {
    if (!isRecord(value)) return `${path} is not an object`;
    // The document's own fields are named without a path.
    const at = (key: string): string => (path === "" ? key : `${path}.${key}`);
    for (const [key, check] of Object.entries(required)) {
      if (!Object.hasOwn(value, key)) return `${at(key)} is missing`;
      const failure = check(value[key], at(key));
      if (failure !== undefined) return failure;
    }
    for (const [key, check] of Object.entries(optional)) {
      if (!Object.hasOwn(value, key)) continue;
      const failure = check(value[key], at(key));
      if (failure !== undefined) return failure;
    }
    return undefined;
  };
}

// A list of exactly `length` entries, or of at most the named limit.
function list(item: Check, length?: number | DocumentLimitName): Check {
  return (value, path) => {
    if (!Array.isArray(value)) return `${path} is not a list`;
    if (typeof length === "number" && value.length !== length) return `${path} does not hold ${length} entries`;
    if (typeof length === "string" && value.length > DOCUMENT_LIMITS[length].limit) {
      return `${path} holds ${value.length} entries, above the limit of ${limitText(length)}`;
    }
    for (let i = 0; i < value.length; i++) {
      const failure = item(value[i], `${path}[${i}]`);
      if (failure !== undefined) return failure;
    }
    return undefined;
  };
}

const point2 = record({ x: coordinate, y: coordinate });
const point3 = record({ x: coordinate, y: coordinate, z: coordinate });
const angles = record({ yaw: number, pitch: number, roll: number });

const locator = record(
  { id, name, model: code, mac: code, locked: boolean, position: point3, angles },
  { constraint: list(point2, "verticesPerConstraint") },
);

const pictureSide = upTo("pictureSide");

// The bitmap's size as the record gives it.
const picturePixels: Check = (value, path) => {
  const { width, height } = value as { width?: unknown; height?: unknown };
  if (typeof width !== "number" || typeof height !== "number") return undefined;
  const pixels = width * height;
  if (pixels <= DOCUMENT_LIMITS.picturePixels.limit) return undefined;
  return `${path} has ${pixels} pixels, above the limit of ${limitText("picturePixels")}`;
};

// The bitmap's true size, from the header of its data: what decoding it
// would take, whatever the record says. Data without a header the web view
// decodes passes (it is never decoded, and is saved back as it was).
const picturePixelsInData: Check = (value, path) => {
  const header = readPictureHeader((value as { dataUrl: string }).dataUrl);
  if (!header) return undefined;
  const side = DOCUMENT_LIMITS.pictureSide.limit;
  const where = `${path}.dataUrl`;
  if (header.width > side) return `${where} is ${header.width} px wide, above the limit of ${limitText("pictureSide")}`;
  if (header.height > side)
    return `${where} is ${header.height} px high, above the limit of ${limitText("pictureSide")}`;
  const pixels = header.width * header.height;
  if (pixels <= DOCUMENT_LIMITS.picturePixels.limit) return undefined;
  return `${where} has ${pixels} pixels, above the limit of ${limitText("picturePixels")}`;
};

// Size, scale and rotation are filled in from the bitmap when they are absent.
const pictureFields = record(
  { id, name, dataUrl: text, locked: boolean, x: coordinate, y: coordinate },
  { width: pictureSide, height: pictureSide, scaleX: number, scaleY: number, rotation: number },
);
const image: Check = (value, path) =>
  pictureFields(value, path) ?? picturePixels(value, path) ?? picturePixelsInData(value, path);

const dimension = record({ id, name, points: list(coordinate, 4), locked: boolean });

const floorFields = record({
  id,
  name,
  width: upTo("floorSide"),
  height: upTo("floorSide"),
  origin: point2,
  default_locator_height: coordinate,
  default_locator_angles: angles,
  locators: list(locator, "locatorsPerFloor"),
  images: list(image, "picturesPerFloor"),
  dimensions: list(dimension, "dimensionsPerFloor"),
});

// The handles of all constraint polygons of a floor together.
const constraintVertices: Check = (value, path) => {
  const locators = (value as { locators: { constraint?: unknown[] }[] }).locators;
  const count = locators.reduce((sum, one) => sum + (one.constraint?.length ?? 0), 0);
  if (count <= DOCUMENT_LIMITS.constraintVerticesPerFloor.limit) return undefined;
  return `${path} has ${count} constraint vertices, above the limit of ${limitText("constraintVerticesPerFloor")}`;
};

// The bitmaps of a floor together, each the larger of its true size and its
// record's.
const floorPicturePixels: Check = (value, path) => {
  const images = (value as { images: { width?: number; height?: number; dataUrl: string }[] }).images;
  const pixels = images.reduce((sum, one) => sum + countedPicturePixels(one), 0);
  if (pixels <= DOCUMENT_LIMITS.picturePixelsPerFloor.limit) return undefined;
  return `${path} has pictures of ${pixels} pixels together, above the limit of ${limitText("picturePixelsPerFloor")}`;
};

const floor: Check = (value, path) =>
  floorFields(value, path) ?? constraintVertices(value, path) ?? floorPicturePixels(value, path);

const ELEMENT_LISTS = ["locators", "images", "dimensions"] as const;

// A deployment record as the panel writes it; the panel reads null as none.
const deployment = (fields: Record<string, Check>): Check => {
  const check = record({}, fields);
  return (value, path) => (value === null ? undefined : check(value, path));
};

// The project's own fields besides its floors; a file without id or name
// opens (nothing reads them).
const projectFields = record(
  {},
  {
    id,
    name,
    zrvServer: deployment({ url: textUpTo("urlLength"), password: textUpTo("passwordLength") }),
    glb: deployment({ size: textUpTo("numberTextLength") }),
    gis: deployment({
      lng: textUpTo("numberTextLength"),
      lat: textUpTo("numberTextLength"),
      angle: textUpTo("numberTextLength"),
    }),
  },
);

function fail(failure: string): GuardResult {
  return { ok: false, failure };
}

export function guardDocument(value: unknown): GuardResult {
  if (!isRecord(value)) return fail("project document is not an object");
  const tooDeep = nestingFailure(value);
  if (tooDeep !== undefined) return fail(tooDeep);
  const fields = projectFields(value, "");
  if (fields !== undefined) return fail(fields);
  const floors = value["floors"];
  if (!Array.isArray(floors)) return fail("project document has no floors list");
  if (floors.length > DOCUMENT_LIMITS.floorsPerProject.limit) {
    return fail(`floors holds ${floors.length} entries, above the limit of ${limitText("floorsPerProject")}`);
  }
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
