// The slide-out panel beside the sidebar: the floors of the project, or the
// locators, pictures or dimensions of the open floor. Floors are opened,
// reordered by dragging and deleted here; a click on an element centres the
// drawing on it and selects it.
//
// Entries are found again by the element id they carry, never by their
// position: positions go stale as soon as the floors are reordered.
import "../../styles/sidebar.css";
import { removeFloor } from "../../editor/floors";
import type { ProjectEditor } from "../../editor/project-editor";
import { AppEvents, emitAppEvent, eventBus } from "../../platform/events";
import { getHistory, pushHistory } from "../../project/history";
import { rmFloorOp } from "../../project/ops";
import { QzContextMenu } from "../../widgets/context-menu";
import { i18nLabel } from "../../widgets/label";
import { showMessageBox } from "../../widgets/message-box";
import { shiftTitlebar, unshiftTitlebar } from "../titlebar";
import {
  currentEditor,
  openFloor,
  selectOnDrawing,
  titlebarShowsOtherView,
  clearSelectionOnDrawing,
} from "./editor-access";
import {
  dimensionMidpoint,
  generateSidebarMenuDimensions,
  generateSidebarMenuFloors,
  generateSidebarMenuImages,
  generateSidebarMenuLocators,
  imageCentre,
} from "./entries";
import { moveFloor } from "./floor-order";
import { foldArrowIcon } from "./icons";
import {
  SIDEBAR_ITEM_DIMENSIONS,
  SIDEBAR_ITEM_FLOORS,
  SIDEBAR_ITEM_IMAGES,
  SIDEBAR_ITEM_LOCATORS,
  isDrawingItem,
  type DrawingItemId,
} from "./items";

export const SIDEBAR_MENU_CONTENT_ID = "sidebar-menu-content";
export const SIDEBAR_MENU_FOLDER_ID = "sidebar-menu-folder";

// The id last handed to `openSidebarMenu`: null before the first call, ""
// after a click that only brought the drawing back. Folding keeps it.
export let currentSidebarMenu: string | null = null;

interface PanelElements {
  panel: HTMLElement;
  content: HTMLElement;
}

let elements: PanelElements | null = null;
// The floor whose entry is being dragged; null when no drag started on a
// floor entry of this panel.
let draggedFloorId: string | null = null;

interface PanelKind {
  generate(): HTMLElement;
  // Acts on the entry's element; nothing when the element is gone.
  click(editor: ProjectEditor, elementId: string, entry: HTMLElement): void | Promise<void>;
}

const PANELS: Readonly<Record<DrawingItemId, PanelKind>> = {
  [SIDEBAR_ITEM_FLOORS]: { generate: generateSidebarMenuFloors, click: clickFloor },
  [SIDEBAR_ITEM_LOCATORS]: { generate: generateSidebarMenuLocators, click: clickLocator },
  [SIDEBAR_ITEM_IMAGES]: { generate: generateSidebarMenuImages, click: clickImage },
  [SIDEBAR_ITEM_DIMENSIONS]: { generate: generateSidebarMenuDimensions, click: clickDimension },
};

const ENTRY_PANELS: readonly [string, DrawingItemId][] = [
  ["floor-item", SIDEBAR_ITEM_FLOORS],
  ["locator-item", SIDEBAR_ITEM_LOCATORS],
  ["image-item", SIDEBAR_ITEM_IMAGES],
  ["dimension-item", SIDEBAR_ITEM_DIMENSIONS],
];

// ---- building ---------------------------------------------------------------

export function initSidebarMenu(): void {
  const panel = document.createElement("div");
  panel.className = "sidebar-menu folded no-select";
  const content = document.createElement("div");
  content.id = SIDEBAR_MENU_CONTENT_ID;
  content.className = "sidebar-menu-content";
  const folder = document.createElement("button");
  folder.id = SIDEBAR_MENU_FOLDER_ID;
  folder.className = "folder";
  folder.innerHTML = foldArrowIcon;
  panel.append(content, folder);
  document.body.append(panel);
  elements = { panel, content };

  content.addEventListener("click", (event) => void onEntryClick(event));
  content.addEventListener("contextmenu", onContentContextMenu);
  content.addEventListener("dragstart", onDragStart);
  content.addEventListener("dragenter", onDragOver);
  content.addEventListener("dragover", onDragOver);
  content.addEventListener("dragleave", onDragLeave);
  content.addEventListener("drop", onDrop);
  content.addEventListener("dragend", onDragEnd);

  eventBus.on(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE, () => {
    if (currentSidebarMenu === SIDEBAR_ITEM_FLOORS) showPanel(SIDEBAR_ITEM_FLOORS);
  });
  eventBus.on(AppEvents.HISTORY_CHANGE, () => {
    if (currentSidebarMenu !== null && isDrawingItem(currentSidebarMenu) && isPanelOpen()) {
      showPanel(currentSidebarMenu);
    }
  });
}

