// What the editor can draw with the window still answering, as one table.
// A project file beyond any of these is refused when it is opened (the guard
// names the field and the limit); the add-floor form and the floor editor
// hold new floors to the same sizes. Plain data, no DOM.
//
// Why each bound is where it is:
// - a floor side: the grid draws a line per metre and the heat map keeps four
//   rasters of three pixels per metre, so a floor of a million metres takes
//   gigabytes and minutes;
// - coordinates: lengths of thousands of kilometres lose the drawing's
//   precision and make labels and paths overflow, while a site fits well
//   inside a hundred kilometres;
// - element counts: every locator, vertex handle, dimension and picture is a
//   node on the canvas, redrawn with every pan and zoom, and every locator is
//   a pass of each heat-map render;
// - picture pixels: a decoded bitmap takes four bytes a pixel, and its halved
//   copies a third more. They are counted from the picture's data (its
//   header), which a record's `width` and `height` may leave out or belie;
// - nesting: saving and copying a document walk it recursively, and the
//   browser's JSON writer runs out of stack somewhere between 10,000 and
//   100,000 levels, which its reader still accepts; so a file nested deeper
//   opened but never saved again. The document's own records nest seven
//   levels deep (project, floors, floor, locators, locator, constraint,
//   vertex); the bound leaves keys of newer versions ample room;
// - texts: every name, id and code is laid out where it is shown (sidebar,
//   title bar, deployment cards and panel) and copied by every edit step and
//   save; a floor name of ten million characters took a minute to open and
//   its saves hung. The bounds lie far beyond what a site's names, device
//   codes and server addresses need. Lengths count UTF-16 code units, as a
//   text field's maxlength does. A picture's or model's data URL is the file
//   itself and has no bound of its own (the project text's does).

import { readPictureHeader } from "./picture-header";

export interface DocumentLimit {
  readonly limit: number;
  // How the failure names the limit: a unit after the number, or none.
  readonly unit: string;
}

export const DOCUMENT_LIMITS = {
  // Width and height of a floor, metres (0 is let through: the heat map then
  // draws nothing, and earlier versions could store it).
  floorSide: { limit: 1000, unit: "m" },
  // Any position or length from a floor's origin, and the origin itself,
  // metres either way.
  coordinate: { limit: 100_000, unit: "m" },
  floorsPerProject: { limit: 200, unit: "" },
  locatorsPerFloor: { limit: 1000, unit: "" },
  // Vertices of one locator's constraint polygon, and of all polygons of a
  // floor together (one handle each while the heat map is on); a polygon
  // made on the drawing has eight, so half of the most locators a floor
  // holds may have one.
  verticesPerConstraint: { limit: 256, unit: "" },
  constraintVerticesPerFloor: { limit: 4000, unit: "" },
  dimensionsPerFloor: { limit: 1000, unit: "" },
  picturesPerFloor: { limit: 32, unit: "" },
  // A picture's bitmap: each side, and its area; and the areas of a floor's
  // pictures together (each the larger of its true size and its record's).
  pictureSide: { limit: 16_384, unit: "px" },
  picturePixels: { limit: 64_000_000, unit: "px" },
  picturePixelsPerFloor: { limit: 128_000_000, unit: "px" },
  // Lists and records inside one another anywhere in the document, unknown
  // keys included; the document itself is the first level.
  nesting: { limit: 64, unit: "levels" },
  // The name of the project, a floor, locator, picture or dimension: a few
  // hundred characters is longer than any label fits on screen.
  nameLength: { limit: 500, unit: "characters" },
  // The id of the project, a floor or an element: ids made here have 24
  // characters; other tools' (a UUID has 36) fit too.
  idLength: { limit: 128, unit: "characters" },
  // A locator's model key (at most 12 characters now) and the MAC typed for
  // it (17 with separators).
  codeLength: { limit: 64, unit: "characters" },
  // The deployment server's address: URLs of a couple of thousand characters
  // are what browsers and servers take.
  urlLength: { limit: 2048, unit: "characters" },
  // The deployment server's password.
  passwordLength: { limit: 256, unit: "characters" },
  // A number written as a text: the geographic anchor's longitude, latitude
  // and angle as typed, and the 3-D model's size ("12.34 MB").
  numberTextLength: { limit: 64, unit: "characters" },
} as const satisfies Record<string, DocumentLimit>;

export type DocumentLimitName = keyof typeof DOCUMENT_LIMITS;

// The limit as the failure names it: "1000 m", "1000".
export function limitText(name: DocumentLimitName): string {
  const { limit, unit } = DOCUMENT_LIMITS[name];
  return unit === "" ? String(limit) : `${limit} ${unit}`;
}

