// New rows reach the table in batches, at most ROWS_PER_BATCH a task, in
// their order. Batches are timer tasks, not animation frames: the web view
// may run animation frames rarely (a window it does not consider visible),
// and the list must fill regardless. The table draws only the rows in view,
// so a batch costs little more than storing its values; batching still keeps
// a flood of new devices (a rogue host answering with thousands of MACs, a
// site with a thousand tags) from holding one task for the whole flood.
// The rows' records are complete at once; a batch is drawn from them as they
// are when its task comes, so marks set meanwhile are not lost.
import type { QzTable, TableRow } from "../widgets/table";

const ROWS_PER_BATCH = 100;

export interface RowCells {
  left: TableRow;
  middle: TableRow;
  right: TableRow;
}

export class RowAppender {
  private drawn = 0;
  private scheduled = false;

  constructor(
    private readonly table: QzTable,
    private readonly count: () => number,
    private readonly cellsOf: (index: number) => RowCells,
  ) {}

  // Rows [0, drawnCount) are in the table.
  get drawnCount(): number {
    return this.drawn;
  }

  schedule(): void {
    if (this.scheduled || this.drawn >= this.count()) return;
    this.scheduled = true;
    setTimeout(() => {
      this.scheduled = false;
      this.flush(ROWS_PER_BATCH);
      this.schedule();
    }, 0);
  }

  // Draws up to `limit` waiting rows now (all of them by default).
  flush(limit = Infinity): void {
    const end = Math.min(this.count(), this.drawn + limit);
    if (end <= this.drawn) return;
    const batch: RowCells[] = [];
    for (let i = this.drawn; i < end; i++) batch.push(this.cellsOf(i));
    this.table.addFixedLeftValues(batch.map((cells) => cells.left));
    this.table.addValues(batch.map((cells) => cells.middle));
    this.table.addFixedRightValues(batch.map((cells) => cells.right));
    this.drawn = end;
    // The scroll bars measure the table: once, when the last waiting row is in.
    if (end === this.count()) this.table.onScroll({ deltaX: 0, deltaY: 0 });
  }

  clear(): void {
    this.drawn = 0;
    this.scheduled = false;
  }
}
