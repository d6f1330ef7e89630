import { describe, expect, it } from "vitest";
import { clearPart, composeSprite, type Picture, spriteOf, type Sprite } from "./symbol-compose";
import { darkened, MOST_DARKER_STEPS } from "./symbol-pixels";

function picture(width: number, height: number): Picture {
  return { data: new Uint8ClampedArray(width * height * 4), width, height };
}

// A sprite from rows of pixels, each [r, g, b, a] or 0 for clear.
function sprite(rows: (number[] | 0)[][]): Sprite {
  const width = rows[0]!.length;
  const pixels = new Uint8ClampedArray(rows.flat().flatMap((p) => (p === 0 ? [0, 0, 0, 0] : p)));
  return spriteOf(pixels, width, rows.length);
}

const at = (p: Picture, x: number, y: number) => [...p.data.subarray((y * p.width + x) * 4, (y * p.width + x) * 4 + 4)];

// Source-over of one colour, as a canvas computes it with colours multiplied
// by alpha, back to colours not multiplied.
function over(top: number[], under: number[]): number[] {
  const [a, b] = [top[3]! / 255, under[3]! / 255];
  const alpha = a + b * (1 - a);
  if (alpha === 0) return [0, 0, 0, 0];
  const channel = (i: number) => Math.round((top[i]! * a + under[i]! * b * (1 - a)) / alpha);
  return [channel(0), channel(1), channel(2), Math.round(alpha * 255)];
}

describe("a sprite's runs", () => {
  it("cuts each row into runs of opaque black and of other pixels, leaving out the clear ones", () => {
    const black = [0, 0, 0, 255];
    const s = sprite([
      [0, black, black, [1, 1, 1, 9], [0, 0, 0, 254], black, 0],
      [0, 0, 0, 0, 0, 0, 0],
      [[9, 9, 9, 255], 0, black, 0, 0, 0, black],
    ]);
    // Row, first pixel, one past the last, black or not.
    expect([...s.runs]).toEqual([0, 1, 3, 1, 0, 3, 5, 0, 0, 5, 6, 1, 2, 0, 1, 0, 2, 2, 3, 1, 2, 6, 7, 1]);
  });
});

describe("clearing a part of the picture", () => {
  it("clears the rectangle and nothing else", () => {
    const p = picture(4, 3);
    p.data.fill(9);
    clearPart(p, { left: 1, top: 1, width: 2, height: 2 });
    const clear = [...Array(12).keys()].map((i) => p.data[i * 4] === 0);
    expect(clear).toEqual([false, false, false, false, false, true, true, false, false, true, true, false]);
  });
});

describe("a sprite composed over the picture", () => {
  const s = sprite([
    [[255, 0, 0, 255], [0, 200, 100, 128], 0],
    [0, [10, 20, 30, 1], [255, 255, 255, 254]],
  ]);

  it("copies its pixels where the picture is clear, and keeps the clear ones' places", () => {
    const p = picture(4, 3);
    composeSprite(p, s, 1, 1, 0);
    expect([at(p, 1, 1), at(p, 2, 1), at(p, 3, 1), at(p, 2, 2), at(p, 3, 2), at(p, 0, 0)]).toEqual([
      [255, 0, 0, 255],
      [0, 200, 100, 128],
      [0, 0, 0, 0],
      [10, 20, 30, 1],
      [255, 255, 255, 254],
      [0, 0, 0, 0],
    ]);
  });

  it("blends it over the halos and over other sprites as a canvas blends a copy", () => {
    const p = picture(3, 2);
    for (let i = 3; i < p.data.length; i += 4) p.data[i] = 90;
    const first = sprite([
      [
        [40, 80, 120, 200],
        [40, 80, 120, 200],
        [40, 80, 120, 200],
      ],
    ]);
    composeSprite(p, first, 0, 0, 0);
    composeSprite(p, s, 0, 0, 0);
    const halo = [0, 0, 0, 90];
    const under = over([40, 80, 120, 200], halo);
    expect(at(p, 0, 0)).toEqual([255, 0, 0, 255]);
    expect(at(p, 1, 0)).toEqual(over([0, 200, 100, 128], under));
    expect(at(p, 2, 0)).toEqual(under);
    expect(at(p, 1, 1)).toEqual(over([10, 20, 30, 1], halo));
    expect(at(p, 2, 1)).toEqual(over([255, 255, 255, 254], halo));
  });

  it("darkens its colours as its darker copy has them", () => {
    for (const steps of [1, 17, MOST_DARKER_STEPS]) {
      const p = picture(3, 2);
      composeSprite(p, s, 0, 0, steps);
      const copy = darkened(s.pixels, steps);
      expect([...p.data]).toEqual([...copy]);
    }
  });

  it("is cut at every edge of the picture", () => {
    for (const [left, top] of [
      [-1, 0],
      [2, 0],
      [0, -1],
      [1, 1],
      [-5, 0],
      [3, 3],
    ]) {
      const p = picture(3, 2);
      composeSprite(p, s, left!, top!, 0);
      for (let y = 0; y < 2; y++) {
        for (let x = 0; x < 3; x++) {
          const u = x - left!;
          const v = y - top!;
          const inside = u >= 0 && v >= 0 && u < 3 && v < 2;
          const expected = inside ? [...s.pixels.subarray((v * 3 + u) * 4, (v * 3 + u) * 4 + 4)] : [0, 0, 0, 0];
          expect(at(p, x, y)).toEqual(expected);
        }
      }
    }
  });
});
