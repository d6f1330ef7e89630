// What the page does on the bus's command events that change no document:
// the keyboard's file commands (through their one guard), the drawing's zoom
// steps, and whether the stage drags in the cursor mode chosen. One record
// an event; the edit-change controller keeps to edits.
import { getProject } from "../editor/current-project";
import { AppEvents, eventBus, type AppEvent, type AppEventArgs } from "../platform/events";
import { runFileCommand } from "./file-commands";

export interface CommandEntry {
  readonly event: AppEvent;
  // Subscribes the entry's action to its event.
  install(): void;
}

function command<E extends AppEvent>(event: E, perform: (...args: AppEventArgs[E]) => void): CommandEntry {
  return { event, install: () => void eventBus.on(event, perform) };
}

export const commandTable: readonly CommandEntry[] = [
  command(AppEvents.CURSOR_MODE_CHANGE, (mode) => getProject()?.stage.draggable(mode === "move")),
  command(AppEvents.SHORTCUT_NEW, () => void runFileCommand("new")),
  command(AppEvents.SHORTCUT_OPEN, () => void runFileCommand("open")),
  command(AppEvents.SHORTCUT_SAVE, () => void runFileCommand("save")),
  command(AppEvents.SHORTCUT_SAVE_AS, () => void runFileCommand("save-as")),
  command(AppEvents.SHORTCUT_ZOOM_IN, () => getProject()?.zoomIn()),
  command(AppEvents.SHORTCUT_ZOOM_OUT, () => getProject()?.zoomOut()),
];

let installed = false;

// Subscribes every entry once; an event listed twice is refused.
export function initCommands(): void {
  if (installed) return;
  const seen = new Set<AppEvent>();
  for (const entry of commandTable) {
    if (seen.has(entry.event)) throw new Error(`command table: ${String(entry.event)} is listed twice`);
    seen.add(entry.event);
  }
  installed = true;
  for (const entry of commandTable) entry.install();
}
