// The one place that names the functions the page's modules call across
// module boundaries. Each module plugs its functions in with `setHooks` when it
// is loaded; until then every hook has a harmless default, so the page starts
// with any module missing. Callers read `hooks.name` at the moment of the call.
import type { Floor, Locator, PlanImage } from "../project/document";
import type { TitlebarEditKind } from "../platform/events";
import type { CursorMode } from "../platform/edit-state";

export type Absent = null | undefined;

// What the page's start-up and click dispatch need of the open project's
// drawing. Modules that need more may add members by interface merging.
export interface ProjectEditorLike {
  centerStage(): unknown;
  gotoXAxis(): unknown;
  gotoYAxis(): unknown;
  zoomIn(): unknown;
  zoomOut(): unknown;
  zoomTo(percent: number): unknown;
  // Selects the open floor's selection again (its editor is rebuilt).
  reselect?(): unknown;
}

// What they need of the open project's history. Results may be promises.
export interface ProjectHistoryLike {
  save(): unknown;
  saveAs(): unknown;
  undo(): unknown;
  redo(): unknown;
}

export type DeviceMode = "locators" | "beacons";

export interface PageHooks {
  // Widget registration; each defines its element unless already defined.
  registerQzDropdown(): void;
  registerQzContextMenu(): void;
  registerQzEditable(): void;
  registerQzTable(): void;
  registerQzModal(): void;
  registerQzToggle(): void;
  registerQzCheckbox(): void;

  // The fixed frame, built when the script loads.
  initTitlebar(): void;
  initSidebar(): void;
  initStatusbar(): void;
  initSidebarMenu(): void;
  initEditController(): void;
  initShortcuts(): void;
  initAxes(): void;

  // Built when the document has loaded.
  createProject(): void;
  createHistory(): void;
  initLocatorTable(): void;
  initTagTable(): void;
  initDeployPanel(): void;

  // The open project and its history, none while there is none.
  getProject(): ProjectEditorLike | Absent;
  getHistory(): ProjectHistoryLike | Absent;
  renderHeatmap(editor: ProjectEditorLike): void;

  // Project files.
  newProject(): unknown;
  openProject(path?: string): unknown;

  // Title bar.
  setCursorMode(mode: CursorMode): void;
  getTitlebarEditType(): TitlebarEditKind;
  shiftTitlebar(): void;
  unshiftTitlebar(): void;

  // Property editors, shown in the title bar's edit area for the kind of each
  // `TITLEBAR_EDIT`; null while no module provides them, so the title bar can
  // empty the area instead. A floor editor called without a floor (every floor
  // deleted) shows nothing.
  showFloorEditor: ((floor: Floor | Absent) => void) | null;
  showLocatorEditor: ((locator: Locator) => void) | null;
  showLocatorsEditor: ((locators: Locator[]) => void) | null;
  showImageEditor: ((image: PlanImage) => void) | null;
  showImagesEditor: ((images: PlanImage[]) => void) | null;
  clearEditor: (() => void) | null;
  // Commits what the focused property field holds, when it differs from what
  // it showed; saves run it first so the file holds what the user sees.
  commitPendingEdit(): void;

  // Floors: takes a floor out of the document and the drawing; null while no
  // module provides it, so callers can tell "not removed" from "removed".
  removeFloor: ((editor: unknown, floorId: string) => unknown) | null;

  // Sidebar and slide-out panel.
  clearSidebarSelection(): void;
  selectSidebarItem(id: string): void;
  openSidebarMenu(id: string): void;
  foldSidebarMenu(): void;

  // Heat map.
  toggleHeatmap(): void;

  // Device lists.
  getDeviceMode(): DeviceMode;
  setDeviceMode(mode: DeviceMode): void;
  getScanChannel(): number;
  setScanChannel(index: number): void;
}

function nothing(): void {}

function defaults(): PageHooks {
  return {
    registerQzDropdown: nothing,
    registerQzContextMenu: nothing,
    registerQzEditable: nothing,
    registerQzTable: nothing,
    registerQzModal: nothing,
    registerQzToggle: nothing,
    registerQzCheckbox: nothing,
    initTitlebar: nothing,
    initSidebar: nothing,
    initStatusbar: nothing,
    initSidebarMenu: nothing,
    initEditController: nothing,
    initShortcuts: nothing,
    initAxes: nothing,
    createProject: nothing,
    createHistory: nothing,
    initLocatorTable: nothing,
    initTagTable: nothing,
    initDeployPanel: nothing,
    getProject: () => undefined,
    getHistory: () => undefined,
    renderHeatmap: nothing,
    newProject: nothing,
    openProject: nothing,
    setCursorMode: nothing,
    getTitlebarEditType: () => "none",
    shiftTitlebar: nothing,
    unshiftTitlebar: nothing,
    showFloorEditor: null,
    showLocatorEditor: null,
    showLocatorsEditor: null,
    showImageEditor: null,
    showImagesEditor: null,
    clearEditor: null,
    commitPendingEdit: nothing,
    removeFloor: null,
    clearSidebarSelection: nothing,
    selectSidebarItem: nothing,
    openSidebarMenu: nothing,
    foldSidebarMenu: nothing,
    toggleHeatmap: nothing,
    getDeviceMode: () => "locators",
    setDeviceMode: nothing,
    getScanChannel: () => 0,
    setScanChannel: nothing,
  };
}

const current: PageHooks = defaults();

// The hooks in force. Read them at call time; do not keep copies.
export const hooks: Readonly<PageHooks> = current;

// Plugs in the given functions; the others stay as they are.
export function setHooks(next: Partial<PageHooks>): void {
  for (const name of Object.keys(next) as (keyof PageHooks)[]) {
    if (!Object.hasOwn(current, name)) throw new Error(`unknown page hook: ${String(name)}`);
    const fn = next[name];
    if (typeof fn !== "function") throw new Error(`page hook ${String(name)} is not a function`);
    Object.assign(current, { [name]: fn });
  }
}

// Puts every hook back to its default (for tests).
export function resetHooks(): void {
  Object.assign(current, defaults());
}
