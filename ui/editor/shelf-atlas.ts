// Where bitmaps go on the pages of an atlas, and which page makes room when
// every page is full: the bookkeeping alone, without pixels.
//
// Each page holds entries of one kind, on shelves of heights rounded up to
// SHELF_STEP so that bitmaps of nearly the same height share them. Entries
// are put on the newest page of their kind that has room; a page once left
// for a new one takes nothing more (its pixels are then settled). A page
// holds its entries until it is dropped whole.
//
// When the atlas holds its most pages, a page makes room: never one used in
// the current frame; of the others, a page of the kind listed first in
// `dropFirst`, and among those the one used longest ago (the oldest first on
// a tie). A page used in the current frame is never dropped, so a frame that
// asks for more than the atlas holds finds no room for the rest.

export interface Shelf {
  y: number;
  height: number;
  // Where the next entry on the shelf goes.
  x: number;
}

export interface AtlasPage<Kind extends string> {
  // Numbered in the order made, from 1.
  readonly id: number;
  readonly kind: Kind;
  readonly shelves: Shelf[];
  // Where the next shelf goes.
  top: number;
  // Whether entries may still go on it.
  open: boolean;
  // The frame that last drew from it.
  usedInFrame: number;
}

export interface Placement<Kind extends string> {
  page: AtlasPage<Kind>;
  x: number;
  y: number;
}

export class ShelfAtlas<Kind extends string> {
  private readonly pages: AtlasPage<Kind>[] = [];
  private made = 0;
  // The frame being drawn: pages used in it stay.
  private frame = 0;

  // `side` pixels square pages, at most `mostPages` of them; pages of the
  // kinds in `dropFirst` make room before the others, in that order.
  constructor(
    readonly side: number,
    readonly mostPages: number,
    readonly shelfStep: number,
    private readonly dropFirst: readonly Kind[] = [],
  ) {}

  // Whether an entry of this size fits on a page at all.
  fits(width: number, height: number): boolean {
    return width <= this.side && this.shelfHeight(height) <= this.side;
  }

  // The pages, oldest first.
  allPages(): readonly AtlasPage<Kind>[] {
    return this.pages;
  }

  currentFrame(): number {
    return this.frame;
  }

  // A new frame begins: what it draws from is marked with `use`.
  beginFrame(): number {
    return ++this.frame;
  }

  use(page: AtlasPage<Kind>): void {
    page.usedInFrame = this.frame;
  }

  // Whether some page may make room: one that the current frame has not
  // drawn from, or fewer pages than the most.
  mayMakeRoom(): boolean {
    return this.pages.length < this.mostPages || this.pages.some((page) => page.usedInFrame < this.frame);
  }

  // A place for `width` x `height` (which `fits`) of `kind`; `drop` hears of
  // each page dropped to make room. Null when there is none.
  place(width: number, height: number, kind: Kind, drop: (page: AtlasPage<Kind>) => void): Placement<Kind> | null {
    const shelfHeight = this.shelfHeight(height);
    const page = this.newestOpen(kind);
    if (page) {
      const at = this.onPage(page, width, shelfHeight);
      if (at) return at;
      page.open = false;
    }
    if (this.pages.length >= this.mostPages) {
      const victim = this.pageToDrop();
      if (!victim) return null;
      this.remove(victim);
      drop(victim);
    }
    const fresh: AtlasPage<Kind> = { id: ++this.made, kind, shelves: [], top: 0, open: true, usedInFrame: this.frame };
    this.pages.push(fresh);
    return this.onPage(fresh, width, shelfHeight);
  }

  // Forgets a page (its entries are gone).
  remove(page: AtlasPage<Kind>): void {
    const at = this.pages.indexOf(page);
    if (at >= 0) this.pages.splice(at, 1);
  }

  clear(): AtlasPage<Kind>[] {
    return this.pages.splice(0);
  }

  // The page that would make room next, if any may.
  pageToDrop(): AtlasPage<Kind> | null {
    const rank = (page: AtlasPage<Kind>): number => {
      const at = this.dropFirst.indexOf(page.kind);
      return at < 0 ? this.dropFirst.length : at;
    };
    let best: AtlasPage<Kind> | null = null;
    for (const page of this.pages) {
      if (page.usedInFrame >= this.frame) continue;
      if (!best || rank(page) < rank(best) || (rank(page) === rank(best) && page.usedInFrame < best.usedInFrame)) {
        best = page;
      }
    }
    return best;
  }

  private shelfHeight(height: number): number {
    return Math.ceil(height / this.shelfStep) * this.shelfStep;
  }

  private newestOpen(kind: Kind): AtlasPage<Kind> | undefined {
    for (let i = this.pages.length - 1; i >= 0; i--) {
      const page = this.pages[i]!;
      if (page.kind === kind && page.open) return page;
    }
    return undefined;
  }

  private onPage(page: AtlasPage<Kind>, width: number, shelfHeight: number): Placement<Kind> | null {
    for (const shelf of page.shelves) {
      if (shelf.height === shelfHeight && shelf.x + width <= this.side) {
        const at = { page, x: shelf.x, y: shelf.y };
        shelf.x += width;
        return at;
      }
    }
    if (page.top + shelfHeight > this.side) return null;
    page.shelves.push({ y: page.top, height: shelfHeight, x: width });
    const at = { page, x: 0, y: page.top };
    page.top += shelfHeight;
    return at;
  }
}
