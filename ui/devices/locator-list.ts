// The rows of the locator list: one per MAC, in the order the locators first
// answered, kept as records and drawn into the list's table. Rows are removed
// only all at once.
import type { QzTable, TableColumn } from "../widgets/table";
import { LOCATOR_VALUE_FIELDS, type LocatorInfo, type LocatorValues } from "./locator-info";
import { RowAppender } from "./row-appender";
import { RowTimes } from "./row-times";
import { statusCell, timestamp, type Status } from "./status";

export interface LocatorRow extends LocatorValues {
  mac: string;
  status: Status;
  ts: string;
}

const column = (key: string, width: number): TableColumn => ({ display: () => key, width });

export function locatorColumns(): { left: TableColumn[]; middle: TableColumn[]; right: TableColumn[] } {
  return {
    left: [column("MAC", 112)],
    middle: [
      column("Model", 100),
      column("Version", 50),
      column("Scan Channel", 85),
      column("IP", 100),
      column("DHCP", 40),
      column("Subnet", 100),
      column("Default Gateway", 100),
      column("NAT Address", 150),
      column("NAT Heartbeat Interval", 120),
    ],
    right: [column("Status", 150), column("Datetime", 150)],
  };
}

export class LocatorList {
  readonly rows: LocatorRow[] = [];
  private readonly indexByMac = new Map<string, number>();
  private readonly times: RowTimes;
  private readonly appender: RowAppender;

  constructor(readonly table: QzTable) {
    this.times = new RowTimes(table, (index) => this.rows[index]?.ts);
    this.appender = new RowAppender(
      table,
      () => this.rows.length,
      (index) => {
        const row = this.rows[index]!;
        return { left: [row.mac], middle: middleValues(row), right: [statusCell(row.status), row.ts] };
      },
    );
  }

  // Draws every row still waiting for its batch (tests, and before reading the table).
  flushRows(): void {
    this.appender.flush();
  }

  // Sets the columns; call once, after the table is in the document.
  setColumns(): void {
    const { left, middle, right } = locatorColumns();
    this.table.fixedLeftColumns = left;
    this.table.columns = middle;
    this.table.fixedRightColumns = right;
  }

  indexOf(mac: string): number {
    return this.indexByMac.get(mac) ?? -1;
  }

  rowOf(mac: string): LocatorRow | undefined {
    const index = this.indexOf(mac);
    return index < 0 ? undefined : this.rows[index];
  }

  // Adds the locator's row at the end, or rewrites its values in place.
  // `restarted` is the status an existing row takes instead of keeping its own.
  upsert(info: LocatorInfo, restarted?: Status): void {
    const index = this.indexOf(info.mac);
    const now = timestamp();
    if (index < 0) {
      const row: LocatorRow = { ...info, status: "", ts: now };
      this.indexByMac.set(info.mac, this.rows.length);
      this.rows.push(row);
      this.appender.schedule();
      return;
    }
    const row = this.rows[index]!;
    // Locators answer every poll (twice on a network with two local
    // addresses): cells are redrawn only when their text changed.
    const changed = LOCATOR_VALUE_FIELDS.some((field) => row[field] !== info[field]);
    Object.assign(row, info);
    row.ts = now;
    if (restarted !== undefined) row.status = restarted;
    if (changed) this.table.setValues(index, middleValues(row));
    if (changed || restarted !== undefined) {
      this.table.setFixedRightValues(index, [restarted !== undefined ? statusCell(row.status) : null, row.ts]);
    } else {
      this.times.touch(index);
    }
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

  // Changes some of a row's shown values.
  patch(mac: string, values: Partial<LocatorValues>): boolean {
    const index = this.indexOf(mac);
    if (index < 0) return false;
    const row = this.rows[index]!;
    Object.assign(row, values);
    this.table.setValues(index, middleValues(row));
    return true;
  }

  clear(): void {
    this.times.clear();
    this.appender.clear();
    this.rows.length = 0;
    this.indexByMac.clear();
    this.table.clear();
  }
}

function middleValues(row: LocatorValues): string[] {
  return LOCATOR_VALUE_FIELDS.map((field) => row[field]);
}