export function isPanelOpen(): boolean {
  return elements !== null && !elements.panel.classList.contains("folded");
}

// Fills the panel with the entries of a drawing item and slides it out.
function showPanel(id: DrawingItemId): void {
  if (!elements) return;
  elements.content.replaceChildren(PANELS[id].generate());
  elements.panel.classList.remove("folded");
  shiftTitlebar();
}

export function openSidebarMenu(id: string): void {
  let menu = id;
  if (isDrawingItem(menu) && titlebarShowsOtherView()) {
    // The first click on a drawing item while the device view or the
    // deployment panel is in front only brings the drawing back, with the
    // floor editor and nothing selected: an element that stayed selected
    // would keep its handles and take the delete key with its editor gone.
    const editor = currentEditor();
    if (editor) clearSelectionOnDrawing(editor);
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", (editor && openFloor(editor)) ?? null);
    menu = "";
  }
  currentSidebarMenu = menu;
  if (isDrawingItem(menu)) {
    showPanel(menu);
    return;
  }
  elements?.content.replaceChildren();
  foldSidebarMenu();
}

export function foldSidebarMenu(): void {
  elements?.panel.classList.add("folded");
  unshiftTitlebar();
}

// ---- entry clicks ---------------------------------------------------------------

function entryOf(target: EventTarget | null): HTMLElement | null {
  if (!elements || !(target instanceof Element)) return null;
  const entry = target.closest<HTMLElement>(".element");
  return entry && elements.content.contains(entry) && entry.dataset.id !== undefined ? entry : null;
}

function panelOfEntry(entry: HTMLElement): DrawingItemId | undefined {
  return ENTRY_PANELS.find(([className]) => entry.classList.contains(className))?.[1];
}

// The project files' own message for a project that cannot be shown.
const FLOOR_FAILED = "Failed to open project";

async function onEntryClick(event: MouseEvent): Promise<void> {
  const entry = entryOf(event.target);
  const editor = currentEditor();
  if (!entry || !editor) return;
  const panel = panelOfEntry(entry);
  if (!panel) return;
  try {
    await PANELS[panel].click(editor, entry.dataset.id!, entry);
  } catch (error) {
    console.error("sidebar entry action failed", error);
    // A floor that cannot be drawn says so instead of leaving the drawing empty.
    if (panel === "sidebar-item-floors") {
      showMessageBox(i18nLabel(FLOOR_FAILED), [
        { text: "OK", className: "primary", callback: (modal) => modal.remove() },
      ]);
    }
  }
}

async function clickFloor(editor: ProjectEditor, floorId: string, entry: HTMLElement): Promise<void> {
  if (!editor.twData.floors.some((floor) => floor.id === floorId)) return;
  for (const other of entry.parentElement?.children ?? []) other.classList.toggle("selected", other === entry);
  await editor.openFloorById(floorId);
  emitAppEvent(AppEvents.SIDEBAR_REFRESH_COUNTERS);
}

function centreAndSelect(editor: ProjectEditor, x: number, y: number, elementId: string): void {
  editor.gotoPosition(x, y);
  selectOnDrawing(editor, elementId);
}

function clickLocator(editor: ProjectEditor, locatorId: string): void {
  const locator = openFloor(editor)?.locators.find((candidate) => candidate.id === locatorId);
  if (locator) centreAndSelect(editor, locator.position.x, locator.position.y, locator.id);
}

function clickImage(editor: ProjectEditor, imageId: string): void {
  const image = openFloor(editor)?.images.find((candidate) => candidate.id === imageId);
  if (!image) return;
  const centre = imageCentre(image);
  centreAndSelect(editor, centre.x, centre.y, image.id);
}

function clickDimension(editor: ProjectEditor, dimensionId: string): void {
  const dimension = openFloor(editor)?.dimensions.find((candidate) => candidate.id === dimensionId);
  if (!dimension) return;
  const middle = dimensionMidpoint(dimension.points);
  centreAndSelect(editor, middle.x, middle.y, dimension.id);
}

