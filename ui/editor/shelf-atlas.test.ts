import { describe, expect, it } from "vitest";
import { type AtlasPage, ShelfAtlas } from "./shelf-atlas";

type Kind = "looks" | "darker";

// An atlas of 64-pixel pages on 8-pixel shelves, darker pages dropped first.
function atlas(mostPages = 3): { atlas: ShelfAtlas<Kind>; dropped: number[] } {
  const dropped: number[] = [];
  return { atlas: new ShelfAtlas<Kind>(64, mostPages, 8, ["darker"]), dropped };
}

function put(a: ShelfAtlas<Kind>, dropped: number[], width: number, height: number, kind: Kind = "looks") {
  const at = a.place(width, height, kind, (page: AtlasPage<Kind>) => dropped.push(page.id));
  return at && { page: at.page.id, x: at.x, y: at.y };
}

describe("shelf packing", () => {
  it("puts entries side by side on shelves of heights rounded up to the step", () => {
    const { atlas: a, dropped } = atlas();
    expect(
      [
        [30, 10],
        [30, 16],
        [30, 9],
        [20, 20],
        [30, 14],
        [40, 14],
      ].map(([w, h]) => put(a, dropped, w!, h!)),
    ).toEqual([
      { page: 1, x: 0, y: 0 },
      { page: 1, x: 30, y: 0 },
      // The 16-pixel shelf is full: a new one below it.
      { page: 1, x: 0, y: 16 },
      { page: 1, x: 0, y: 32 },
      { page: 1, x: 30, y: 16 },
      // Neither a shelf nor the page below them has room: a new page.
      { page: 2, x: 0, y: 0 },
    ]);
  });

  it("tells what fits on a page at all", () => {
    const { atlas: a } = atlas();
    expect([a.fits(64, 64), a.fits(65, 8), a.fits(8, 65), a.fits(8, 57)]).toEqual([true, false, false, true]);
  });

  it("keeps each kind on pages of its own, and leaves a page that had no room for good", () => {
    const { atlas: a, dropped } = atlas(5);
    expect(put(a, dropped, 64, 40)).toEqual({ page: 1, x: 0, y: 0 });
    expect(put(a, dropped, 10, 10, "darker")).toEqual({ page: 2, x: 0, y: 0 });
    // No room on page 1 for 32 rows: page 3, and page 1 takes nothing more.
    expect(put(a, dropped, 10, 32)).toEqual({ page: 3, x: 0, y: 0 });
    expect(put(a, dropped, 10, 8)).toEqual({ page: 3, x: 0, y: 32 });
    expect(a.allPages().map((page) => [page.id, page.kind, page.open])).toEqual([
      [1, "looks", false],
      [2, "darker", true],
      [3, "looks", true],
    ]);
  });
});

describe("making room when the pages are full", () => {
  // Fills `count` pages of `kinds`, one whole-page entry each, each used in
  // a frame of its own in the order given by `usedInFrames`.
  function full(kinds: Kind[], usedInFrames: number[]) {
    const { atlas: a, dropped } = atlas(kinds.length);
    const pages = kinds.map((kind) => a.place(64, 64, kind, () => {})!.page);
    const last = Math.max(...usedInFrames);
    for (let frame = 1; frame <= last + 1; frame++) {
      a.beginFrame();
      pages.forEach((page, i) => usedInFrames[i] === frame && a.use(page));
    }
    return { a, dropped, pages };
  }

  it.each([
    ["the page used longest ago", ["looks", "looks", "looks"], [3, 1, 2], 2],
    ["the oldest of pages used as long ago", ["looks", "looks", "looks"], [2, 2, 2], 1],
    ["a darker page before any page of looks", ["looks", "darker", "looks"], [1, 3, 2], 2],
    ["the darker page used longest ago", ["darker", "looks", "darker"], [2, 1, 1], 3],
  ] as const)("drops %s", (_, kinds, used, expected) => {
    const { a, dropped } = full([...kinds], [...used]);
    expect(put(a, dropped, 64, 64)?.page).toBe(4);
    expect(dropped).toEqual([expected]);
    expect(a.allPages().map((page) => page.id)).not.toContain(expected);
  });

  it("never drops a page the current frame draws from, and then finds no room", () => {
    const { a, dropped, pages } = full(["looks", "darker", "looks"], [1, 1, 1]);
    a.beginFrame();
    for (const page of pages) a.use(page);
    expect(a.mayMakeRoom()).toBe(false);
    expect(a.pageToDrop()).toBeNull();
    expect(put(a, dropped, 8, 8)).toBeNull();
    expect(dropped).toEqual([]);
    // The next frame leaves one page unused: it makes room.
    a.beginFrame();
    a.use(pages[0]!);
    a.use(pages[2]!);
    expect(a.mayMakeRoom()).toBe(true);
    expect(put(a, dropped, 8, 8, "darker")?.page).toBe(4);
    expect(dropped).toEqual([2]);
  });

  it("does not drop the page it has just made within the same frame", () => {
    const { atlas: a, dropped } = atlas(2);
    a.beginFrame();
    put(a, dropped, 64, 64);
    put(a, dropped, 64, 64);
    expect(put(a, dropped, 64, 64)).toBeNull();
    expect(dropped).toEqual([]);
  });
});
