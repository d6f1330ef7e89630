// The page's own title bar: window controls, application menu, the drawing's
// tools, the device view's tools, the property-editor area and the zoom or
// Refresh tools on the right. It turns each `TITLEBAR_EDIT` into the areas and
// editor for that kind, keeps the undo/redo buttons and the unsaved mark in
// step with the history, and carries out the keyboard's undo and redo.
import "../../styles/titlebar.css";
import { platformName } from "../../platform/bridge";
import { editState, type CursorMode } from "../../platform/edit-state";
import { AppEvents, emitAppEvent } from "../../platform/events";
import { lockShownElements, moveShownPicture, subscribePropertyEditors } from "../editors";
import { watchEditArea } from "./edit-area";
import { buildTitlebar, type OrderDirection, type TitlebarElements } from "./layout";
import { showCurrentLanguage, subscribeTitlebar } from "./listeners";
import { refreshRecentProjects } from "./recent-menu";
import { resetState, state } from "./state";
import { wireWindowControls } from "./window-controls";

export { ZOOM_PRESETS, type OrderDirection, type TitlebarElements } from "./layout";
export { SHORTCUT_FLASH_MS } from "./listeners";
export { refreshRecentProjects } from "./recent-menu";
export { CLOSE_REQUESTED_EVENT, requestWindowClose } from "./window-controls";

// The built title bar (none before `initTitlebar`).
export function titlebarElements(): TitlebarElements | undefined {
  return state.parts;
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

// Builds the title bar into the skeleton's `#titlebar` and `.titlebar-controls`
// and subscribes its listeners, the property editors' first. Called once,
// while the page's script loads.
export function initTitlebar(doc: Document = document): void {
  subscribePropertyEditors();
  const bar = doc.getElementById("titlebar");
  const controls = doc.querySelector<HTMLElement>(".titlebar-controls");
  if (!bar || !controls) {
    console.error("the page has no title bar skeleton");
    return;
  }
  const parts = buildTitlebar(bar, controls, platformName());
  resetState(parts);
  wireWindowControls(parts);
  parts.lock.addEventListener("click", lockShownElements);
  for (const direction of Object.keys(parts.order) as OrderDirection[]) {
    parts.order[direction].addEventListener("click", () => moveShownPicture(direction));
  }
  watchEditArea(parts.editArea);
  showCurrentLanguage();
  subscribeTitlebar();
  void refreshRecentProjects();
}