// ---- reordering floors by dragging ---------------------------------------------

function floorEntryOf(target: EventTarget | null): HTMLElement | null {
  const entry = entryOf(target);
  return entry?.classList.contains("floor-item") ? entry : null;
}

function clearDragover(): void {
  for (const entry of elements?.content.querySelectorAll(".dragover") ?? []) entry.classList.remove("dragover");
}

function onDragStart(event: DragEvent): void {
  const entry = floorEntryOf(event.target);
  if (!entry) return;
  draggedFloorId = entry.dataset.id!;
  if (event.dataTransfer) {
    event.dataTransfer.effectAllowed = "move";
    event.dataTransfer.setData("text/plain", draggedFloorId);
  }
}

// Another floor entry under a floor dragged from this panel accepts the drop.
function dropTarget(event: DragEvent): HTMLElement | null {
  if (draggedFloorId === null) return null;
  const entry = floorEntryOf(event.target);
  return entry && entry.dataset.id !== draggedFloorId ? entry : null;
}

function onDragOver(event: DragEvent): void {
  const entry = dropTarget(event);
  if (!entry) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
  if (!entry.classList.contains("dragover")) {
    clearDragover();
    entry.classList.add("dragover");
  }
}

function onDragLeave(event: DragEvent): void {
  const entry = floorEntryOf(event.target);
  if (!entry) return;
  const into = event.relatedTarget;
  if (into instanceof Node && entry.contains(into)) return;
  entry.classList.remove("dragover");
}

function onDrop(event: DragEvent): void {
  const entry = dropTarget(event);
  const dragged = draggedFloorId;
  clearDragover();
  draggedFloorId = null;
  if (!entry || dragged === null) return;
  event.preventDefault();
  reorderFloors(dragged, entry.dataset.id!);
}

function onDragEnd(): void {
  draggedFloorId = null;
  clearDragover();
}

function findEntry(floorId: string): HTMLElement | undefined {
  if (!elements) return undefined;
  for (const entry of elements.content.querySelectorAll<HTMLElement>(".floor-item")) {
    if (entry.dataset.id === floorId) return entry;
  }
  return undefined;
}

// Moves the floor `draggedId` to the place of `targetId` in the project and
// in the panel. Returns whether anything moved.
export function reorderFloors(draggedId: string, targetId: string): boolean {
  const editor = currentEditor();
  if (!editor) return false;
  const move = moveFloor(editor.twData.floors, draggedId, targetId);
  if (!move) return false;
  const dragged = findEntry(draggedId);
  const target = findEntry(targetId);
  if (dragged && target) {
    if (move.from < move.to) target.after(dragged);
    else target.before(dragged);
  }
  markProjectChanged();
  return true;
}

// The new floor order has no undo step, but it is a change of the document
// that the next save must write: the project counts as unsaved from now on
// (the saved state can no longer be reached by undo or redo), and the title
// bar hears of it through HISTORY_CHANGE.
function markProjectChanged(): void {
  getHistory()?.markChanged();
}

// ---- deleting a floor ------------------------------------------------------------

function onContentContextMenu(event: MouseEvent): void {
  event.preventDefault();
  const entry = floorEntryOf(event.target);
  if (!entry) return;
  const floorId = entry.dataset.id!;
  QzContextMenu.register();
  const menu = document.createElement(QzContextMenu.tagName) as QzContextMenu;
  menu.style.zIndex = "10000";
  const item = document.createElement("div");
  item.className = "qz-dropdown-menu-item";
  item.append(i18nLabel("Delete"));
  menu.append(item);
  menu.show(event.clientX, event.clientY, () => deleteFloor(floorId));
  document.body.append(menu);
}

// Deletes the floor `floorId` from the project and records the undo step.
// Returns whether it was deleted.
export function deleteFloor(floorId: string): boolean {
  const editor = currentEditor();
  if (!editor) return false;
  const index = editor.twData.floors.findIndex((floor) => floor.id === floorId);
  if (index < 0) return false;
  const op = rmFloorOp(editor.twData.floors[index]!, index);
  findEntry(floorId)?.remove();
  removeFloor(editor, floorId).catch((error: unknown) => console.error("floor removal failed", error));
  pushHistory(op);
  return true;
}
