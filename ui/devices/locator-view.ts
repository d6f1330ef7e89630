// The locator list in the Devices view: created hidden at start-up, shown
// while the Devices item is chosen in locator mode. While shown it broadcasts
// the info request at once and every 5000 ms; the replies fill the list and
// teach the address of each locator. Its "udp" listener keeps working while
// the list is hidden, as long as the mode is "locators".
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";
import { listen, platformName } from "../platform/bridge";
import { QzTable } from "../widgets/table";
import { clearAddresses, learnAddress, macByAddr } from "./addresses";
import { asciiBytes, datagramText, isOkReply } from "./at";
import { getDeviceMode } from "./device-mode";
import { broadcastUdp } from "./link";
import { INFO_PREFIX, UPDATE_PREFIX, parseInfoReply } from "./locator-info";
import { LocatorList } from "./locator-list";
import { showLocatorMenu } from "./locator-menu";
import { restartingMacs } from "./restarting";
import { mark } from "./status";
import { asUdpMessage } from "./udp-message";

export const DEVICES_ITEM = "sidebar-item-devices";
const DISCOVERY_INTERVAL_MS = 5000;
const INFO_REQUEST = asciiBytes("AT+BLEDEVICE_INFO=?");
const RESTARTED = mark("Restarted", "success");

let list: LocatorList | null = null;
let discoveryTimer: ReturnType<typeof setInterval> | null = null;

export function getLocatorTable(): QzTable | null {
  return list?.table ?? null;
}

export function getLocatorList(): LocatorList | null {
  return list;
}

function broadcastInfoRequest(): void {
  broadcastUdp(INFO_REQUEST).catch((error: unknown) => console.error("broadcast_udp", error));
}

function stopDiscoveryPoll(): void {
  if (discoveryTimer !== null) clearInterval(discoveryTimer);
  discoveryTimer = null;
}

// (Re)starts discovery: one broadcast now, then one every 5000 ms.
export function startDiscoveryPoll(): void {
  stopDiscoveryPoll();
  broadcastInfoRequest();
  discoveryTimer = setInterval(broadcastInfoRequest, DISCOVERY_INTERVAL_MS);
}

export function discoveryRunning(): boolean {
  return discoveryTimer !== null;
}

export function listenLocatorReplies(payload: unknown): void {
  const message = asUdpMessage(payload);
  if (message === null || getDeviceMode() !== "locators" || !isOkReply(message) || list === null) return;
  const text = datagramText(message.data);
  console.log(text);
  if (text.startsWith(INFO_PREFIX)) {
    const info = parseInfoReply(text);
    learnAddress(info.mac, message.addr);
    const restarted = list.indexOf(info.mac) >= 0 && restartingMacs.delete(info.mac);
    list.upsert(info, restarted ? RESTARTED : undefined);
  } else if (text.startsWith(UPDATE_PREFIX)) {
    const mac = macByAddr.get(message.addr);
    if (mac !== undefined) list.setStatus(mac, text.slice(UPDATE_PREFIX.length));
  }
}

function show(table: QzTable, shown: boolean): void {
  table.classList.toggle("z-0", !shown);
  if (shown) table.onResize();
}

// Creates the list; once, at start-up.
export function initLocatorTable(): void {
  if (list !== null) return;
  listen("udp", listenLocatorReplies).catch((error: unknown) => console.error("cannot listen for udp", error));
  QzTable.register();
  const table = document.createElement(QzTable.tagName) as QzTable;
  table.platform = platformName();
  table.classList.add("project", "device-management-table", "z-0");
  table.dataset.list = "locators";
  document.body.append(table);
  list = new LocatorList(table);
  const rows = list;

  eventBus.on(AppEvents.SIDEBAR_SELECT, (itemId) => {
    if (itemId === DEVICES_ITEM && getDeviceMode() === "locators") {
      show(table, true);
      emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
      startDiscoveryPoll();
    } else {
      show(table, false);
      stopDiscoveryPoll();
    }
  });
  eventBus.on(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH, () => {
    if (getDeviceMode() !== "locators") return;
    rows.clear();
    clearAddresses();
    restartingMacs.clear();
    startDiscoveryPoll();
  });
  table.onContextMenu = (event) => {
    if (event.selected.length > 0) showLocatorMenu(rows, event);
  };
  rows.setColumns();
}
