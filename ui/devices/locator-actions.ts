// What the locator menu does once its dialog (if any) was answered: each
// action sends to the selected locators and shows the outcome in their rows.
// Replies and time-outs find a row again by its MAC; a row that is gone (after
// Refresh) is simply not marked.
import { newId } from "../project/ids";
import { invoke } from "../platform/bridge";
import { clipboard } from "../platform/services";
import { addrByMac, forgetAddress } from "./addresses";
import { asciiBytes } from "./at";
import { CMD_SET_HEARTBEAT, CMD_SET_NETWORK, type DeviceFrame } from "./frame";
import { formatIpv4, hostOf, parseIpv4, sameSubnet } from "./ipv4";
import { sendAtCommand, sendFrameCommand, sendUdp } from "./link";
import type { LocatorList, LocatorRow } from "./locator-list";
import { channelCommand, heartbeatData, networkData, type NetworkInput } from "./locator-settings";
import { deviceKindOf } from "./models";
import { restartingMacs } from "./restarting";
import { mark } from "./status";

const COMMAND_TIMEOUT_MS = 1000;

const SENDING = mark("Sending command", "warning");
const SAVING = mark("Saving...", "success");
const CONFIGURED = mark("Configured successfully", "success");
const CONFIG_FAILED = mark("Configuration failed", "danger");
const CONFIG_TIMEOUT = mark("Configuration timeout", "danger");
const SAVE_TIMEOUT = mark("Save configuration timeout", "danger");
const RESTARTING = mark("Restarting", "warning");
const RESTART_TIMEOUT = mark("Restart timeout", "danger");
const RESET_DONE = mark("Reset successfully", "success");
const RESET_TIMEOUT = mark("Reset timeout", "danger");
const UPDATE_FAILED = mark("UPDATE_FAIL", "danger");

function markSending(list: LocatorList, macs: readonly string[]): void {
  for (const mac of macs) list.setStatus(mac, SENDING, true);
}

const accepted = (frame: DeviceFrame) => frame.data.length > 0 && frame.data[0] !== 0;

export function restartLocators(list: LocatorList, macs: readonly string[]): Promise<void> {
  markSending(list, macs);
  return sendAtCommand(
    macs,
    "AT+BLE_RESET",
    COMMAND_TIMEOUT_MS,
    (mac) => {
      restartingMacs.add(mac);
      list.setStatus(mac, RESTARTING);
    },
    (mac) => list.setStatus(mac, RESTART_TIMEOUT),
  );
}

export function factoryResetLocators(list: LocatorList, macs: readonly string[]): Promise<void> {
  markSending(list, macs);
  return sendAtCommand(
    macs,
    "AT+BLE_FACTORY",
    COMMAND_TIMEOUT_MS,
    (mac) => {
      forgetAddress(mac);
      list.setStatus(mac, RESET_DONE);
    },
    (mac) => list.setStatus(mac, RESET_TIMEOUT),
  );
}

// Sets the scanned channels, then saves the configuration on each locator
// that took them.
export function applyChannels(list: LocatorList, macs: readonly string[], channels: readonly string[]): Promise<void> {
  markSending(list, macs);
  const shown = channels.join(",");
  return sendAtCommand(
    macs,
    channelCommand(channels),
    COMMAND_TIMEOUT_MS,
    (mac) => {
      if (list.indexOf(mac) < 0) return;
      void sendAtCommand(
        [mac],
        "AT+BLESAVE_CFG",
        COMMAND_TIMEOUT_MS,
        (saved) => {
          list.patch(saved, { scanChannel: shown });
          list.setStatus(saved, CONFIGURED);
        },
        (saved) => list.setStatus(saved, SAVE_TIMEOUT),
      );
      list.patch(mac, { scanChannel: shown });
      list.setStatus(mac, SAVING);
    },
    (mac) => list.setStatus(mac, CONFIG_TIMEOUT),
  );
}

const frameTargets = (rows: readonly LocatorRow[]) =>
  rows.map((row) => ({ mac: row.mac, kind: deviceKindOf(row.model) }));

export function applyNetwork(list: LocatorList, rows: readonly LocatorRow[], input: NetworkInput): Promise<void> {
  markSending(
    list,
    rows.map((row) => row.mac),
  );
  return sendFrameCommand(
    frameTargets(rows),
    CMD_SET_NETWORK,
    networkData(input),
    COMMAND_TIMEOUT_MS,
    (mac, frame) => {
      if (!accepted(frame)) {
        list.setStatus(mac, CONFIG_FAILED);
        return;
      }
      list.patch(mac, { dhcp: input.dhcp ? "YES" : "NO" });
      list.setStatus(mac, CONFIGURED);
    },
    (mac) => list.setStatus(mac, CONFIG_TIMEOUT),
  );
}

export function applyHeartbeat(
  list: LocatorList,
  rows: readonly LocatorRow[],
  address: string,
  interval: string,
): Promise<void> {
  markSending(
    list,
    rows.map((row) => row.mac),
  );
  return sendFrameCommand(
    frameTargets(rows),
    CMD_SET_HEARTBEAT,
    heartbeatData(address, interval),
    COMMAND_TIMEOUT_MS,
    (mac, frame) => {
      if (!accepted(frame)) {
        list.setStatus(mac, CONFIG_FAILED);
        return;
      }
      list.patch(mac, { heartbeatAddress: address, heartbeatInterval: interval });
      list.setStatus(mac, CONFIGURED);
    },
    (mac) => list.setStatus(mac, CONFIG_TIMEOUT),
  );
}

interface LocalAddr {
  ip: number;
  subnet_mask: number;
}

interface HttpInfo {
  port: number;
  local_addrs: LocalAddr[];
}

// The download address of a file for a locator at `addr`: on the local
// address of the locator's own network; null when no local network holds it.
export function firmwareUrl(info: HttpInfo, addr: string, fileName: string): string | null {
  const locator = parseIpv4(hostOf(addr));
  const local = info.local_addrs.find((entry) => sameSubnet(locator, entry.ip, entry.subnet_mask));
  if (local === undefined) return null;
  return `http://${formatIpv4(local.ip)}:${info.port}/${fileName}`;
}

// Serves the file and tells each selected locator where to fetch it. The
// locators report their progress themselves (shown by the list). A row that
// cannot be sent the command (the file could not be served, the locator's
// address is unknown or on none of the local networks) is marked failed,
// so that nobody waits for an update that never starts.
export async function updateFirmware(list: LocatorList, rows: readonly LocatorRow[], path: string): Promise<void> {
  const fileName = `${newId()}.bin`;
  let info: HttpInfo;
  try {
    await invoke("add_file", { filename: fileName, path });
    info = await invoke<HttpInfo>("get_http_info");
  } catch (error) {
    console.error("firmware update", error);
    for (const row of rows) list.setStatus(row.mac, UPDATE_FAILED);
    return;
  }
  for (const row of rows) {
    const addr = addrByMac.get(row.mac);
    const url = addr === undefined ? null : firmwareUrl(info, addr, fileName);
    if (addr === undefined || url === null) {
      list.setStatus(row.mac, UPDATE_FAILED);
      continue;
    }
    sendUdp(addr, asciiBytes(`AT+BLE_UPDATE=${url}`)).catch((error: unknown) => console.error("send_udp", error));
  }
}

// The first selected MAC without ":" goes to the clipboard.
export async function copyMac(rows: readonly LocatorRow[]): Promise<void> {
  const first = rows[0];
  if (first === undefined) return;
  await clipboard.writeText(first.mac.replaceAll(":", ""));
}
