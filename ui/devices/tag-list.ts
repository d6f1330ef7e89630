// The rows of the tag list: one per tag MAC, in first-report order.
import type { QzTable } from "../widgets/table";
import { column, DeviceRows, type DeviceColumns, type DeviceRow } from "./device-rows";
import { timestamp } from "./status";
import type { TagValues } from "./tag-report";

const TAG_VALUE_FIELDS = ["channel", "frequency", "power", "batteryLevel", "sos", "gsensors", "height"] as const;

export type TagRow = Required<TagValues> & DeviceRow;

function tagColumns(): DeviceColumns {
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

export class TagList extends DeviceRows<TagRow> {
  constructor(table: QzTable) {
    super(table, tagColumns, middleValues);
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
      this.append(row);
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
}
