// The page's one click dispatcher. When the document has loaded, every button
// present then gets `onButtonClick`, which acts by the button's id; buttons
// made later carry their own listeners.
import { runFileCommand } from "./file-commands";
import { clearSidebarSelection, foldSidebarMenu, openSidebarMenu, selectSidebarItem } from "./sidebar";
import { setCursorMode } from "./titlebar";
import { getScanChannel, setDeviceMode, setScanChannel, type DeviceMode } from "../devices";
import { getProject } from "../editor/current-project";
import { toggleHeatmap } from "../editor/heatmap";
import { QzI18n } from "../i18n/qz-i18n";
import { AppEvents, emitAppEvent } from "../platform/events";
import { getHistory } from "../project/history";

export type ButtonAction = (button: HTMLElement) => void;

export interface DispatchEntry {
  readonly ids: readonly string[];
  readonly action: ButtonAction;
}

export const SIDEBAR_ITEM_IDS = [
  "sidebar-item-floors",
  "sidebar-item-locators",
  "sidebar-item-images",
  "sidebar-item-dimensions",
  "sidebar-item-devices",
  "sidebar-item-deploy",
] as const;

// The button's `data-id`; none when it is missing or blank.
function dataId(button: HTMLElement): string | undefined {
  const text = button.dataset.id;
  return text === undefined || text.trim() === "" ? undefined : text;
}

// The button's `data-id` as a number; none when it is not a finite number.
function dataNumber(button: HTMLElement): number | undefined {
  const text = dataId(button);
  if (text === undefined) return undefined;
  const value = Number(text);
  return Number.isFinite(value) ? value : undefined;
}

// Actions may be asynchronous; a failure that nobody awaits is logged.
function settle(result: unknown, what: string): void {
  if (typeof result === "object" && result !== null && typeof (result as PromiseLike<unknown>).then === "function") {
    (result as PromiseLike<unknown>).then(undefined, (error: unknown) => console.error(what, error));
  }
}

function selectDeviceMode(mode: DeviceMode): void {
  setDeviceMode(mode);
  emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
  emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
}

export const dispatchTable: readonly DispatchEntry[] = [
  {
    ids: ["sidebar-menu-folder"],
    action: () => {
      clearSidebarSelection();
      foldSidebarMenu();
    },
  },
  {
    ids: SIDEBAR_ITEM_IDS,
    action: (button) => {
      const id = button.id;
      emitAppEvent(AppEvents.SIDEBAR_SELECT, id);
      selectSidebarItem(id);
      openSidebarMenu(id);
    },
  },
  // The file commands go through the same guard as their shortcuts.
  { ids: ["titlebar-new-project"], action: () => void runFileCommand("new") },
  { ids: ["titlebar-open-project"], action: () => void runFileCommand("open") },
  { ids: ["titlebar-save"], action: () => void runFileCommand("save") },
  { ids: ["titlebar-save-as"], action: () => void runFileCommand("save-as") },
  { ids: ["axes-origin"], action: () => settle(getProject()?.centerStage(), "centerStage") },
  { ids: ["axes-x-axis"], action: () => settle(getProject()?.gotoXAxis(), "gotoXAxis") },
  { ids: ["axes-y-axis"], action: () => settle(getProject()?.gotoYAxis(), "gotoYAxis") },
  { ids: ["titlebar-button-undo"], action: () => settle(getHistory()?.undo(), "undo") },
  { ids: ["titlebar-button-redo"], action: () => settle(getHistory()?.redo(), "redo") },
  { ids: ["titlebar-button-move"], action: () => setCursorMode("move") },
  { ids: ["titlebar-button-select"], action: () => setCursorMode("select") },
  {
    ids: ["titlebar-button-heatmap"],
    action: (button) => {
      button.classList.toggle("enabled");
      toggleHeatmap();
    },
  },
  {
    ids: ["titlebar-language"],
    action: (button) => {
      const key = dataId(button);
      if (key === undefined) return;
      QzI18n.setLang(key);
      emitAppEvent(AppEvents.LANG_CHANGE);
    },
  },
  { ids: ["select-device-management-locators"], action: () => selectDeviceMode("locators") },
  { ids: ["select-device-management-beacons"], action: () => selectDeviceMode("beacons") },
  {
    ids: ["select-device-management-scan-channel"],
    action: (button) => {
      const index = dataNumber(button);
      if (index === undefined || index === getScanChannel()) return;
      setScanChannel(index);
      emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL);
    },
  },
  {
    ids: ["device-management-refresh"],
    action: () => emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH),
  },
  { ids: ["titlebar-button-zoom-out"], action: () => settle(getProject()?.zoomOut(), "zoomOut") },
  { ids: ["titlebar-button-zoom-in"], action: () => settle(getProject()?.zoomIn(), "zoomIn") },
  {
    ids: ["titlebar-button-zoom-to"],
    action: (button) => {
      const percent = dataNumber(button);
      if (percent !== undefined) settle(getProject()?.zoomTo(percent), "zoomTo");
    },
  },
];

const actionsById: ReadonlyMap<string, ButtonAction> = (() => {
  const map = new Map<string, ButtonAction>();
  for (const entry of dispatchTable) {
    for (const id of entry.ids) {
      if (map.has(id)) throw new Error(`button id dispatched twice: ${id}`);
      map.set(id, entry.action);
    }
  }
  return map;
})();

// Acts on one click of `button`: the console line, then its id's action.
export function dispatchClick(button: HTMLElement): void {
  console.log("click", button.id);
  actionsById.get(button.id)?.(button);
}

// The listener given to every button; it acts on the button it is attached
// to, so clicks on an icon or label inside the button count.
export function onButtonClick(event: Event): void {
  const button = event.currentTarget;
  if (button instanceof HTMLElement) dispatchClick(button);
}

// Gives every button under `root` the dispatcher's listener; returns how many.
// A button already wired is not wired twice.
export function wireButtons(root: ParentNode): number {
  const buttons = root.querySelectorAll("button");
  for (const button of buttons) button.addEventListener("click", onButtonClick);
  return buttons.length;
}
