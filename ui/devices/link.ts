// Sending to the locators and waiting for their replies. Datagrams go out
// through the native `send_udp` and `broadcast_udp`; every datagram that comes
// back arrives as the native "udp" event.
//
// Send-and-wait registers one shared "udp" listener (the first send waits for
// its registration, so no reply can arrive unheard) and keeps the pending
// waits in the order they were started. A datagram ends at most one wait: the
// oldest whose address and command it answers. So two waits for the same
// locator and command (Restart clicked twice) each need a reply of their own.
import { listen, invoke } from "../platform/bridge";
import { addrByMac } from "./addresses";
import { matchAtReply, asciiBytes } from "./at";
import { DeviceFrame } from "./frame";
import { macDigits } from "./mac";
import { asUdpMessage, type UdpMessage } from "./udp-message";

export function sendUdp(addr: string, bytes: ArrayLike<number>): Promise<void> {
  return invoke<null>("send_udp", { addr, data: Array.from(bytes) }).then(() => undefined);
}

export function broadcastUdp(bytes: ArrayLike<number>): Promise<void> {
  return invoke<null>("broadcast_udp", { data: Array.from(bytes) }).then(() => undefined);
}

interface Wait {
  readonly addr: string;
  // The reply this wait takes from a datagram, or null.
  readonly take: (message: UdpMessage, frame: () => DeviceFrame | null) => unknown;
  readonly settle: (reply: unknown) => void;
}

const waits: Wait[] = [];
let registration: Promise<unknown> | null = null;

function onDatagram(payload: unknown): void {
  const message = asUdpMessage(payload);
  if (message === null || waits.length === 0) return;
  // Decoded at most once per datagram, and only if a frame wait asks.
  let decoded: DeviceFrame | null | undefined;
  const frame = () => (decoded === undefined ? (decoded = DeviceFrame.fromBuffer(message.data)) : decoded);
  for (let i = 0; i < waits.length; i++) {
    const wait = waits[i]!;
    if (wait.addr !== message.addr) continue;
    const reply = wait.take(message, frame);
    if (reply === null) continue;
    waits.splice(i, 1);
    wait.settle(reply);
    return;
  }
}

function listenerReady(): Promise<unknown> {
  if (registration === null) {
    registration = listen("udp", onDatagram).catch((error: unknown) => {
      registration = null;
      throw error;
    });
  }
  return registration;
}

// Runs a caller's callback; its failure must not stop the other devices.
function safely(callback: () => void): void {
  try {
    callback();
  } catch (error) {
    console.error(error);
  }
}

interface Target<R> {
  readonly mac: string;
  // The datagram for this device, or null when none can be built for it.
  readonly bytes: Uint8Array | number[] | null;
  readonly take: (message: UdpMessage, frame: () => DeviceFrame | null) => R | null;
}

// Sends each target its datagram and waits timeoutMs for its reply. Exactly
// one of onReply and onTimeout runs per target: a MAC with no known address,
// or one that no datagram can be built for, is sent nothing and times out at
// once. Resolves when every datagram has been handed to the native side.
async function sendAndWait<R>(
  targets: readonly Target<R>[],
  timeoutMs: number,
  onReply: (mac: string, reply: R) => void,
  onTimeout: (mac: string) => void,
): Promise<void> {
  for (const target of targets) {
    const { mac, bytes } = target;
    const addr = addrByMac.get(mac);
    if (addr === undefined || bytes === null) {
      safely(() => onTimeout(mac));
      continue;
    }
    try {
      await listenerReady();
    } catch (error) {
      console.error("cannot listen for device replies", error);
      safely(() => onTimeout(mac));
      continue;
    }
    const timer = setTimeout(() => {
      const index = waits.indexOf(wait);
      if (index >= 0) waits.splice(index, 1);
      safely(() => onTimeout(mac));
    }, timeoutMs);
    const wait: Wait = {
      addr,
      take: target.take,
      settle: (reply) => {
        clearTimeout(timer);
        safely(() => onReply(mac, reply as R));
      },
    };
    waits.push(wait);
    sendUdp(addr, bytes).catch((error: unknown) => console.error("send_udp", addr, error));
  }
}

// Sends the AT text to each listed locator and waits for each one's reply.
export function sendAtCommand(
  macs: readonly string[],
  text: string,
  timeoutMs: number,
  onReply: (mac: string, replyText: string) => void,
  onTimeout: (mac: string) => void,
): Promise<void> {
  const bytes = asciiBytes(text);
  const take = (message: UdpMessage) => matchAtReply(message, text);
  return sendAndWait(
    macs.map((mac) => ({ mac, bytes, take })),
    timeoutMs,
    onReply,
    onTimeout,
  );
}

export interface FrameTarget {
  mac: string;
  kind: number;
}

// Sends each device a frame with its own MAC and kind and waits for an answer
// frame with the same cmd. A MAC that is not twelve hexadecimal digits would
// address some other device: it is sent nothing and times out.
export function sendFrameCommand(
  devices: readonly FrameTarget[],
  cmd: number,
  data: ArrayLike<number>,
  timeoutMs: number,
  onReply: (mac: string, frame: DeviceFrame) => void,
  onTimeout: (mac: string) => void,
): Promise<void> {
  const take = (_message: UdpMessage, frame: () => DeviceFrame | null) => {
    const answer = frame();
    return answer !== null && answer.cmd === cmd ? answer : null;
  };
  const targets = devices.map(({ mac, kind }) => ({
    mac,
    bytes: macDigits(mac) === null ? null : new DeviceFrame(mac, kind, cmd, data).toBuffer(),
    take,
  }));
  return sendAndWait(targets, timeoutMs, onReply, onTimeout);
}

// How many waits are pending (for tests and diagnostics).
export function pendingWaitCount(): number {
  return waits.length;
}
