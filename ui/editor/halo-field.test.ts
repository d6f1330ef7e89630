import { describe, expect, it } from "vitest";
import {
  BLOCK,
  blocksOfSums,
  type Halo,
  haloFromAlpha,
  type HaloAt,
  haloRegion,
  HALO_STEP,
  regionCovers,
  sumHalos,
  whiteUnderLaterHalos,
} from "./halo-field";

// A halo `side` pixels square of one alpha, its corner at -side/2.
function flatHalo(side: number, alpha: number): Halo {
  return haloFromAlpha(new Uint8Array(side * side).fill(alpha), side, side, -side / 2, -side / 2);
}

describe("a halo's coarse alpha", () => {
  it("averages its alpha over squares of HALO_STEP pixels, as a share of full", () => {
    // 20 x 17 pixels: squares of 16 x 16, 4 x 16, 16 x 1 and 4 x 1.
    const halo = haloFromAlpha(new Uint8Array(20 * 17).fill(255), 20, 17, 0, 0);
    expect([halo.coarseWidth, halo.coarseHeight]).toEqual([2, 2]);
    const share = (pixels: number) => pixels / HALO_STEP ** 2;
    expect([...halo.coarse].map((v) => +v.toFixed(6))).toEqual(
      [share(256), share(64), share(16), share(4)].map((v) => +v.toFixed(6)),
    );
  });
});

describe("the region the halos are added up over", () => {
  it("covers the canvas and the margin on whole squares", () => {
    const region = haloRegion(100, 50, 300, 200, 32);
    expect(region).toEqual({ left: -144, top: -96, columns: 25, rows: 19 });
    expect(regionCovers(region, 100, 50, 300, 200)).toBe(true);
    // Panned by less than the margin, it still covers; by more, not.
    expect(regionCovers(region, 130, 20, 300, 200)).toBe(true);
    expect(regionCovers(region, 100 + 60, 50, 300, 200)).toBe(false);
    expect(regionCovers(region, 100, 50 - 80, 300, 200)).toBe(false);
  });
});

describe("adding up the halos", () => {
  const region = { left: 0, top: 0, columns: 4, rows: 3 };
  it("puts each halo on the square nearest its corner, clips it to the region, and keeps to its segment", () => {
    const half = flatHalo(32, 128);
    const placed: HaloAt[] = [
      // Its corner at (0, 0): squares (0..1, 0..1).
      { halo: half, x: 16, y: 16, segment: 0 },
      // Corner at (41, 9): nearest square (3, 1); clipped to column 3, rows 1..2.
      { halo: half, x: 57, y: 25, segment: 0 },
      // Another segment's, and a symbol without a halo.
      { halo: half, x: 16, y: 16, segment: 1 },
      { halo: null, x: 16, y: 16, segment: 0 },
    ];
    const sums = sumHalos(placed, 0, region)!;
    const a = 128 / 255;
    const round = (values: Float32Array) => [...values].map((v) => +v.toFixed(5));
    expect(round(sums)).toEqual(round(new Float32Array([a, a, 0, 0, a, a, 0, a, 0, 0, 0, a])));
    expect(round(sumHalos(placed, 1, region)!)).toEqual(round(new Float32Array([a, a, 0, 0, a, a, 0, 0, 0, 0, 0, 0])));
  });

  it("is null when no halo reaches the region, and reuses a buffer large enough", () => {
    const far = [{ halo: flatHalo(32, 255), x: -100, y: 16, segment: 0 }];
    expect(sumHalos(far, 0, region)).toBeNull();
    const buffer = new Float32Array(100).fill(7);
    const near = [{ halo: flatHalo(16, 255), x: 8, y: 8, segment: 0 }];
    expect(sumHalos(near, 0, region, buffer)).toBe(buffer);
    expect(buffer[0]).toBe(1);
    expect(buffer[1]).toBe(0);
    expect(buffer[50]).toBe(7);
  });
});

