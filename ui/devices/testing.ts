// A stand-in for the native bridge in the device tests: it records every
// send, answers commands from a table and delivers "udp" events to the
// listeners the page registered. One fake lives as long as the test file,
// because the device modules register their listeners once. Beside it, the
// records the device tests deliver and hand to the lists.
import type { TableEventRecord } from "../widgets/table";
import { asciiBytes } from "./at";

export interface FakeCall {
  name: string;
  args: Record<string, unknown>;
}

export interface FakeDeviceBridge {
  calls: FakeCall[];
  // Answers by command name: a value, or a function of the arguments (throw to reject).
  answers: Record<string, unknown>;
  listenerCount(): number;
  // Delivers one datagram to every "udp" listener.
  deliver(addr: string, data: ArrayLike<number> | string): void;
  // The sends so far as [addr or "broadcast", text].
  sentTexts(): [string, string][];
  reset(): void;
}

export function installFakeDeviceBridge(platform = "linux"): FakeDeviceBridge {
  const listeners: ((payload: unknown) => void)[] = [];
  const fake: FakeDeviceBridge = {
    calls: [],
    answers: {},
    listenerCount: () => listeners.length,
    deliver(addr, data) {
      const bytes = typeof data === "string" ? asciiBytes(data) : Array.from(data);
      for (const listener of [...listeners]) listener({ addr, data: bytes });
    },
    sentTexts() {
      return fake.calls
        .filter((c) => c.name === "send_udp" || c.name === "broadcast_udp")
        .map((c) => [
          c.name === "send_udp" ? String(c.args.addr) : "broadcast",
          String.fromCharCode(...(c.args.data as number[])),
        ]);
    },
    reset() {
      fake.calls = [];
      fake.answers = {};
    },
  };
  window.__tarnwick = {
    platform,
    async invoke(name: string, args: Record<string, unknown> = {}) {
      fake.calls.push({ name, args });
      const answer = Object.hasOwn(fake.answers, name) ? fake.answers[name] : null;
      return typeof answer === "function" ? (answer as (a: unknown) => unknown)(args) : answer;
    },
    invokeWithText(name: string, args: Record<string, unknown>, key: string, parts: readonly string[]) {
      return this.invoke(name, { ...args, [key]: parts.join("") });
    },
    async listen(event: string, handler: (payload: unknown) => void) {
      if (event === "udp") listeners.push(handler);
      return () => {
        const index = listeners.indexOf(handler);
        if (index >= 0) listeners.splice(index, 1);
      };
    },
  };
  return fake;
}

// Lets pending promise callbacks run.
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}

// The fields of a locator's info reply, by their number (from 1): an LX210-M2
// with a fixed address, scanning 2401,2426,2480, its heartbeat off.
const INFO_FIELDS: Readonly<Record<number, string>> = {
  1: "LX210-M2",
  2: "10.77.1.2",
  3: "a1:b2:c3:d4:e5:01",
  4: "1",
  5: "1.0.7",
  6: "1",
  7: "26",
  8: "0.0.0.0",
  9: "0",
  10: "0",
  11: "255.255.255.0",
  12: "10.77.1.254",
  13: "01:02:1a:50:51:19:1b:4f",
  14: "13",
  15: "0",
};

// An info reply of `count` fields, those given taking the place of the sample's.
export function infoReply(fields: Partial<Record<number, string>> = {}, count = 15): string {
  const merged = { ...INFO_FIELDS, ...fields };
  return "+OKBLEDEVICE_INFO=" + Array.from({ length: count }, (_, i) => merged[i + 1] ?? "").join(",");
}

// The table's record of a right-click at (x, y) with the rows `selected` chosen.
export function rightClick(selected: number[], x = 1, y = 2): TableEventRecord {
  return { type: "row", index: 0, meta: false, ctrl: false, shift: false, alt: false, x, y, selected };
}
