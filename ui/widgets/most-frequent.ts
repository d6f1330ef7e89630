// The value that first reaches the highest count while scanning from the start;
// undefined for an empty list. Values are equal when they are the same number,
// text or object.
export function mostFrequent<T>(list: readonly T[]): T | undefined {
  if (list.length === 0) return undefined;
  let result = list[0];
  let best = 1;
  const counts = new Map<T, number>();
  for (const value of list) {
    const count = (counts.get(value) ?? 0) + 1;
    counts.set(value, count);
    if (count > best) {
      result = value;
      best = count;
    }
  }
  return result;
}
