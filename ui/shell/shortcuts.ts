// The keyboard handler: one key-press listener on the whole page that only
// raises the shortcut events. The first row of the table that matches wins,
// so one press raises at most one event.

import { platformName } from "../platform/bridge";
import { AppEvents, emitAppEvent, type AppEvent } from "../platform/events";

// What a row needs of a key press.
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

type ShortcutEvent =
  | typeof AppEvents.SHORTCUT_UNDO
  | typeof AppEvents.SHORTCUT_REDO
  | typeof AppEvents.SHORTCUT_NEW
  | typeof AppEvents.SHORTCUT_OPEN
  | typeof AppEvents.SHORTCUT_SAVE
  | typeof AppEvents.SHORTCUT_SAVE_AS
  | typeof AppEvents.SHORTCUT_DELETE
  | typeof AppEvents.SHORTCUT_ZOOM_IN
  | typeof AppEvents.SHORTCUT_ZOOM_OUT;

export interface ShortcutRow {
  // A letter (compared without regard to case), "=" or "-"; "delete" stands
  // for the platform's delete key.
  key: string;
  // The primary modifier must be held (for the delete key: no modifier at all).
  primary: boolean;
  shift: boolean;
  event: ShortcutEvent;
  // Also written to the console.
  log?: string;
  // The page's own handling of the key is cancelled: the zoom keys zoom the
  // drawing, never the page as well.
  cancelDefault?: boolean;
}

export const DELETE_KEY = "delete";

export const SHORTCUT_TABLE: readonly ShortcutRow[] = [
  { key: "z", primary: true, shift: false, event: AppEvents.SHORTCUT_UNDO, log: "undo" },
  { key: "z", primary: true, shift: true, event: AppEvents.SHORTCUT_REDO, log: "redo" },
  { key: "n", primary: true, shift: false, event: AppEvents.SHORTCUT_NEW },
  { key: "o", primary: true, shift: false, event: AppEvents.SHORTCUT_OPEN },
  { key: "s", primary: true, shift: false, event: AppEvents.SHORTCUT_SAVE },
  { key: "s", primary: true, shift: true, event: AppEvents.SHORTCUT_SAVE_AS },
  { key: DELETE_KEY, primary: false, shift: false, event: AppEvents.SHORTCUT_DELETE },
  { key: "=", primary: true, shift: false, event: AppEvents.SHORTCUT_ZOOM_IN, cancelDefault: true },
  { key: "-", primary: true, shift: false, event: AppEvents.SHORTCUT_ZOOM_OUT, cancelDefault: true },
];

export interface KeyboardPlatform {
  // Whether the primary modifier is held: Command alone on macOS, Ctrl alone
  // elsewhere.
  primaryHeld(press: KeyPress): boolean;
  deleteKey: string;
}

export function keyboardPlatform(platform: string): KeyboardPlatform {
  if (platform === "macos") {
    return { primaryHeld: (p) => p.metaKey && !p.ctrlKey, deleteKey: "Backspace" };
  }
  return { primaryHeld: (p) => p.ctrlKey && !p.metaKey, deleteKey: "Delete" };
}

function rowMatches(row: ShortcutRow, press: KeyPress, platform: KeyboardPlatform): boolean {
  if (press.altKey || press.shiftKey !== row.shift) return false;
  if (row.key === DELETE_KEY) {
    return press.key === platform.deleteKey && !press.ctrlKey && !press.metaKey;
  }
  if (!row.primary || !platform.primaryHeld(press)) return false;
  const key = row.key.length === 1 && /[a-z]/.test(row.key) ? press.key.toLowerCase() : press.key;
  return key === row.key;
}

// The row a key press matches, if any.
export function matchShortcut(press: KeyPress, platform: KeyboardPlatform): ShortcutRow | undefined {
  return SHORTCUT_TABLE.find((row) => rowMatches(row, press, platform));
}

// A key typed into a password field (the deployment password) is a secret:
// no console line tells it, or how many keys were typed.
function isPasswordField(target: EventTarget | null): boolean {
  return target instanceof HTMLInputElement && target.type === "password";
}

// Handles one key press: console line, then the first matching row's event.
export function handleKeyPress(event: KeyboardEvent, platform: KeyboardPlatform): AppEvent | undefined {
  if (!isPasswordField(event.target)) console.log("keydown", event.key);
  const row = matchShortcut(event, platform);
  if (!row) return undefined;
  if (row.log) console.log(row.log);
  if (row.cancelDefault) event.preventDefault();
  emitAppEvent(row.event);
  return row.event;
}

let installed = false;

// Installs the listener once; the platform decides the modifier and the
// delete key from then on. Runs also while a text field has the focus.
export function initShortcuts(doc: Document = document): void {
  if (installed) return;
  installed = true;
  const platform = keyboardPlatform(platformName());
  doc.addEventListener("keydown", (event) => void handleKeyPress(event, platform));
}
