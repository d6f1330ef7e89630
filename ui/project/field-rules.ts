// The values a field may be given where an opened file is held to a bound:
// the element tables name them (`accepts`), the property editors refuse any
// other value as it is typed and the floor's commits as they arrive.

import type { ValueRule } from "./fields";
import { acceptableFloorSide } from "./floor-size";
import { DOCUMENT_LIMITS, withinCoordinateLimit } from "./limits";

// A name, no longer than a file may hold.
export const nameValue: ValueRule = (value) =>
  typeof value === "string" && value.length <= DOCUMENT_LIMITS.nameLength.limit;

// A device code (a MAC), no longer than a file may hold.
export const codeValue: ValueRule = (value) =>
  typeof value === "string" && value.length <= DOCUMENT_LIMITS.codeLength.limit;

// A position or height, metres from the floor's origin.
export const coordinateValue: ValueRule = (value) => typeof value === "number" && withinCoordinateLimit(value);

// A floor's width or height as the add-floor form accepts it.
export const floorSideValue: ValueRule = (value) => typeof value === "number" && acceptableFloorSide(value);

// A picture's scale: a zero or negative one would make it vanish or mirror it.
export const positiveValue: ValueRule = (value) => typeof value === "number" && value > 0;
