const UNITS = ["B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"] as const;

// Display text of a byte count: bytes without decimals, larger units with two;
// the last unit absorbs everything larger.
export function formatByteSize(bytes: number, upperCase = true): string {
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const number = unit === 0 ? value.toFixed(0) : value.toFixed(2);
  const name = UNITS[unit];
  return `${number} ${upperCase ? name : name.toLowerCase()}`;
}
