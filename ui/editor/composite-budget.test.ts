import { describe, expect, it } from "vitest";
import { CompositeBudget, type PictureHolder, type Surface } from "./composite-budget";

// A budget of 100 pixels over plain records, counting the surfaces made.
function budget() {
  let made = 0;
  const pictures = new CompositeBudget<Surface & { n: number }>(100, (width, height) => ({ width, height, n: ++made }));
  const holder = (): PictureHolder<Surface & { n: number }> => ({ whole: null });
  return { pictures, holder, made: () => made };
}

describe("the pictures' budget", () => {
  it("gives back the picture drawn from longest ago once over the budget", () => {
    const { pictures, holder } = budget();
    const [a, b, c] = [holder(), holder(), holder()];
    pictures.beginFrame();
    pictures.take(a, 5, 8);
    pictures.beginFrame();
    pictures.take(b, 5, 8);
    pictures.beginFrame();
    // a is drawn from again: b is now the oldest.
    pictures.use(a);
    pictures.take(c, 5, 8);
    expect([a.whole !== null, b.whole, c.whole !== null]).toEqual([true, null, true]);
    expect(pictures.pixels()).toBe(80);
  });

  it("never gives back a picture drawn from in the current frame, over the budget or not", () => {
    const { pictures, holder } = budget();
    const [a, b] = [holder(), holder()];
    pictures.beginFrame();
    pictures.take(a, 10, 8);
    pictures.take(b, 10, 8);
    expect([a.whole !== null, b.whole !== null, pictures.pixels()]).toEqual([true, true, 160]);
    // The next frame takes one more: the oldest goes, and that is enough.
    pictures.beginFrame();
    const c = holder();
    pictures.take(c, 10, 1);
    expect([a.whole, b.whole !== null, c.whole !== null, pictures.pixels()]).toEqual([null, true, true, 90]);
  });

  it("gives surfaces back to the next picture of the same size, and a holder its own when taken anew", () => {
    const { pictures, holder, made } = budget();
    const [a, b] = [holder(), holder()];
    pictures.beginFrame();
    const first = pictures.take(a, 4, 4);
    expect(pictures.take(a, 4, 4)).toBe(first);
    pictures.giveBack(a);
    expect(pictures.take(b, 5, 4)).not.toBe(first);
    expect(pictures.take(a, 4, 4)).toBe(first);
    expect(made()).toBe(2);
  });
});
