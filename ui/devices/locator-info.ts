// The info reply of a locator: "+OKBLEDEVICE_INFO=" and 15 comma-separated
// fields. Fields past the 15th are ignored; missing ones count as empty.
//
//   1 model, 2 IP it reports, 3 MAC, 4 (not read), 5 firmware version,
//   6 DHCP flag ("0" = DHCP), 7 scan channel code (LX430-TOP-M2),
//   8 heartbeat server IP, 9 its port, 10 heartbeat interval, 11 subnet mask,
//   12 default gateway, 13 channel table (hex codes joined by ":"),
//   14 channel mask (LX210-M2), 15 (not read)

export const INFO_PREFIX = "+OKBLEDEVICE_INFO=";
export const UPDATE_PREFIX = "+OKBLE_UPDATE=";

// What a locator row shows besides its status and time, in column order of
// the middle part.
export interface LocatorValues {
  model: string;
  version: string;
  scanChannel: string;
  ip: string;
  dhcp: string;
  subnet: string;
  defaultGateway: string;
  heartbeatAddress: string;
  heartbeatInterval: string;
}

export const LOCATOR_VALUE_FIELDS: readonly (keyof LocatorValues)[] = Object.freeze([
  "model",
  "version",
  "scanChannel",
  "ip",
  "dhcp",
  "subnet",
  "defaultGateway",
  "heartbeatAddress",
  "heartbeatInterval",
]);

export interface LocatorInfo extends LocatorValues {
  mac: string;
}

// Scan channel codes of the LX430-TOP-M2 and the channel they name.
const TOP_CHANNELS: ReadonlyMap<string, string> = new Map([
  ["1", "2401"],
  ["2", "2402"],
  ["26", "2426"],
  ["80", "2480"],
  ["81", "2481"],
]);

// The channels of an LX210-M2: bit k of the mask picks entry k of the table
// (hex codes, channel - 2400); repeats dropped, ascending, joined by ",".
function maskedChannels(table: string, maskText: string): string {
  const codes = table.split(":").map((part) => parseInt(part, 16));
  const mask = Number.parseInt(maskText, 10);
  const channels = new Set<number>();
  for (let k = 0; k < 8; k++) {
    if (!Number.isFinite(mask) || (mask & (1 << k)) === 0) continue;
    const code = codes[k];
    if (code !== undefined && Number.isFinite(code)) channels.add(code + 2400);
  }
  return [...channels].sort((a, b) => a - b).join(",");
}

function scanChannelOf(model: string, topCode: string, table: string, mask: string): string {
  if (model === "LX430-TOP-M2") return TOP_CHANNELS.get(topCode) ?? topCode;
  if (model === "LX210-M2") return maskedChannels(table, mask);
  return "0";
}

// The fields of an info reply's text (with its prefix).
export function parseInfoReply(text: string): LocatorInfo {
  const fields = text.slice(INFO_PREFIX.length).split(",");
  const f = (n: number) => fields[n - 1] ?? "";
  const heartbeatOn = f(8) !== "" && f(8) !== "0.0.0.0";
  return {
    mac: f(3),
    model: f(1),
    version: f(5),
    scanChannel: scanChannelOf(f(1), f(7), f(13), f(14)),
    ip: f(2),
    dhcp: f(6) === "0" ? "YES" : "NO",
    subnet: f(11),
    defaultGateway: f(12),
    heartbeatAddress: heartbeatOn ? `${f(8)}:${f(9)}` : "",
    heartbeatInterval: heartbeatOn ? f(10) : "",
  };
}
