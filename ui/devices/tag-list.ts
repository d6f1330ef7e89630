// The rows of the tag list: one per tag MAC, in first-report order.
import type { QzTable, TableColumn } from "../widgets/table";
import { RowAppender } from "./row-appender";
import { RowTimes } from "./row-times";
import { statusCell, timestamp, type Status } from "./status";
import type { TagValues } from "./tag-report";

export const TAG_VALUE_FIELDS = ["channel", "frequency", "power", "batteryLevel", "sos", "gsensors", "height"] as const;

export type TagRow = Required<TagValues> & { mac: string; status: Status; ts: string };

const column = (key: string, width: number): TableColumn => ({ display: () => key, width });

export function tagColumns(): { left: TableColumn[]; middle: TableColumn[]; right: TableColumn[] } {
  return {
    left: [column("MAC", 120)],
    middle: [
      column("Channel", 50),
      column("Frequency", 40),
      column("Power", 50),
      column("Battery Level", 100),
      column("SOS", 30),
      column("GSensors", 100),
      column("Height (m)", 100),
    ],
    right: [column("Status", 150), column("Datetime", 150)],
  };
}

const middleValues = (row: TagRow) => TAG_VALUE_FIELDS.map((field) => row[field]);

export class TagList {
  readonly rows: TagRow[] = [];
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

  setColumns(): void {
    const { left, middle, right } = tagColumns();
    this.table.fixedLeftColumns = left;
    this.table.columns = middle;
    this.table.fixedRightColumns = right;
  }

  indexOf(mac: string): number {
    return this.indexByMac.get(mac) ?? -1;
  }

  rowOf(mac: string): TagRow | undefined {
    const index = this.indexOf(mac);
    return index < 0 ? undefined : this.rows[index];
  }

  // A report: a new row at the end, or the carried cells of the tag's row;
  // Datetime is renewed, Status kept.
  report(mac: string, values: TagValues): void {
    const index = this.indexOf(mac);
    const now = timestamp();
    if (index < 0) {
      const row: TagRow = {
        mac,
        channel: "",
        frequency: "",
        power: "",
        batteryLevel: "",
        sos: "",
        gsensors: "",
        height: "",
        ...values,
        status: "",
        ts: now,
      };
      this.indexByMac.set(mac, this.rows.length);
      this.rows.push(row);
      this.appender.schedule();
      return;
    }
    const row = this.rows[index]!;
    const changed = TAG_VALUE_FIELDS.some((field) => values[field] !== undefined && values[field] !== row[field]);
    Object.assign(row, values);
    row.ts = now;
    if (changed) {
      this.table.setValues(index, middleValues(row));
      this.table.setFixedRightValues(index, [null, now]);
    } else {
      this.times.touch(index);
    }
  }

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
}
