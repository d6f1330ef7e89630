// The page-wide event bus. Every part of the page raises its events through
// `emitAppEvent`; listeners run synchronously, in the order they subscribed.
import EventEmitter from "eventemitter3";
import type { CursorMode } from "./edit-state";

const LANG_CHANGE: unique symbol = Symbol("LANG_CHANGE");
const STAGE_IN: unique symbol = Symbol("STAGE_IN");
const STAGE_CHANGE_ZOOM: unique symbol = Symbol("STAGE_CHANGE_ZOOM");
const STAGE_CHANGE_MOUSE_POSITION: unique symbol = Symbol("STAGE_CHANGE_MOUSE_POSITION");
const CURSOR_MODE_CHANGE: unique symbol = Symbol("CURSOR_MODE_CHANGE");
const HISTORY_CHANGE: unique symbol = Symbol("HISTORY_CHANGE");
const SHORTCUT_UNDO: unique symbol = Symbol("SHORTCUT_UNDO");
const SHORTCUT_REDO: unique symbol = Symbol("SHORTCUT_REDO");
const SHORTCUT_NEW: unique symbol = Symbol("SHORTCUT_NEW");
const SHORTCUT_OPEN: unique symbol = Symbol("SHORTCUT_OPEN");
const SHORTCUT_SAVE: unique symbol = Symbol("SHORTCUT_SAVE");
const SHORTCUT_SAVE_AS: unique symbol = Symbol("SHORTCUT_SAVE_AS");
const SHORTCUT_DELETE: unique symbol = Symbol("SHORTCUT_DELETE");
const SHORTCUT_ZOOM_IN: unique symbol = Symbol("SHORTCUT_ZOOM_IN");
const SHORTCUT_ZOOM_OUT: unique symbol = Symbol("SHORTCUT_ZOOM_OUT");
const TITLEBAR_EDIT: unique symbol = Symbol("TITLEBAR_EDIT");
const TITLEBAR_EDIT_CHANGE: unique symbol = Symbol("TITLEBAR_EDIT_CHANGE");
const TITLEBAR_DEVICE_MANAGEMENT_REFRESH: unique symbol = Symbol("TITLEBAR_DEVICE_MANAGEMENT_REFRESH");
const TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL: unique symbol = Symbol(
  "TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL",
);
const TITLEBAR_REFRESH_RECENT_PROJECTS: unique symbol = Symbol("TITLEBAR_REFRESH_RECENT_PROJECTS");
const SIDEBAR_SELECT: unique symbol = Symbol("SIDEBAR_SELECT");
const SIDEBAR_MENU_FLOORS_CHANGE: unique symbol = Symbol("SIDEBAR_MENU_FLOORS_CHANGE");
const SIDEBAR_REFRESH_COUNTERS: unique symbol = Symbol("SIDEBAR_REFRESH_COUNTERS");

// The table of event tokens; each token's description is its name.
export const AppEvents = Object.freeze({
  LANG_CHANGE,
  STAGE_IN,
  STAGE_CHANGE_ZOOM,
  STAGE_CHANGE_MOUSE_POSITION,
  CURSOR_MODE_CHANGE,
  HISTORY_CHANGE,
  SHORTCUT_UNDO,
  SHORTCUT_REDO,
  SHORTCUT_NEW,
  SHORTCUT_OPEN,
  SHORTCUT_SAVE,
  SHORTCUT_SAVE_AS,
  SHORTCUT_DELETE,
  SHORTCUT_ZOOM_IN,
  SHORTCUT_ZOOM_OUT,
  TITLEBAR_EDIT,
  TITLEBAR_EDIT_CHANGE,
  TITLEBAR_DEVICE_MANAGEMENT_REFRESH,
  TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL,
  TITLEBAR_REFRESH_RECENT_PROJECTS,
  SIDEBAR_SELECT,
  SIDEBAR_MENU_FLOORS_CHANGE,
  SIDEBAR_REFRESH_COUNTERS,
} as const);

export type AppEventName = keyof typeof AppEvents;
export type AppEvent = (typeof AppEvents)[AppEventName];

export interface PointerPosition {
  readonly x: number;
  readonly y: number;
}

