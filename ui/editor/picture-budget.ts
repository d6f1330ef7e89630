// The pixels a floor's drawn pictures take together, held to the floor's
// limit: a picture takes its share before its data is given to the web view
// and gives it back when it is taken off the drawing or fails to decode.
// Shares are held per record, so that two records with one id each count.
// Plain bookkeeping, no canvas.

export class PictureBudget {
  private readonly held = new Map<object, number>();

  constructor(readonly limit: number) {}

  get used(): number {
    let sum = 0;
    for (const pixels of this.held.values()) sum += pixels;
    return sum;
  }

  // Takes `pixels` for `owner` when they fit beside what the others hold;
  // false (and nothing taken) otherwise.
  take(owner: object, pixels: number): boolean {
    const others = this.used - (this.held.get(owner) ?? 0);
    if (!(pixels >= 0) || others + pixels > this.limit) return false;
    this.held.set(owner, pixels);
    return true;
  }

  holds(owner: object): boolean {
    return this.held.has(owner);
  }

  release(owner: object): void {
    this.held.delete(owner);
  }
}
