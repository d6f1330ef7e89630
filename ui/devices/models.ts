import { locatorModelEntry } from "../project/locator-catalogue";

// The kind byte of a model text as the locator reports it, from the
// catalogue; 0 for any other.
export function deviceKindOf(model: string): number {
  return locatorModelEntry(model)?.kind ?? 0;
}
