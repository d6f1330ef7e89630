// A stand-in for the native bridge in the device tests: it records every
// send, answers commands from a table and delivers "udp" events to the
// listeners the page registered. One fake lives as long as the test file,
// because the device modules register their listeners once.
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
