// The sidebar: six items down the left edge, four of them with count badges.
import "../../styles/frame.css";
import "../../styles/sidebar.css";
import { AppEvents, eventBus } from "../../platform/events";
import { currentEditor, openFloor, titlebarShowsOtherView } from "./editor-access";
import { BOTTOM_ITEMS, TOP_ITEMS, counterId, isDrawingItem, type CounterName, type SidebarItem } from "./items";

export interface SidebarCounts {
  floors: number;
  locators: number;
  images: number;
  dimensions: number;
}

// The counts the badges show: every floor of the project, and the element
// lists of the open floor; zero where there is no project or no open floor.
export function sidebarCounts(): SidebarCounts {
  const editor = currentEditor();
  const floor = editor ? openFloor(editor) : undefined;
  return {
    floors: editor?.twData.floors.length ?? 0,
    locators: floor?.locators.length ?? 0,
    images: floor?.images.length ?? 0,
    dimensions: floor?.dimensions.length ?? 0,
  };
}

function buildItem(item: SidebarItem): HTMLButtonElement {
  const button = document.createElement("button");
  button.id = item.id;
  button.className = "sidebar-item";
  const icon = document.createElement("span");
  icon.className = "sidebar-item-icon";
  icon.innerHTML = item.icon;
  const label = document.createElement("qz-i18n");
  label.setAttribute("key", item.id);
  label.className = "sidebar-item-label";
  button.append(icon, label);
  if (item.counter) {
    const counter = document.createElement("span");
    counter.id = counterId(item.counter);
    counter.className = "counter hidden";
    counter.textContent = "0";
    button.append(counter);
  }
  return button;
}

export function initSidebar(): void {
  const sidebar = document.createElement("div");
  sidebar.className = "sidebar no-select";
  const gap = document.createElement("div");
  gap.className = "sidebar-gap";
  sidebar.append(...TOP_ITEMS.map(buildItem), gap, ...BOTTOM_ITEMS.map(buildItem));
  sidebar.addEventListener("contextmenu", (event) => event.preventDefault());
  document.body.append(sidebar);
  eventBus.on(AppEvents.HISTORY_CHANGE, refreshSidebarCounters);
  eventBus.on(AppEvents.SIDEBAR_REFRESH_COUNTERS, refreshSidebarCounters);
}

export function refreshSidebarCounters(): void {
  const counts = sidebarCounts();
  for (const name of Object.keys(counts) as CounterName[]) {
    const badge = document.getElementById(counterId(name));
    if (!badge) continue;
    const count = counts[name];
    badge.textContent = String(count);
    badge.classList.toggle("hidden", count === 0);
  }
}

export function clearSidebarSelection(): void {
  for (const item of document.querySelectorAll(".sidebar-item")) item.classList.remove("selected");
}

// Marks the item the user is in; a drawing item stays unmarked while the
// device view or the deployment panel is in front.
export function selectSidebarItem(id: string): void {
  clearSidebarSelection();
  if (isDrawingItem(id) && titlebarShowsOtherView()) return;
  const item = document.getElementById(id);
  if (item?.classList.contains("sidebar-item")) item.classList.add("selected");
}
