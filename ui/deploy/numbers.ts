// The number test of the GIS and floor-placement inputs: an optional minus,
// digits, optionally a point and more digits, within the field's bounds
// (both ends included).

export interface Bounds {
  readonly min: number;
  readonly max: number;
}

export const UNBOUNDED: Bounds = { min: -Infinity, max: Infinity };

export const FIELD_BOUNDS = {
  gisLng: { min: -180, max: 180 },
  gisLat: { min: -90, max: 90 },
  gisAngle: { min: 0, max: 360 },
  x: UNBOUNDED,
  y: UNBOUNDED,
  z: UNBOUNDED,
  angle: { min: 0, max: 360 },
} as const satisfies Record<string, Bounds>;

export type NumberField = keyof typeof FIELD_BOUNDS;

const NUMBER_TEXT = /^-?\d+(\.\d+)?$/;

export function passesNumberTest(text: string, bounds: Bounds): boolean {
  if (!NUMBER_TEXT.test(text)) return false;
  const value = Number(text);
  return Number.isFinite(value) && value >= bounds.min && value <= bounds.max;
}
