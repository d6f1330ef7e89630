// The title bar's listeners on the page's event bus, subscribed once.
import { getDeviceMode } from "../../devices/device-mode";
import { getScanChannel } from "../../devices/tag-view";
import { getProject } from "../../editor/current-project";
import { renderHeatmap } from "../../editor/heatmap";
import { closeIcon, unsavedIcon } from "../../icons";
import { QzI18n } from "../../i18n/qz-i18n";
import { AppEvents, eventBus, type TitlebarEditKind } from "../../platform/events";
import type { Floor, Locator, PlanImage } from "../../project/document";
import { getHistory } from "../../project/history";
import {
  clearEditor,
  emptyEditArea,
  showFloorEditor,
  showImageEditor,
  showImagesEditor,
  showLocatorEditor,
  showLocatorsEditor,
} from "../editors";
import { label } from "./dom";
import { kindView, UNKNOWN_KIND_VIEW, type EditorName } from "./edit-kinds";
import { languageMarkup, scanChannelLabel, withChevron } from "./layout";
import { refreshRecentProjects } from "./recent-menu";
import { report, state } from "./state";
import { listenForCloseRequests } from "./window-controls";

// How long the undo or redo button shows as pressed after a shortcut.
export const SHORTCUT_FLASH_MS = 100;

// The property editors by name, each called with the event's payload: the
// record or list of the kind the event names.
const EDITORS: Readonly<Record<EditorName, (payload?: unknown) => void>> = {
  showFloorEditor: (payload) => showFloorEditor(payload as Floor | undefined),
  showLocatorEditor: (payload) => showLocatorEditor(payload as Locator),
  showLocatorsEditor: (payload) => showLocatorsEditor(payload as Locator[]),
  showImageEditor: (payload) => showImageEditor(payload as PlanImage),
  showImagesEditor: (payload) => showImagesEditor(payload as PlanImage[]),
  clearEditor: () => clearEditor(),
};

function onTitlebarEdit(kind: TitlebarEditKind, payload?: unknown): void {
  state.kind = kind;
  const parts = state.parts;
  if (!parts) return;
  for (const area of [parts.projectLeft, parts.devicesLeft, parts.projectRight, parts.devicesRight]) {
    area.classList.add("hidden");
  }
  parts.orderGroup.classList.add("hidden");
  parts.lockGroup.classList.add("hidden");

  const known = kindView(kind);
  const view = known ?? UNKNOWN_KIND_VIEW;
  if (view.areas === "devices") {
    const mode = getDeviceMode();
    parts.deviceType.replaceChildren(
      ...withChevron([label(mode === "locators" ? "sidebar-item-locators" : "sidebar-item-beacons")]),
    );
    parts.beaconTools.classList.toggle("hidden", mode !== "beacons");
    parts.devicesLeft.classList.remove("hidden");
    parts.devicesRight.classList.remove("hidden");
  } else {
    parts.projectLeft.classList.remove("hidden");
    parts.projectRight.classList.remove("hidden");
  }
  if (view.groups.includes("order")) parts.orderGroup.classList.remove("hidden");
  if (view.groups.includes("lock")) parts.lockGroup.classList.remove("hidden");

  if (!known) console.log("Edit type not found:", kind);
  if (view.editor) {
    EDITORS[view.editor](payload);
    return;
  }
  // No editor for the kind: the area is emptied rather than left showing the
  // previous selection.
  emptyEditArea();
}

function onHistoryChange(): void {
  const history = getHistory();
  const parts = state.parts;
  if (!history || !parts) return;
  parts.undo.disabled = !history.canUndo();
  parts.redo.disabled = !history.canRedo();
  const dirty = history.dirty();
  parts.close.classList.toggle("dirty", dirty);
  parts.close.innerHTML = dirty ? unsavedIcon : closeIcon;
  const editor = getProject();
  if (editor) renderHeatmap(editor);
}

const flashTimers: Partial<Record<"undo" | "redo", ReturnType<typeof setTimeout>>> = {};

// The keyboard's undo or redo: only while its button is enabled, with the
// button shown pressed until 100 ms after the last press.
function flash(which: "undo" | "redo"): void {
  const target = state.parts?.[which];
  if (!target || target.disabled) return;
  clearTimeout(flashTimers[which]);
  target.classList.add("active");
  const history = getHistory();
  const step = which === "undo" ? history?.undo() : history?.redo();
  step?.catch(report(`${which} failed`));
  flashTimers[which] = setTimeout(() => {
    flashTimers[which] = undefined;
    target.classList.remove("active");
  }, SHORTCUT_FLASH_MS);
}

// The current language's flag and name, or the first language's.
export function showCurrentLanguage(): void {
  if (state.parts) state.parts.currentLanguage.innerHTML = languageMarkup(QzI18n.current);
}

function onZoom(zoom: number): void {
  if (state.parts) state.parts.zoomValue.textContent = `${Math.round(zoom * 100)}%`;
}

function onScanChannel(): void {
  state.parts?.scanChannel.replaceChildren(...withChevron(scanChannelLabel(getScanChannel())));
}

let subscribed = false;

export function subscribeTitlebar(): void {
  if (subscribed) return;
  subscribed = true;
  eventBus.on(AppEvents.TITLEBAR_EDIT, onTitlebarEdit);
  eventBus.on(AppEvents.HISTORY_CHANGE, onHistoryChange);
  eventBus.on(AppEvents.STAGE_CHANGE_ZOOM, onZoom);
  eventBus.on(AppEvents.SHORTCUT_UNDO, () => flash("undo"));
  eventBus.on(AppEvents.SHORTCUT_REDO, () => flash("redo"));
  eventBus.on(AppEvents.LANG_CHANGE, showCurrentLanguage);
  eventBus.on(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL, onScanChannel);
  eventBus.on(AppEvents.TITLEBAR_REFRESH_RECENT_PROJECTS, () => void refreshRecentProjects());
  listenForCloseRequests();
}
