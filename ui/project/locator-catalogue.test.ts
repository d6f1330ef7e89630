import { describe, expect, it } from "vitest";
import { isLocatorModel, LOCATOR_CATALOGUE, LOCATOR_MODELS, locatorModelEntry } from "./locator-catalogue";

describe("the locator catalogue", () => {
  it("lists the models in menu order, each once", () => {
    expect(LOCATOR_MODELS).toEqual(["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"]);
    expect(new Set(LOCATOR_CATALOGUE.map((entry) => entry.kind)).size).toBe(LOCATOR_CATALOGUE.length);
  });

  it.each(["", "lx210-m2", "LX999-TOP", "constructor", "__proto__", "toString"])("knows no model %j", (text) => {
    expect(locatorModelEntry(text)).toBeUndefined();
    expect(isLocatorModel(text)).toBe(false);
  });

  it("finds each model by its text", () => {
    for (const entry of LOCATOR_CATALOGUE) {
      expect(locatorModelEntry(entry.model)).toBe(entry);
      expect(isLocatorModel(entry.model)).toBe(true);
    }
    expect(isLocatorModel(5)).toBe(false);
  });
});