describe("the halos' picture", () => {
  it("smooths the sums onto blocks between the nearest squares' middles, black, up to full", () => {
    // Two columns, two rows: left 0, right 1 (more than full is full).
    const sums = new Float32Array([0, 1.5, 0, 1.5]);
    const data = blocksOfSums(sums, 2, 2);
    const across = 2 * (HALO_STEP / BLOCK);
    expect(data.length).toBe(across * across * 4);
    const alphas = [...Array(across).keys()].map((m) => data[m * 4 + 3]);
    // Block middles at 4, 12, 20, 28 px; square middles at 8 and 24 px.
    expect(alphas).toEqual([0, 64, 191, 255]);
    // Only the alpha is set, and every row alike here.
    expect(data.filter((_, i) => i % 4 !== 3).every((v) => v === 0)).toBe(true);
    expect([...data.subarray(across * 4 * 3, across * 4 * 4)]).toEqual([...data.subarray(0, across * 4)]);
  });
});

describe("white under the later halos", () => {
  // The canvas's blending of black of alpha a over the level d, rounded down.
  const blend = (d: number, a: number) => Math.floor((d * (255 - a)) / 255);

  // Each symbol against every later one of its segment, plainly.
  function plainly(placed: HaloAt[]): number[] {
    return placed.map(({ x, y, segment }, i) => {
      let white = 255;
      for (let j = i + 1; j < placed.length && placed[j]!.segment === segment; j++) {
        const { halo, x: hx, y: hy } = placed[j]!;
        if (!halo) continue;
        const u = x - (hx + halo.dx);
        const v = y - (hy + halo.dy);
        if (u < 0 || v < 0 || u >= halo.width || v >= halo.height) continue;
        const a = halo.alpha[v * halo.width + u]!;
        if (a > 0) white = blend(white, a);
      }
      return white;
    });
  }

  it("darkens each symbol by the later halos of its own segment only, in turn", () => {
    const halo = flatHalo(10, 51);
    const placed: HaloAt[] = [
      { halo, x: 0, y: 0, segment: 0 },
      // Reaches the first: 255 -> 204.
      { halo, x: 4, y: 4, segment: 0 },
      // Reaches both: first 204 -> 163, second 255 -> 204.
      { halo, x: 2, y: 0, segment: 0 },
      // Too far from all.
      { halo, x: 30, y: 0, segment: 0 },
      // Another segment: darkens nothing before it.
      { halo, x: 0, y: 0, segment: 1 },
      { halo: null, x: 0, y: 0, segment: 1 },
    ];
    expect([...whiteUnderLaterHalos(placed, blend)]).toEqual([163, 204, 255, 255, 255, 255]);
    expect([...whiteUnderLaterHalos(placed, blend)]).toEqual(plainly(placed));
  });

  it("reads each halo's own alpha at the symbol's middle", () => {
    const alpha = new Uint8Array(4 * 4);
    alpha[1 * 4 + 2] = 255;
    const halo = haloFromAlpha(alpha, 4, 4, -2, -2);
    // The first's middle lies on the later halo's pixel (2, 1): black.
    const placed: HaloAt[] = [
      { halo: null, x: 10, y: 9, segment: 0 },
      { halo, x: 10, y: 10, segment: 0 },
    ];
    expect([...whiteUnderLaterHalos(placed, blend)]).toEqual([0, 255]);
  });

  it("agrees with the plain reckoning over crowds of symbols, black ones too", () => {
    let state = 7;
    const random = () => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
    const halos = [
      flatHalo(40, 30),
      haloFromAlpha(
        new Uint8Array(24 * 30).map(() => random() * 90),
        24,
        30,
        -9,
        -20,
      ),
    ];
    for (const [count, spread, segments] of [
      [60, 40, 1],
      [200, 200, 3],
      [300, 30, 2],
    ] as const) {
      const placed: HaloAt[] = [];
      for (let i = 0; i < count; i++) {
        placed.push({
          halo: random() < 0.1 ? null : halos[i % 2]!,
          x: Math.floor(random() * spread),
          y: Math.floor(random() * spread),
          segment: Math.floor((i * segments) / count),
        });
      }
      const whites = [...whiteUnderLaterHalos(placed, blend)];
      expect(whites).toEqual(plainly(placed));
      if (spread === 30) expect(whites.filter((white) => white === 0).length).toBeGreaterThan(count / 2);
    }
  });
});
