// The locator models, in menu order: the one table of what the page offers
// and writes as a locator's model, with what each model is elsewhere — the
// label on its symbol and whether the symbol is the large one, its coverage
// cone (degrees, metres) and the kind byte of its device in the frames sent
// to it.

export interface CoverageCone {
  angle: { good: number; max: number };
  distance: { max: number };
}

export interface CatalogueEntry {
  model: string;
  label: string;
  large: boolean;
  coverage: CoverageCone;
  kind: number;
}

// Every model's cone but the TOP model's, and the cone of any other name.
export const STANDARD_COVERAGE: Readonly<CoverageCone> = { angle: { good: 57, max: 61 }, distance: { max: 18 } };

export const LOCATOR_CATALOGUE = [
  {
    model: "LX430-TOP-M2",
    label: "430",
    large: true,
    coverage: { angle: { good: 61, max: 80 }, distance: { max: 60 } },
    kind: 5,
  },
  { model: "LX210-M2", label: "210", large: false, coverage: STANDARD_COVERAGE, kind: 4 },
  { model: "LX320-M2", label: "320", large: false, coverage: STANDARD_COVERAGE, kind: 6 },
  { model: "LX320-V", label: "320", large: false, coverage: STANDARD_COVERAGE, kind: 7 },
  { model: "LX320-K", label: "320", large: false, coverage: STANDARD_COVERAGE, kind: 8 },
] as const satisfies readonly CatalogueEntry[];

export type LocatorModel = (typeof LOCATOR_CATALOGUE)[number]["model"];

export const LOCATOR_MODELS: readonly LocatorModel[] = LOCATOR_CATALOGUE.map((entry) => entry.model);

// By the model text exactly as a locator holds it (a map: no name such as
// "constructor" finds anything).
const BY_MODEL: ReadonlyMap<string, CatalogueEntry> = new Map(LOCATOR_CATALOGUE.map((entry) => [entry.model, entry]));

// The catalogue's entry for a model text; none for any other text.
export function locatorModelEntry(model: string): CatalogueEntry | undefined {
  return BY_MODEL.get(model);
}

export function isLocatorModel(value: unknown): value is LocatorModel {
  return typeof value === "string" && BY_MODEL.has(value);
}
