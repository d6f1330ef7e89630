// The page's own title bar: window controls, application menu, the drawing's
// tools, the device view's tools, the property-editor area and the zoom or
// Refresh tools on the right. It turns each `TITLEBAR_EDIT` into the areas and
// editor for that kind, keeps the undo/redo buttons and the unsaved mark in
// step with the history, and carries out the keyboard's undo and redo.
import "../../styles/titlebar.css";
import { lockedIcon, unlockedIcon } from "../../icons";
import { platformName } from "../../platform/bridge";
import { AppEvents, emitAppEvent, type TitlebarEditKind } from "../../platform/events";
import { setHooks } from "../registry";
import { watchEditArea } from "./edit-area";
import { buildTitlebar, type OrderDirection, type TitlebarElements } from "./layout";
import { showCurrentLanguage, subscribeTitlebar } from "./listeners";
import { refreshRecentProjects } from "./recent-menu";
import { resetState, state, type Action } from "./state";
import { wireWindowControls } from "./window-controls";
import { editState, type CursorMode } from "../../platform/edit-state";

export { ZOOM_PRESETS, SCAN_CHANNEL_OPTIONS, type OrderDirection, type TitlebarElements } from "./layout";
export { SHORTCUT_FLASH_MS } from "./listeners";
export { refreshRecentProjects } from "./recent-menu";
export { CLOSE_REQUESTED_EVENT, requestWindowClose } from "./window-controls";
export type { Action } from "./state";

// The built title bar (none before `initTitlebar`).
export function titlebarElements(): TitlebarElements | undefined {
  return state.parts;
}

// The kind of the last `TITLEBAR_EDIT`; "none" before the first.
export function getTitlebarEditType(): TitlebarEditKind {
  return state.kind;
}

export function setCursorMode(mode: CursorMode): void {
  editState.cursorMode = mode;
  if (state.parts) {
    state.parts.move.classList.toggle("selected", mode === "move");
    state.parts.select.classList.toggle("selected", mode !== "move");
  }
  emitAppEvent(AppEvents.CURSOR_MODE_CHANGE, mode);
}

// The slide-out panel opens and folds.
export function shiftTitlebar(): void {
  state.parts?.bar.classList.add("open");
}

export function unshiftTitlebar(): void {
  state.parts?.bar.classList.remove("open");
}

// A click on `labelElement` puts the focus into the element that follows it
// and selects that element's whole text.
export function bindEditableLabel(labelElement: HTMLElement): void {
  labelElement.addEventListener("click", () => {
    const target = labelElement.nextElementSibling;
    if (!(target instanceof HTMLElement)) return;
    target.focus();
    const selection = window.getSelection();
    if (!selection) return;
    const range = document.createRange();
    range.selectNodeContents(target);
    selection.removeAllRanges();
    selection.addRange(range);
  });
}

// Installed by the property editors while they show locators or pictures.
export function setLockAction(action: Action): void {
  state.lockAction = action;
}

export function setOrderActions(actions: Readonly<Record<OrderDirection, Action>>): void {
  state.orderActions = { ...actions };
}

// The lock button's padlock: closed while the shown element(s) are locked.
export function setLockIcon(locked: boolean): void {
  if (state.parts) state.parts.lock.innerHTML = locked ? lockedIcon : unlockedIcon;
}

// The area the property editors fill.
export function titlebarEditArea(): HTMLElement | undefined {
  return state.parts?.editArea;
}

// Builds the title bar into the skeleton's `#titlebar` and `.titlebar-controls`
// and subscribes its listeners. Called once, while the page's script loads.
export function initTitlebar(doc: Document = document): void {
  const bar = doc.getElementById("titlebar");
  const controls = doc.querySelector<HTMLElement>(".titlebar-controls");
  if (!bar || !controls) {
    console.error("the page has no title bar skeleton");
    return;
  }
  const parts = buildTitlebar(bar, controls, platformName());
  resetState(parts);
  wireWindowControls(parts);
  parts.lock.addEventListener("click", () => state.lockAction());
  for (const direction of Object.keys(parts.order) as OrderDirection[]) {
    parts.order[direction].addEventListener("click", () => state.orderActions[direction]());
  }
  watchEditArea(parts.editArea);
  showCurrentLanguage();
  subscribeTitlebar();
  void refreshRecentProjects();
}

export function registerTitlebarHooks(): void {
  setHooks({ initTitlebar: () => initTitlebar(), setCursorMode, getTitlebarEditType, shiftTitlebar, unshiftTitlebar });
}

registerTitlebarHooks();
