// The reports that locators forward from the tags (data of a tag-report
// frame). Byte 10 is the report's type: 0 the full form, 1 the short form.
import { macText } from "./mac";
import { decodeRate, powerText } from "./tag-codecs";

// Values a report carries, by tag-list column; absent columns are kept.
export interface TagValues {
  channel?: string;
  frequency?: string;
  power?: string;
  batteryLevel?: string;
  sos?: string;
  gsensors?: string;
  height?: string;
}

export interface TagAckReport {
  id: number;
  chunk: number;
  result: number;
  subType: number;
}

export interface TagReport {
  mac: string;
  values: TagValues;
  ack?: TagAckReport;
}

const FULL_CHANNELS = ["2401", "2402", "2426", "2480", "2481", "", "", ""];
const SHORT_CHANNELS = ["2402", "2426", "2480", ""];
const SHORT_RATES = ["1", "5", "15", ""];
const SHORT_POWERS = ["-20", "-8", "0", "4"];

const int8 = (b: number) => (b << 24) >> 24;
const int16 = (hi: number, lo: number) => (((hi << 8) | lo) << 16) >> 16;
const yesNo = (bit: number) => (bit ? "YES" : "NO");

// The report in `data`, or null for another type or a report too short.
export function decodeTagReport(data: ArrayLike<number>): TagReport | null {
  if (data.length < 11) return null;
  const b = (i: number) => data[i]! & 0xff;
  if (b(10) === 0) {
    const mac = macText([b(0), b(1), b(2), b(3), b(4), b(5)], ":");
    const subType = b(6) & 0x0f;
    switch (subType) {
      case 0:
        return {
          mac,
          values: {
            channel: FULL_CHANNELS[b(7) & 0x07]!,
            power: powerText(b(7) >> 4),
            sos: yesNo(b(8) & 0x08),
            batteryLevel: String((b(8) >> 4) * 10),
            frequency: decodeRate(b(9)),
          },
        };
      case 6:
        return { mac, values: { height: String(int16(b(7), b(8)) / 10) } };
      case 8:
        return { mac, values: { gsensors: [b(7), b(8), b(9)].map(int8).join(",") } };
      default:
        return { mac, values: {}, ack: { id: b(7), chunk: b(8), result: b(9), subType } };
    }
  }
  if (b(10) === 1) {
    const mac = `fe:19:88:00:${macText([b(6), b(7)], ":")}`;
    return {
      mac,
      values: {
        sos: yesNo(b(8) & 0x80),
        channel: SHORT_CHANNELS[(b(8) >> 5) & 0x03]!,
        gsensors: b(8) & 0x10 ? "MOVING" : "IDLE",
        batteryLevel: String((b(9) >> 4) * 10),
        frequency: SHORT_RATES[(b(9) >> 2) & 0x03]!,
        power: SHORT_POWERS[b(9) & 0x03]!,
      },
    };
  }
  return null;
}
