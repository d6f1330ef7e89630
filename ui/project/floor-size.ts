// Checks of a floor's name and size as typed, shared by the add-floor form and
// the floor's property editor. The size is bounded: the grid draws a line per
// metre and the heat map a raster of three pixels per metre, so a floor of
// tens of kilometres would hang the page. Opened files are held to the same
// bound by the document guard.

import { DOCUMENT_LIMITS } from "./limits";

// Largest width or height, in metres, that a form accepts.
export const MAX_FLOOR_SIDE: number = DOCUMENT_LIMITS.floorSide.limit;

export type FloorSizeError =
  | "Width must be a positive integer"
  | "Height must be a positive integer"
  | "floor-width-too-large"
  | "floor-height-too-large";

export function floorNameError(text: string): "Name is required" | "" {
  return text.trim() === "" ? "Name is required" : "";
}

// Digits only (after trimming), above 0 and at most MAX_FLOOR_SIDE.
export function floorSideError(text: string, side: "width" | "height"): FloorSizeError | "" {
  const trimmed = text.trim();
  if (!/^[0-9]+$/.test(trimmed) || Number(trimmed) <= 0) {
    return side === "width" ? "Width must be a positive integer" : "Height must be a positive integer";
  }
  if (Number(trimmed) > MAX_FLOOR_SIDE) return side === "width" ? "floor-width-too-large" : "floor-height-too-large";
  return "";
}

// A size in metres from a property editor: true when it may be set.
export function acceptableFloorSide(value: number): boolean {
  return Number.isFinite(value) && value > 0 && value <= MAX_FLOOR_SIDE;
}
