// The byte frame exchanged with the locators in both directions:
//   0x55, total length (16-bit big-endian, 12 + data), kind, 6-byte MAC, cmd,
//   data, and a check byte that is the XOR of every byte before it.
import { macBytes, macText } from "./mac";

const FRAME_START = 0x55;
// Start, length, kind, MAC, cmd and check byte.
const FRAME_OVERHEAD = 12;
const MAX_FRAME_LENGTH = 0xffff;

// Frame commands.
export const CMD_TAG_REPORT = 130;
export const CMD_SET_MAC = 131;
export const CMD_SET_NETWORK = 133;
export const CMD_SET_HEARTBEAT = 137;
export const CMD_TAG_RELAY = 140;

// The MAC and kind of frames meant for every locator (tag relays).
export const RELAY_MAC = "010101010101";
export const RELAY_KIND = 0;

function xorOf(bytes: Uint8Array, end: number): number {
  let check = 0;
  for (let i = 0; i < end; i++) check ^= bytes[i]!;
  return check;
}

export class DeviceFrame {
  readonly mac: string;
  readonly kind: number;
  readonly cmd: number;
  readonly data: Uint8Array;

  // `mac` may carry ":" separators; they are removed.
  constructor(mac: string, kind: number, cmd: number, data: ArrayLike<number> = []) {
    this.mac = mac.replaceAll(":", "");
    this.kind = kind & 0xff;
    this.cmd = cmd & 0xff;
    this.data = Uint8Array.from(data);
  }

  // The frame's bytes. Throws when the MAC is not twelve hexadecimal digits or
  // the data does not fit the 16-bit length: callers check both first.
  toBuffer(): Uint8Array {
    const mac = macBytes(this.mac);
    if (mac === null) throw new Error(`not a MAC: ${JSON.stringify(this.mac)}`);
    const length = FRAME_OVERHEAD + this.data.length;
    if (length > MAX_FRAME_LENGTH) throw new Error(`frame of ${length} bytes is too long`);
    const bytes = new Uint8Array(length);
    bytes[0] = FRAME_START;
    bytes[1] = length >> 8;
    bytes[2] = length & 0xff;
    bytes[3] = this.kind;
    bytes.set(mac, 4);
    bytes[10] = this.cmd;
    bytes.set(this.data, 11);
    bytes[length - 1] = xorOf(bytes, length - 1);
    return bytes;
  }

  // The frame held in `bytes`, or null. Datagrams that are no frame at all
  // (every AT reply) are dropped silently; a wrong length or check byte
  // leaves a console line.
  static fromBuffer(bytes: ArrayLike<number>): DeviceFrame | null {
    const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
    if (data.length < FRAME_OVERHEAD || data[0] !== FRAME_START) return null;
    if (((data[1]! << 8) | data[2]!) !== data.length) {
      console.log("len error");
      return null;
    }
    if (data[data.length - 1] !== xorOf(data, data.length - 1)) {
      console.log("checksum error");
      return null;
    }
    return new DeviceFrame(macText(data.subarray(4, 10)), data[3]!, data[10]!, data.subarray(11, data.length - 1));
  }
}
