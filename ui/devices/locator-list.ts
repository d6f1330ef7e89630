// The rows of the locator list: one per MAC, in the order the locators first
// answered.
import type { QzTable } from "../widgets/table";
import { column, DeviceRows, type DeviceColumns, type DeviceRow } from "./device-rows";
import { LOCATOR_VALUE_FIELDS, type LocatorInfo, type LocatorValues } from "./locator-info";
import { statusCell, timestamp, type Status } from "./status";

export interface LocatorRow extends LocatorValues, DeviceRow {}

function locatorColumns(): DeviceColumns {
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

export class LocatorList extends DeviceRows<LocatorRow> {
  constructor(table: QzTable) {
    super(table, locatorColumns, middleValues);
  }

  // Adds the locator's row at the end, or rewrites its values in place.
  // `restarted` is the status an existing row takes instead of keeping its own.
  upsert(info: LocatorInfo, restarted?: Status): void {
    const index = this.indexOf(info.mac);
    const now = timestamp();
    if (index < 0) {
      this.append({ ...info, status: "", ts: now });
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

  // Changes some of a row's shown values.
  patch(mac: string, values: Partial<LocatorValues>): boolean {
    const index = this.indexOf(mac);
    if (index < 0) return false;
    const row = this.rows[index]!;
    Object.assign(row, values);
    this.table.setValues(index, middleValues(row));
    return true;
  }
}

function middleValues(row: LocatorValues): string[] {
  return LOCATOR_VALUE_FIELDS.map((field) => row[field]);
}
