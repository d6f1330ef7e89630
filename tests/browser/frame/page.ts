// Test page of the frame: the real sidebar, panel, status bar, axes widget and
// qz-table on the page's style sheet, around a stand-in drawing and a device
// view holding the table. The real click dispatch wires the buttons.
import "../../../ui/styles/index.css";
import "./page.css";
import { QzI18n, dictionary, languages } from "../../../ui/i18n";
import type { Floor } from "../../../ui/project/document";
import { configureHistory, createHistory, getHistory } from "../../../ui/project/history";
import type { HistoryOp } from "../../../ui/project/ops";
import { wireButtons } from "../../../ui/shell/dispatcher";
import { platformName } from "../../../ui/platform/bridge";
import { AppEvents, emitAppEvent, eventBus, type TitlebarEditKind } from "../../../ui/platform/events";
import { initSidebar, initSidebarMenu } from "../../../ui/shell/sidebar";
import { initAxes, initStatusbar } from "../../../ui/shell/statusbar";
import {
  FakeEditor,
  makeDimension,
  makeFloor,
  makeImage,
  makeLocator,
  makeProject,
  openFakeEditor,
} from "../../../ui/shell/sidebar/testing";
import type { TitlebarElements } from "../../../ui/shell/titlebar";
import { state as titlebarState } from "../../../ui/shell/titlebar/state";
import { QzContextMenu } from "../../../ui/widgets/context-menu";
import { QzTable, type TableColumn, type TableRow } from "../../../ui/widgets/table";

// The title bar's own sheet, when it is there.
import.meta.glob("../../../ui/styles/titlebar.css", { eager: true });

localStorage.setItem("__QzI18n__", "en-US");
QzI18n.init(languages, dictionary);
QzI18n.register();
QzContextMenu.register();
QzTable.register();

// ---- the project ------------------------------------------------------------------

function sampleFloor(name: string, locators: number, images: number, dimensions: number, width = 30): Floor {
  const floor = makeFloor(name, {}, { width, height: 20 });
  for (let i = 0; i < locators; i += 1) {
    floor.locators.push(makeLocator({ name: `${name} locator ${i + 1}`, mac: i % 2 ? "a4:c1:38:00:12:0f" : "" }));
  }
  for (let i = 0; i < images; i += 1) {
    floor.images.push(
      makeImage({
        name: `${name} plan ${i + 1}.png`,
        dataUrl: planPicture(i),
        width: 400,
        height: 240,
        scaleX: 0.05,
        scaleY: 0.05,
      }),
    );
  }
  for (let i = 0; i < dimensions; i += 1) floor.dimensions.push(makeDimension({ points: [0, i, 3, 4 + i] }));
  return floor;
}

function planPicture(seed: number): string {
  const canvas = document.createElement("canvas");
  canvas.width = 400;
  canvas.height = 240;
  const context = canvas.getContext("2d")!;
  context.fillStyle = seed % 2 ? "#dde4ee" : "#eee8dd";
  context.fillRect(0, 0, 400, 240);
  context.strokeStyle = "#345";
  context.lineWidth = 6;
  context.strokeRect(20, 20, 360, 200);
  context.beginPath();
  context.moveTo(160, 20);
  context.lineTo(160, 140);
  context.moveTo(160, 180);
  context.lineTo(380, 180);
  context.stroke();
  return canvas.toDataURL("image/png");
}

const editor = new FakeEditor(
  makeProject([sampleFloor("Ground", 1, 0, 1), sampleFloor("First", 2, 2, 0, 40), sampleFloor("Roof", 3, 1, 2, 12)]),
);
const calls: string[] = [];
const navigation = {
  centerStage: () => calls.push("centerStage"),
  gotoXAxis: () => calls.push("gotoXAxis"),
  gotoYAxis: () => calls.push("gotoYAxis"),
  zoomIn: () => calls.push("zoomIn"),
  zoomOut: () => calls.push("zoomOut"),
  zoomTo: (percent: number) => calls.push(`zoomTo ${percent}`),
};
Object.assign(editor, navigation);

openFakeEditor(editor);

// ---- the title bar, as far as the frame needs it ----------------------------------

// The bar the panel slides beside, and the kind of the last TITLEBAR_EDIT, as
// the title bar keeps them; its buttons and editors are not built here.
let titlebarKind: TitlebarEditKind = "none";
const titlebar = document.getElementById("titlebar")!;
titlebarState.parts = { bar: titlebar } as TitlebarElements;
eventBus.on(AppEvents.TITLEBAR_EDIT, (...[kind]) => {
  titlebarKind = kind;
  titlebarState.kind = kind;
});

