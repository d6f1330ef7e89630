// The large pictures the symbol painter keeps for its pans (a segment's
// halos and copies over the canvas and a margin around it), held to a budget
// of pixels for the whole page: a floor not shown, or a layout left, keeps
// its pictures only while newer ones leave room.
//
// Over the budget, the picture drawn from longest ago is given back (its
// holder draws it anew when next needed); a picture drawn from in the current
// frame is never given back, so one frame may hold more than the budget.
// Canvases given back serve the next pictures of the same size.

export interface Surface {
  width: number;
  height: number;
}

export interface PictureHolder<S extends Surface> {
  whole: S | null;
}

export class CompositeBudget<S extends Surface> {
  private readonly held = new Map<PictureHolder<S>, number>();
  private readonly spare: S[] = [];
  private frame = 0;

  // At most `mostPixels` pixels held; `make` makes a surface.
  constructor(
    readonly mostPixels: number,
    private readonly make: (width: number, height: number) => S,
    private readonly mostSpare = 2,
  ) {}

  beginFrame(): void {
    this.frame++;
  }

  // A surface `width` x `height` for the holder (not cleared), held for it.
  take(holder: PictureHolder<S>, width: number, height: number): S {
    if (holder.whole) this.giveBack(holder);
    const at = this.spare.findIndex((surface) => surface.width === width && surface.height === height);
    const surface = at >= 0 ? this.spare.splice(at, 1)[0]! : this.make(width, height);
    holder.whole = surface;
    this.held.set(holder, this.frame);
    this.keepToBudget();
    return surface;
  }

  use(holder: PictureHolder<S>): void {
    if (this.held.has(holder)) this.held.set(holder, this.frame);
  }

  giveBack(holder: PictureHolder<S>): void {
    const surface = holder.whole;
    holder.whole = null;
    if (!surface || !this.held.delete(holder)) return;
    if (this.spare.length < this.mostSpare) this.spare.push(surface);
  }

  // Pixels held now.
  pixels(): number {
    let sum = 0;
    for (const holder of this.held.keys()) sum += holder.whole!.width * holder.whole!.height;
    return sum;
  }

  private keepToBudget(): void {
    let over = this.pixels() - this.mostPixels;
    while (over > 0) {
      let oldest: PictureHolder<S> | null = null;
      let oldestFrame = this.frame;
      for (const [holder, frame] of this.held) {
        if (frame < oldestFrame) [oldest, oldestFrame] = [holder, frame];
      }
      if (!oldest) return;
      over -= oldest.whole!.width * oldest.whole!.height;
      this.giveBack(oldest);
    }
  }
}
