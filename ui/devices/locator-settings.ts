// The data of the locator settings: the channel mask of the channel command,
// the 13 network bytes and the 8 heartbeat bytes, with their input checks.
import type { I18nKey } from "../i18n/dictionary";
import { ipv4Octets, isIpPort, isIpv4 } from "./ipv4";

// The channels offered in the channel dialog, in its order.
export const channelOptions: readonly string[] = Object.freeze([
  "2401",
  "2402",
  "2425",
  "2426",
  "2427",
  "2479",
  "2480",
  "2481",
]);

// The locators' channel table, sent with every channel command: bit k of the
// mask selects entry k.
const CHANNEL_TABLE_TEXT = "01:02:1a:50:51:19:1b:4f";
const CHANNEL_BITS: readonly string[] = Object.freeze(["2401", "2402", "2426", "2480", "2481", "2425", "2427", "2479"]);

export function channelMask(channels: Iterable<string>): number {
  const chosen = new Set(channels);
  return CHANNEL_BITS.reduce((mask, channel, bit) => (chosen.has(channel) ? mask | (1 << bit) : mask), 0);
}

export function channelCommand(channels: Iterable<string>): string {
  return `AT+SET_BLECHANNEL=${CHANNEL_TABLE_TEXT},${channelMask(channels)},14`;
}

// The set the dialog starts from: the row's Scan Channel text split at ",",
// keeping only channels the dialog offers (a row can show "0" or a code the
// table does not map, which no box could remove again).
export function initialChannels(scanChannel: string | undefined): string[] {
  if (!scanChannel) return [];
  const seen = new Set<string>();
  for (const part of scanChannel.split(",")) if (channelOptions.includes(part)) seen.add(part);
  return [...seen];
}

export interface NetworkInput {
  dhcp: boolean;
  ip: string;
  subnet: string;
  gateway: string;
}

// The first failed check of the network dialog, or null.
export function checkNetworkInput(input: NetworkInput, selectedCount: number): I18nKey | null {
  if (input.dhcp) return null;
  if (!isIpv4(input.ip)) return "IP is invalid";
  if (!isIpv4(input.subnet)) return "Subnet is invalid";
  if (!isIpv4(input.gateway)) return "Default Gateway is invalid";
  // One fixed address given to several locators would make them collide.
  if (selectedCount > 1) return "A fixed IP address can be set on one locator at a time";
  return null;
}

// IP, mask and gateway (four bytes each, first octet first) and 1, or twelve
// zero bytes and 0 for DHCP.
export function networkData(input: NetworkInput): number[] {
  if (input.dhcp) return new Array<number>(13).fill(0);
  return [...ipv4Octets(input.ip), ...ipv4Octets(input.subnet), ...ipv4Octets(input.gateway), 1];
}

const INTERVAL_PATTERN = /^\d+(\.\d+)?$/;

export function checkHeartbeatInput(address: string, interval: string): I18nKey | null {
  if ((address === "") !== (interval === "")) return "NAT Address and NAT Heartbeat Interval must be set together";
  if (address === "") return null;
  if (!isIpPort(address)) return "NAT Address is invalid";
  if (!INTERVAL_PATTERN.test(interval) || Number(interval) >= 60) {
    return "NAT Heartbeat Interval must be a number between 0 and 60";
  }
  return null;
}

// Server IP (four bytes), port and the interval's whole seconds (16-bit
// big-endian each); eight zero bytes switch the heartbeat off.
export function heartbeatData(address: string, interval: string): number[] {
  if (address === "") return new Array<number>(8).fill(0);
  const [ip, portText] = address.split(":") as [string, string];
  const port = Number(portText);
  const seconds = Math.trunc(Number(interval));
  return [...ipv4Octets(ip), port >> 8, port & 0xff, (seconds >> 8) & 0xff, seconds & 0xff];
}
