// What both device lists keep: one row per MAC, in the order the devices
// first appeared, held as records and drawn into the list's table. Rows are
// removed only all at once.
import type { QzTable, TableColumn } from "../widgets/table";
import { RowAppender } from "./row-appender";
import { RowTimes } from "./row-times";
import { statusCell, timestamp, type Status } from "./status";

export interface DeviceRow {
  mac: string;
  status: Status;
  ts: string;
}

export interface DeviceColumns {
  left: TableColumn[];
  middle: TableColumn[];
  right: TableColumn[];
}

export const column = (key: string, width: number): TableColumn => ({ display: () => key, width });

export abstract class DeviceRows<Row extends DeviceRow> {
  readonly rows: Row[] = [];
  private readonly indexByMac = new Map<string, number>();
  protected readonly times: RowTimes;
  private readonly appender: RowAppender;

  protected constructor(
    readonly table: QzTable,
    private readonly columns: () => DeviceColumns,
    protected readonly middleValues: (row: Row) => string[],
  ) {
    this.times = new RowTimes(table, (index) => this.rows[index]?.ts);
    this.appender = new RowAppender(
      table,
      () => this.rows.length,
      (index) => {
        const row = this.rows[index]!;
        return { left: [row.mac], middle: this.middleValues(row), right: [statusCell(row.status), row.ts] };
      },
    );
  }

  // Draws every row still waiting for its batch (tests, and before reading the table).
  flushRows(): void {
    this.appender.flush();
  }

  // Sets the columns; call once, after the table is in the document.
  setColumns(): void {
    const { left, middle, right } = this.columns();
    this.table.fixedLeftColumns = left;
    this.table.columns = middle;
    this.table.fixedRightColumns = right;
  }

  indexOf(mac: string): number {
    return this.indexByMac.get(mac) ?? -1;
  }

  rowOf(mac: string): Row | undefined {
    const index = this.indexOf(mac);
    return index < 0 ? undefined : this.rows[index];
  }

  // Sets a row's Status; the Datetime cell too unless `keepTime`.
  setStatus(mac: string, status: Status, keepTime = false): boolean {
    const index = this.indexOf(mac);
    if (index < 0) return false;
    const row = this.rows[index]!;
    row.status = status;
    if (!keepTime) row.ts = timestamp();
    this.table.setFixedRightValues(index, [statusCell(status), keepTime ? null : row.ts]);
    return true;
  }

  clear(): void {
    this.times.clear();
    this.appender.clear();
    this.rows.length = 0;
    this.indexByMac.clear();
    this.table.clear();
  }

  // Puts a new device's row at the end; it is drawn with the next batch.
  protected append(row: Row): void {
    this.indexByMac.set(row.mac, this.rows.length);
    this.rows.push(row);
    this.appender.schedule();
  }
}
