// Datetime cells that only need their time renewed. Devices report often
// (tags every second, locators at every poll) with nothing else new; those
// rows are redrawn once per frame, however many reports arrived in it.
import type { QzTable } from "../widgets/table";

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
    requestAnimationFrame(() => this.flush());
  }

  flush(): void {
    this.scheduled = false;
    for (const index of this.pending) {
      const time = this.timeOf(index);
      if (time !== undefined) this.table.setFixedRightValues(index, [null, time]);
    }
    this.pending.clear();
  }

  clear(): void {
    this.pending.clear();
  }
}
