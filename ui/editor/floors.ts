// Putting a whole floor into the project or taking it out, the document and
// the drawing together. The floors panel's Delete and the history use them.
import type { Floor } from "../project/document";
import { AppEvents, emitAppEvent } from "../platform/events";

// What these operations need of the editor.
export interface FloorHost {
  twData: { floors: Floor[] };
  floor: Floor | null | undefined;
  openFloor(floor: Floor): Promise<void>;
  closeFloor(floorId: string): void;
}

// Inserts the floor at `index`, opens it, and once it is shown tells the
// floors panel.
export async function insertFloor(editor: FloorHost, floor: Floor, index: number): Promise<void> {
  const floors = editor.twData.floors;
  floors.splice(Math.max(0, Math.min(index, floors.length)), 0, floor);
  await editor.openFloor(floor);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
}

// Takes the floor out of the document and the drawing; the first floor left
// is opened. Nothing happens for an id that is not in the document.
export async function removeFloor(editor: FloorHost, floorId: string): Promise<void> {
  const floors = editor.twData.floors;
  const index = floors.findIndex((floor) => floor.id === floorId);
  if (index < 0) return;
  const wasOpen = editor.floor?.id === floorId;
  floors.splice(index, 1);
  editor.closeFloor(floorId);
  const first = floors[0];
  if (first) await editor.openFloor(first);
  if (wasOpen && first) {
    emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
  } else {
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
  }
}
