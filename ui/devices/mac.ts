// MAC texts as the devices and the lists use them. A MAC goes on the wire as
// six bytes; its text may carry ":" separators, which are not part of it.

// The twelve hexadecimal digits of `mac` with every ":" removed, or null when
// what is left is not exactly twelve hexadecimal digits.
export function macDigits(mac: string): string | null {
  const digits = mac.replaceAll(":", "");
  return /^[0-9a-fA-F]{12}$/.test(digits) ? digits : null;
}

// The six bytes of `mac`, first pair first, or null when it is no MAC.
export function macBytes(mac: string): Uint8Array | null {
  const digits = macDigits(mac);
  if (digits === null) return null;
  const bytes = new Uint8Array(6);
  for (let i = 0; i < 6; i++) bytes[i] = parseInt(digits.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

// Six bytes as lower-case hexadecimal pairs, joined by `separator`.
export function macText(bytes: ArrayLike<number>, separator = ""): string {
  const pairs: string[] = [];
  for (let i = 0; i < bytes.length; i++) pairs.push((bytes[i]! & 0xff).toString(16).padStart(2, "0"));
  return pairs.join(separator);
}