// The kinds the title bar is switched to, with the record or list each carries.
// Records belong to the project document; they travel here as they are.
export type TitlebarEditArgs =
  | [kind: "floor", floor: unknown]
  | [kind: "locator", locator: unknown]
  | [kind: "locators", locators: readonly unknown[]]
  | [kind: "image", image: unknown]
  | [kind: "images", images: readonly unknown[]]
  | [kind: "dimension", dimension: unknown]
  | [kind: "multiTypes"]
  | [kind: "none"]
  | [kind: "devices"]
  | [kind: "deploy"];

export type TitlebarEditKind = TitlebarEditArgs[0];

export type FieldValues = Readonly<Record<string, unknown>>;

// What a property editor changed. Several ids are joined by "-".
export type TitlebarEditChangeArgs =
  | [kind: "floor", change: FieldValues & { readonly id: string }]
  | [kind: "locators", ids: string, change: FieldValues]
  | [kind: "images", ids: string, change: FieldValues]
  | [kind: "order-images", id: string, change: { readonly direction: string }];

// The payload arguments of every event.
export interface AppEventArgs {
  [LANG_CHANGE]: [];
  [STAGE_IN]: [];
  [STAGE_CHANGE_ZOOM]: [zoom: number];
  [STAGE_CHANGE_MOUSE_POSITION]: [position: PointerPosition];
  [CURSOR_MODE_CHANGE]: [mode: CursorMode];
  [HISTORY_CHANGE]: [];
  [SHORTCUT_UNDO]: [];
  [SHORTCUT_REDO]: [];
  [SHORTCUT_NEW]: [];
  [SHORTCUT_OPEN]: [];
  [SHORTCUT_SAVE]: [];
  [SHORTCUT_SAVE_AS]: [];
  [SHORTCUT_DELETE]: [];
  [SHORTCUT_ZOOM_IN]: [];
  [SHORTCUT_ZOOM_OUT]: [];
  [TITLEBAR_EDIT]: TitlebarEditArgs;
  [TITLEBAR_EDIT_CHANGE]: TitlebarEditChangeArgs;
  [TITLEBAR_DEVICE_MANAGEMENT_REFRESH]: [];
  [TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL]: [];
  [TITLEBAR_REFRESH_RECENT_PROJECTS]: [];
  [SIDEBAR_SELECT]: [itemId: string];
  [SIDEBAR_MENU_FLOORS_CHANGE]: [];
  [SIDEBAR_REFRESH_COUNTERS]: [];
}

// Every event has its payload listed, and nothing else is listed.
type Exact<A, B> = [A] extends [B] ? ([B] extends [A] ? true : never) : never;
const payloadsCoverEvents: Exact<AppEvent, keyof AppEventArgs> = true;
void payloadsCoverEvents;

// A listener takes exactly what its event carries: for the events whose
// payload depends on their kind, the kind tells the rest apart
// (`(kind, record) => { if (kind === "floor") ... }`).
export type AppEventListenerArgs<E extends AppEvent> = AppEventArgs[E];

export type AppEventListener<E extends AppEvent> = (...args: AppEventListenerArgs<E>) => void;

// The two operations the page uses. Listeners are never removed.
export interface AppEventBus {
  on<E extends AppEvent>(event: E, listener: AppEventListener<E>): AppEventBus;
  emit<E extends AppEvent>(event: E, ...args: AppEventArgs[E]): boolean;
}

const emitter = new EventEmitter();

export const eventBus: AppEventBus = Object.freeze({
  on<E extends AppEvent>(event: E, listener: AppEventListener<E>): AppEventBus {
    emitter.on(event, listener as (...args: unknown[]) => void);
    return eventBus;
  },
  emit<E extends AppEvent>(event: E, ...args: AppEventArgs[E]): boolean {
    return emitter.emit(event, ...args);
  },
});

// Raises `event` with its payload: every listener has run when this returns,
// and a listener's exception stops the rest and reaches the caller.
export function emitAppEvent<E extends AppEvent>(event: E, ...args: AppEventArgs[E]): void {
  eventBus.emit(event, ...args);
}
