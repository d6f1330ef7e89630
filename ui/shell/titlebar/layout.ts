// The title bar's markup, built once into the two elements of the page
// skeleton. Ids and classes here are what the rest of the page and the style
// sheet find the elements by.
import {
  appMenuIcon,
  chevronDownIcon,
  chevronRightIcon,
  closeIcon,
  heatmapIcon,
  maximizeIcon,
  minimizeIcon,
  moveBottomIcon,
  moveDownIcon,
  moveIcon,
  moveTopIcon,
  moveUpIcon,
  redoIcon,
  refreshIcon,
  selectIcon,
  undoIcon,
  unlockedIcon,
  zoomInIcon,
  zoomOutIcon,
} from "../../icons";
import { scanChannelOptions } from "../../devices/tag-view";
import { languages } from "../../i18n/languages";
import { formatShortcut } from "../../widgets/shortcut";
import { DRAG_REGION_ATTRIBUTE } from "../../platform/services";
import { iconNodes } from "../../widgets/icon-nodes";
import { button, el, label, separator } from "./dom";

export const ZOOM_PRESETS = [1, 10, 30, 50, 100, 200, 300, 500, 1000] as const;

export type OrderDirection = "top" | "up" | "down" | "bottom";

export interface TitlebarElements {
  bar: HTMLElement;
  controls: HTMLElement;
  close: HTMLButtonElement;
  minimize: HTMLButtonElement;
  maximize: HTMLButtonElement;
  appMenu: HTMLElement;
  recentProjects: HTMLElement;
  currentLanguage: HTMLElement;
  undo: HTMLButtonElement;
  redo: HTMLButtonElement;
  move: HTMLButtonElement;
  select: HTMLButtonElement;
  heatmap: HTMLButtonElement;
  orderGroup: HTMLElement;
  order: Record<OrderDirection, HTMLButtonElement>;
  lockGroup: HTMLElement;
  lock: HTMLButtonElement;
  projectLeft: HTMLElement;
  devicesLeft: HTMLElement;
  projectRight: HTMLElement;
  devicesRight: HTMLElement;
  deviceType: HTMLButtonElement;
  beaconTools: HTMLElement;
  scanChannel: HTMLButtonElement;
  gap: HTMLElement;
  editArea: HTMLElement;
  zoomValue: HTMLButtonElement;
}

// One entry of the application menu: label, spacer, keyboard hint.
function menuEntry(id: string, key: string, shortcut: string, platform: string): HTMLButtonElement {
  return button({ id, className: "qz-dropdown-menu-item" }, [
    label(key),
    el("div", { className: "divider" }),
    el("kbd", { text: formatShortcut(platform, shortcut, true) }),
  ]);
}

// An entry that opens `submenu` while the pointer is over it.
function submenuEntry(head: Node, submenu: HTMLElement): HTMLElement {
  return el("div", { className: "qz-dropdown-menu-item has-submenu" }, [
    head,
    el("div", { className: "divider" }),
    ...iconNodes(chevronRightIcon),
    submenu,
  ]);
}

function divider(): HTMLElement {
  return el("div", { className: "qz-dropdown-menu-divider" });
}

function menu(children: readonly Node[], id?: string): HTMLElement {
  return el(
    "div",
    id === undefined ? { className: "qz-dropdown-menu" } : { id, className: "qz-dropdown-menu" },
    children,
  );
}

function toolButton(id: string, icon: string, className = "titlebar-button"): HTMLButtonElement {
  return button({ id, className, icon });
}

// The flag and native name of a language (the program's own markup).
export function languageMarkup(key: string): string {
  const entry = languages.find((lang) => lang.key === key) ?? languages[0];
  return entry?.html ?? "";
}

// Label of scan-channel entry `index`: the option's translation for the first,
// "Channel", a blank and the option for the others.
export function scanChannelLabel(index: number): Node[] {
  const option = scanChannelOptions[index] ?? scanChannelOptions[0] ?? "";
  if (index <= 0 || index >= scanChannelOptions.length) return [label(option)];
  return [label("Channel"), document.createTextNode(` ${option}`)];
}

export function withChevron(nodes: readonly Node[]): Node[] {
  return [...nodes, ...iconNodes(chevronDownIcon)];
}

