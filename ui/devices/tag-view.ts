// The tag list in the Devices view: created hidden at start-up, shown while
// the Devices item is chosen in tag mode. While shown it keeps the locators
// scanning ("AT+BLESCAN_START=" every 5000 ms, paused while tag commands are
// active) and turns the tag reports they forward into rows.
import { listen, platformName } from "../platform/bridge";
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";
import { QzTable } from "../widgets/table";
import { asciiBytes } from "./at";
import { getDeviceMode } from "./device-mode";
import { CMD_TAG_REPORT, DeviceFrame } from "./frame";
import { broadcastUdp } from "./link";
import { DEVICES_ITEM } from "./locator-view";
import { handleTagAck, resetTagCommandTime, tagCommandTime } from "./tag-commands";
import { TagList } from "./tag-list";
import { showTagMenu } from "./tag-menu";
import { decodeTagReport } from "./tag-report";
import { asUdpMessage } from "./udp-message";

const SCAN_INTERVAL_MS = 5000;
// The scan channels the title bar offers, the first of them every channel;
// the scan broadcast names the chosen one by its index + 1.
export const scanChannelOptions: readonly string[] = Object.freeze([
  "All Channels",
  "2401",
  "2402",
  "2426",
  "2480",
  "2481",
]);

let list: TagList | null = null;
let scanTimer: ReturnType<typeof setInterval> | null = null;
let scanChannelIndex = 0;

export function getTagTable(): QzTable | null {
  return list?.table ?? null;
}

export function getTagList(): TagList | null {
  return list;
}

export function getScanChannel(): number {
  return scanChannelIndex;
}

export function setScanChannel(index: number): void {
  scanChannelIndex = index;
  startTagScan();
}

function broadcastScan(): void {
  broadcastUdp(asciiBytes(`AT+BLESCAN_START=${scanChannelIndex + 1}`)).catch((error: unknown) =>
    console.error("broadcast_udp", error),
  );
}

function scanTick(): void {
  const last = tagCommandTime();
  if (last !== 0) {
    if (Date.now() - last < SCAN_INTERVAL_MS) return;
    resetTagCommandTime();
    console.log("resume broadcast");
  }
  broadcastScan();
}

function stopTagScan(): void {
  if (scanTimer !== null) clearInterval(scanTimer);
  scanTimer = null;
}

export function startTagScan(): void {
  stopTagScan();
  broadcastScan();
  scanTimer = setInterval(scanTick, SCAN_INTERVAL_MS);
}

export function tagScanRunning(): boolean {
  return scanTimer !== null;
}

export function listenTagReports(payload: unknown): void {
  const message = asUdpMessage(payload);
  if (message === null || list === null || getDeviceMode() !== "beacons") return;
  const frame = DeviceFrame.fromBuffer(message.data);
  if (frame === null || frame.cmd !== CMD_TAG_REPORT) return;
  const report = decodeTagReport(frame.data);
  if (report === null) return;
  if (report.ack !== undefined) handleTagAck(list, report.mac, report.ack);
  list.report(report.mac, report.values);
}

export function initTagTable(): void {
  if (list !== null) return;
  listen("udp", listenTagReports).catch((error: unknown) => console.error("cannot listen for udp", error));
  QzTable.register();
  const table = document.createElement(QzTable.tagName) as QzTable;
  table.platform = platformName();
  table.classList.add("project", "device-management-table", "z-0");
  table.dataset.list = "tags";
  document.body.append(table);
  const rows = (list = new TagList(table));

  eventBus.on(AppEvents.SIDEBAR_SELECT, (itemId) => {
    if (itemId === DEVICES_ITEM && getDeviceMode() === "beacons") {
      table.classList.remove("z-0");
      table.onResize();
      emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
      startTagScan();
    } else {
      table.classList.add("z-0");
      stopTagScan();
    }
  });
  eventBus.on(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH, () => {
    if (getDeviceMode() !== "beacons") return;
    rows.clear();
    startTagScan();
  });
  eventBus.on(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL, () => {
    rows.clear();
    startTagScan();
  });
  table.onContextMenu = (event) => {
    if (event.selected.length > 0) showTagMenu(rows, event);
  };
  rows.setColumns();
}
