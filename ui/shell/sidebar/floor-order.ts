// Moving a floor within the project's floor list, by floor ids.

export interface FloorMove {
  from: number;
  to: number;
}

// Takes the floor `draggedId` out of `floors` and puts it at the position of
// `targetId`, so a floor moved down lands after the target and one moved up
// before it. Returns the two positions, or null (nothing changed) when either
// id is missing or both name the same floor.
export function moveFloor<T extends { id: string }>(
  floors: T[],
  draggedId: string,
  targetId: string,
): FloorMove | null {
  const from = floors.findIndex((floor) => floor.id === draggedId);
  const to = floors.findIndex((floor) => floor.id === targetId);
  if (from < 0 || to < 0 || from === to) return null;
  const [floor] = floors.splice(from, 1);
  floors.splice(to, 0, floor!);
  return { from, to };
}
