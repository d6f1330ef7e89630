// The tag settings as the tags encode them: radio channel, report rate and
// transmit power, and the payloads of the three tag commands.

// Transmit power levels in code order: the code is the position.
export const powerLevels: readonly number[] = Object.freeze([0, 3, 4, -40, -20, -16, -12, -8, -4, -30]);

// The channels (MHz) a tag can be set to.
export const tagChannels: readonly number[] = Object.freeze([2401, 2402, 2426, 2480, 2481]);

// Report rates and their 7-bit codes, from the fastest to the slowest.
export const rateTable: ReadonlyMap<number, number> = new Map([
  [300, 126],
  [100, 106],
  [50, 101],
  [30, 94],
  [20, 84],
  [10, 74],
  [9, 73],
  [8, 72],
  [7, 71],
  [6, 70],
  [5, 69],
  [4, 68],
  [3, 67],
  [2, 66],
  [1, 65],
  [0.5, 2],
  [0.2, 5],
  [0.1, 10],
  [0.05, 20],
  [0.02, 37],
  [0.01, 42],
]);

// The rate text of a code: bits 5-6 the scale, bits 0-4 the mantissa m; the
// rate is 1/m, 1/(10m), m or 10m. Bit 7 is not part of the code. A mantissa of
// 0 in the two reciprocal scales has no rate and gives an empty text.
export function decodeRate(code: number): string {
  const scale = (code >> 5) & 3;
  const m = code & 31;
  if (m === 0 && scale < 2) return "";
  const rate = [1 / m, 1 / (10 * m), m, 10 * m][scale]!;
  return String(rate);
}

// The code of a rate, or undefined when the table has none.
export function encodeRate(rate: number): number | undefined {
  return rateTable.get(rate);
}

// The code of a power level, or undefined.
function encodePower(level: number): number | undefined {
  const code = powerLevels.indexOf(level);
  return code < 0 ? undefined : code;
}

// The level text of a power code; empty for a code without a level.
export function powerText(code: number): string {
  return code >= 0 && code < powerLevels.length ? String(powerLevels[code]) : "";
}

// Configure: channel code (channel - 2400), 0, rate code, power code. Null
// when a value has no code: such a setting is never sent as code 0.
export function configurePayload(channel: number, rate: number, power: number): number[] | null {
  const rateCode = encodeRate(rate);
  const powerCode = encodePower(power);
  if (!tagChannels.includes(channel) || rateCode === undefined || powerCode === undefined) return null;
  return [channel - 2400, 0, rateCode, powerCode];
}

const HEIGHT_MIN = -32768;
const HEIGHT_MAX = 32767;
export const HEIGHT_PATTERN = /^-?[0-9]+$/;

// Height: the integer as signed 16-bit big-endian; null outside that range or
// when the text is not an integer.
export function heightPayload(text: string): number[] | null {
  if (!HEIGHT_PATTERN.test(text)) return null;
  const value = Number(text);
  if (value < HEIGHT_MIN || value > HEIGHT_MAX) return null;
  const u = value & 0xffff;
  return [u >> 8, u & 0xff];
}

export const CUSTOM_DATA_PATTERN = /^([0-9a-fA-F]{2}\s?)*[0-9a-fA-F]{2}$/;

// Send Custom Data: hexadecimal pairs, optionally one white-space character
// after each but the last; null for any other text.
export function customDataPayload(text: string): number[] | null {
  if (!CUSTOM_DATA_PATTERN.test(text)) return null;
  const pairs = text.match(/[0-9a-fA-F]{2}/g) ?? [];
  return pairs.map((pair) => parseInt(pair, 16));
}
