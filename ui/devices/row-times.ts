// Datetime cells that only need their time renewed. Devices report often
// (tags every second, locators at every poll) with nothing else new; those
// rows are redrawn in batches of a later task, however many reports arrived.
import type { QzTable } from "../widgets/table";

// Rows whose time is renewed in one task; the rest wait for the next.
const TIMES_PER_BATCH = 200;

export class RowTimes {
  private readonly pending = new Set<number>();
  private scheduled = false;

  constructor(
    private readonly table: QzTable,
    private readonly timeOf: (index: number) => string | undefined,
  ) {}

  touch(index: number): void {
    this.pending.add(index);
    if (this.scheduled) return;
    this.scheduled = true;
    setTimeout(() => this.flush(), 0);
  }

  flush(limit = TIMES_PER_BATCH): void {
    this.scheduled = false;
    let done = 0;
    for (const index of this.pending) {
      if (done++ >= limit) break;
      this.pending.delete(index);
      const time = this.timeOf(index);
      if (time !== undefined) this.table.setFixedRightValues(index, [null, time]);
    }
    if (this.pending.size > 0) {
      this.scheduled = true;
      setTimeout(() => this.flush(), 0);
    }
  }

  clear(): void {
    this.pending.clear();
    this.scheduled = false;
  }
}