// ---- the frame -----------------------------------------------------------------

initSidebar();
initStatusbar();
initSidebarMenu();
initAxes();

const drawing = document.createElement("div");
drawing.className = "project frame-drawing";
drawing.textContent = "drawing";
drawing.addEventListener("mousemove", (event) => {
  const box = drawing.getBoundingClientRect();
  emitAppEvent(AppEvents.STAGE_CHANGE_MOUSE_POSITION, {
    x: (event.clientX - box.left - box.width / 2) / 50,
    y: (event.clientY - box.top - box.height / 2) / 50,
  });
});
document.body.append(drawing);

// A device view like the locator list: behind the drawing until chosen.
const devices = document.createElement("div");
devices.className = "project device-management-table z-0";
document.body.append(devices);
eventBus.on(AppEvents.SIDEBAR_SELECT, (id) => {
  const mine = id === "sidebar-item-devices";
  devices.classList.toggle("z-0", !mine);
  if (mine) emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
});

const table = document.createElement("qz-table");
table.className = "frame-table";
// The platform decides the selection's toggle modifier, as for the device lists.
table.platform = platformName();
devices.append(table);
const column = (key: string, width: number): TableColumn => ({ display: () => key, width });
table.fixedLeftColumns = [column("MAC", 112), column("Kind", 50)];
table.columns = [
  column("Name", 100),
  column("IP", 110),
  column("Subnet", 110),
  column("Gateway", 110),
  column("DHCP", 60),
  column("Version", 90),
  column("Model", 95),
  column("Channel", 90),
  column("Server", 80),
];
table.fixedRightColumns = [column("Status", 150)];
// Fills the table with `count` rows like the locator list's (cleared first).
function fill(count: number): void {
  table.clear();
  for (let i = 0; i < count; i += 1) {
    const hex = i.toString(16).padStart(2, "0");
    const status = document.createElement("qz-i18n");
    status.setAttribute("key", i % 3 ? "Online" : "Timeout");
    status.className = i % 3 ? "success" : "danger";
    table.addFixedLeftValues([[`A4:C1:38:00:00:${hex}`, "LX"]]);
    const name = i === 3 ? "a locator name much longer than its column" : `Locator ${i}`;
    const row: TableRow = [
      name,
      `192.168.1.${i + 10}`,
      "255.255.255.0",
      "192.168.1.1",
      i % 2 ? "YES" : "NO",
      "1.2.3",
      "LX320-M2",
      "37",
      "—",
    ];
    table.addValues([row]);
    table.addFixedRightValues([[status]]);
  }
  table.onResize();
}
fill(60);

// ---- history ---------------------------------------------------------------------

function floorFromOp(op: Extract<HistoryOp, { type: "rm-floor" }>): Floor {
  const d = op.data;
  return {
    id: op.id,
    name: d.name,
    width: d.width,
    height: d.height,
    origin: { x: d.originX, y: d.originY },
    default_locator_height: d.defaultLocatorHeight,
    default_locator_angles: {
      yaw: d.defaultLocatorAnglesYaw,
      pitch: d.defaultLocatorAnglesPitch,
      roll: d.defaultLocatorAnglesRoll,
    },
    locators: d.locators,
    images: d.images,
    dimensions: d.dimensions,
  };
}

configureHistory({
  emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
  log: { log: () => {}, error: (...args: unknown[]) => console.error(...args) },
  // Steps of one floor deletion each.
  apply: ([op], direction) => {
    if (op?.type !== "rm-floor") return;
    if (direction === "undo") {
      editor.twData.floors.splice(op.data.index, 0, floorFromOp(op));
      editor.show(editor.twData.floors[op.data.index]!);
    } else editor.removeFloor(op.id);
    emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
  },
});

wireButtons(document);
emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", editor.floor);
editor.filePath = "/tmp/frame.tw";
createHistory();

declare global {
  interface Window {
    __frame?: unknown;
  }
}

window.__frame = {
  editor,
  table,
  fill,
  calls,
  floorNames: () => editor.twData.floors.map((floor) => floor.name),
  dirty: () => getHistory()?.dirty() ?? false,
  undo: () => getHistory()?.undo(),
  titlebarKind: () => titlebarKind,
};