export function buildTitlebar(bar: HTMLElement, controls: HTMLElement, platform: string): TitlebarElements {
  // Window controls.
  const close = button({ id: "titlebar-controls-close", attrs: { title: "close" }, icon: closeIcon });
  const minimize = button({ id: "titlebar-controls-minimize", attrs: { title: "minimize" }, icon: minimizeIcon });
  const maximize = button({ id: "titlebar-controls-maximize", attrs: { title: "maximize" }, icon: maximizeIcon });
  controls.replaceChildren(close, minimize, maximize);

  // Application menu.
  const recentProjects = menu([], "titlebar-recent-projects");
  recentProjects.classList.add("hidden");
  const currentLanguage = el("div", { id: "current-language", className: "flex items-center gap-4" });
  const languageMenu = menu(
    languages.map((lang) => {
      const entry = button({
        id: "titlebar-language",
        className: "qz-dropdown-menu-item lang",
        attrs: { "data-id": lang.key },
      });
      entry.innerHTML = lang.html;
      return entry;
    }),
  );
  const appMenu = el("qz-dropdown", { className: "titlebar-app-menu" }, [
    toolButton("titlebar-app-menu", appMenuIcon),
    menu([
      menuEntry("titlebar-new-project", "titlebar-new-project", "Ctrl+N", platform),
      menuEntry("titlebar-open-project", "titlebar-open-project", "Ctrl+O", platform),
      submenuEntry(label("titlebar-open-recent"), recentProjects),
      divider(),
      submenuEntry(currentLanguage, languageMenu),
      divider(),
      menuEntry("titlebar-save", "titlebar-save", "Ctrl+S", platform),
      menuEntry("titlebar-save-as", "titlebar-save-as", "Ctrl+Shift+S", platform),
    ]),
  ]);

  // Project tools, left.
  const undo = toolButton("titlebar-button-undo", undoIcon);
  const redo = toolButton("titlebar-button-redo", redoIcon);
  undo.disabled = true;
  redo.disabled = true;
  const move = toolButton("titlebar-button-move", moveIcon, "titlebar-button selected");
  const select = toolButton("titlebar-button-select", selectIcon);
  const heatmap = toolButton("titlebar-button-heatmap", heatmapIcon, "titlebar-button enabled");
  const order: Record<OrderDirection, HTMLButtonElement> = {
    top: toolButton("titlebar-button-move-top", moveTopIcon),
    up: toolButton("titlebar-button-move-up", moveUpIcon),
    down: toolButton("titlebar-button-move-down", moveDownIcon),
    bottom: toolButton("titlebar-button-move-bottom", moveBottomIcon),
  };
  const orderGroup = el("div", { id: "titlebar-accessory-buttons", className: "flex items-center" }, [
    separator(),
    order.top,
    order.up,
    order.down,
    order.bottom,
  ]);
  const lock = toolButton("titlebar-button-lock", unlockedIcon);
  const lockGroup = el("div", { id: "titlebar-lock-buttons", className: "flex items-center" }, [separator(), lock]);
  const projectLeft = el("div", { id: "project", className: "titlebar-left-area" }, [
    undo,
    redo,
    separator(),
    el("div", { className: "titlebar-button-group" }, [move, select]),
    heatmap,
    orderGroup,
    lockGroup,
  ]);

  // Device tools, left.
  const deviceType = button(
    { id: "selected-device-type", className: "titlebar-dropdown-trigger" },
    withChevron([label("sidebar-item-locators")]),
  );
  const scanChannel = button(
    { id: "selected-scan-channel", className: "titlebar-dropdown-trigger" },
    withChevron(scanChannelLabel(0)),
  );
  const beaconTools = el("div", { id: "beacon-tools", className: "flex items-center" }, [
    el("qz-dropdown", { className: "titlebar-dropdown" }, [
      scanChannel,
      menu(
        scanChannelOptions.map((_, index) =>
          button(
            {
              id: "select-device-management-scan-channel",
              className: "qz-dropdown-menu-item",
              attrs: { "data-id": String(index) },
            },
            scanChannelLabel(index),
          ),
        ),
      ),
    ]),
  ]);
  const devicesLeft = el("div", { id: "devices", className: "titlebar-left-area" }, [
    el("qz-dropdown", { className: "titlebar-dropdown" }, [
      deviceType,
      menu([
        button({ id: "select-device-management-locators", className: "qz-dropdown-menu-item" }, [
          label("sidebar-item-locators"),
        ]),
        button({ id: "select-device-management-beacons", className: "qz-dropdown-menu-item" }, [
          label("sidebar-item-beacons"),
        ]),
      ]),
      beaconTools,
    ]),
  ]);

  const gap = el("div", { className: "titlebar-gap grow" });
  // The gap is bare title bar: dragging it moves the window too.
  gap.setAttribute(DRAG_REGION_ATTRIBUTE, "");
  const editArea = el("div", { className: "titlebar-edit-area" });

  // Project tools, right: zoom.
  const zoomValue = button({ className: "titlebar-button auto zoom-value", text: "100%" });
  const projectRight = el("div", { id: "project", className: "titlebar-right-area" }, [
    toolButton("titlebar-button-zoom-out", zoomOutIcon),
    el("qz-dropdown", { className: "titlebar-zoom" }, [
      zoomValue,
      menu(
        ZOOM_PRESETS.map((percent) =>
          button({
            id: "titlebar-button-zoom-to",
            className: "qz-dropdown-menu-item",
            attrs: { "data-id": String(percent) },
            text: `${percent}%`,
          }),
        ),
      ),
    ]),
    toolButton("titlebar-button-zoom-in", zoomInIcon),
  ]);

  // Device tools, right.
  const devicesRight = el("div", { id: "devices", className: "titlebar-right-area" }, [
    button({ id: "device-management-refresh", className: "titlebar-text-button", icon: refreshIcon }, [
      label("Refresh"),
    ]),
  ]);

  bar.replaceChildren(
    appMenu,
    separator(),
    projectLeft,
    devicesLeft,
    separator(),
    gap,
    editArea,
    separator(),
    projectRight,
    devicesRight,
  );

  return {
    bar,
    controls,
    close,
    minimize,
    maximize,
    appMenu,
    recentProjects,
    currentLanguage,
    undo,
    redo,
    move,
    select,
    heatmap,
    orderGroup,
    order,
    lockGroup,
    lock,
    projectLeft,
    devicesLeft,
    projectRight,
    devicesRight,
    deviceType,
    beaconTools,
    scanChannel,
    gap,
    editArea,
    zoomValue,
  };
}
