// The kind byte of each locator model, as frames to that locator carry it.
const KIND_BY_MODEL: ReadonlyMap<string, number> = new Map([
  ["LX430-TOP-M2", 5],
  ["LX210-M2", 4],
  ["LX320-M2", 6],
  ["LX320-V", 7],
  ["LX320-K", 8],
]);

// The kind byte of a model text as the locator reports it; 0 for any other.
export function deviceKindOf(model: string): number {
  return KIND_BY_MODEL.get(model) ?? 0;
}