// Whether a bitmap of this pixel size may be drawn.
export function pictureSizeAllowed(width: number, height: number): boolean {
  const side = DOCUMENT_LIMITS.pictureSide.limit;
  return width <= side && height <= side && width * height <= DOCUMENT_LIMITS.picturePixels.limit;
}

// Only pictures held inside the file are ever loaded: a `data:` URL. Any
// other address (http, file, blob, a relative path, the app's own scheme)
// would make the page fetch it when the file is opened, which tells whoever
// wrote the file who opened it, or probes the network. The test is on the
// text as stored: a leading space or control character already makes it
// something else.
export function isEmbeddedPicture(dataUrl: string): boolean {
  return /^data:/i.test(dataUrl);
}

// ---- room for one more ----------------------------------------------------
// What the editor itself adds stays within the limits, so that every file it
// saves opens again. Each check gives null when there is room, else what the
// user is told: the key of the message and the numbers it names (the editor
// shows it in the current language).

// The messages, one per limit an addition can reach.
export type LimitReachedKey =
  | "limit-locators-per-floor"
  | "limit-dimensions-per-floor"
  | "limit-pictures-per-floor"
  | "limit-floors-per-project"
  | "limit-picture-pixels-per-floor"
  | "limit-vertices-per-constraint"
  | "limit-constraint-vertices-per-floor";

export interface LimitReached {
  readonly key: LimitReachedKey;
  // Filled into the message's {name} places: `limit` always, `count` or
  // `pixels` where the message names what there is.
  readonly values: Readonly<Record<string, number>>;
}

type Counted = "locatorsPerFloor" | "dimensionsPerFloor" | "picturesPerFloor" | "floorsPerProject";

const COUNTED: Record<Counted, LimitReachedKey> = {
  locatorsPerFloor: "limit-locators-per-floor",
  dimensionsPerFloor: "limit-dimensions-per-floor",
  picturesPerFloor: "limit-pictures-per-floor",
  floorsPerProject: "limit-floors-per-project",
};

// Room for one more element in a list held to `name`.
export function roomForOneMore(name: Counted, list: readonly unknown[]): LimitReached | null {
  const { limit } = DOCUMENT_LIMITS[name];
  if (list.length < limit) return null;
  return { key: COUNTED[name], values: { count: list.length, limit } };
}

// The pixels a picture counts for among its floor's: the larger of its true
// size (from its data's header) and the size its record gives. A record may
// leave its size out or claim less than the bitmap holds; a picture whose
// header cannot be read is never decoded and counts for its record alone.
export function countedPicturePixels(picture: { width?: number; height?: number; dataUrl?: string }): number {
  const recorded = (picture.width ?? 0) * (picture.height ?? 0);
  const header = picture.dataUrl === undefined ? null : readPictureHeader(picture.dataUrl);
  return Math.max(recorded, header ? header.width * header.height : 0);
}

// Room for a picture of this bitmap size among a floor's pictures.
export function roomForPicture(
  pictures: readonly { width?: number; height?: number; dataUrl?: string }[],
  width: number,
  height: number,
): LimitReached | null {
  const count = roomForOneMore("picturesPerFloor", pictures);
  if (count !== null) return count;
  const pixels = pictures.reduce((sum, one) => sum + countedPicturePixels(one), width * height);
  const { limit } = DOCUMENT_LIMITS.picturePixelsPerFloor;
  if (pixels <= limit) return null;
  return { key: "limit-picture-pixels-per-floor", values: { pixels, limit } };
}

// Room for `added` more vertices in one polygon that has `has`, on a floor
// whose locators hold these polygons.
export function roomForVertices(
  locators: readonly { constraint?: readonly unknown[] }[],
  has: number,
  added: number,
): LimitReached | null {
  const perPolygon = DOCUMENT_LIMITS.verticesPerConstraint.limit;
  if (has + added > perPolygon) return { key: "limit-vertices-per-constraint", values: { limit: perPolygon } };
  const total = locators.reduce((sum, one) => sum + (one.constraint?.length ?? 0), added);
  const perFloor = DOCUMENT_LIMITS.constraintVerticesPerFloor.limit;
  if (total <= perFloor) return null;
  return { key: "limit-constraint-vertices-per-floor", values: { limit: perFloor } };
}

// A position or length typed into an editor, metres from the origin.
export function withinCoordinateLimit(value: number): boolean {
  return Number.isFinite(value) && Math.abs(value) <= DOCUMENT_LIMITS.coordinate.limit;
}
