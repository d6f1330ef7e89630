// Rounds through the fixed-point writing: the exact stored double is rounded to
// the nearest decimal, exact ties away from zero, trailing zeros vanish.
export function roundDecimals(value: number, digits = 3): number {
  return Number(value.toFixed(digits));
}
