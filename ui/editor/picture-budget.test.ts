import { describe, expect, it } from "vitest";
import { PictureBudget } from "./picture-budget";

describe("a floor's picture budget", () => {
  it("takes shares in the order asked while they fit, and gives them back", () => {
    const budget = new PictureBudget(128);
    const [a, b, c, d] = [{}, {}, {}, {}];
    expect(budget.take(a, 64)).toBe(true);
    expect(budget.take(b, 64)).toBe(true);
    // Full: a share of one more pixel is refused and nothing is taken.
    expect(budget.take(c, 1)).toBe(false);
    expect(budget.holds(c)).toBe(false);
    expect(budget.used).toBe(128);
    budget.release(b);
    expect(budget.take(c, 1)).toBe(true);
    expect(budget.take(d, 64)).toBe(false);
    expect(budget.used).toBe(65);
  });

  it("counts two records with the same fields apart, and a record's share once", () => {
    const budget = new PictureBudget(100);
    const one = { id: "i" };
    const same = { id: "i" };
    expect(budget.take(one, 60)).toBe(true);
    expect(budget.take(one, 60)).toBe(true);
    expect(budget.take(same, 60)).toBe(false);
  });

  it.each([NaN, -1])("refuses a share of %d pixels", (pixels) => {
    expect(new PictureBudget(100).take({}, pixels)).toBe(false);
  });
});
