import { IdGenerator, ObjectId, newId, setIdGenerator, type IdSource } from "./ids";
import { describe, expect, it, vi } from "vitest";

const RUN_BYTES = [0x01, 0x23, 0x45, 0x67, 0x89];

// A source with a settable clock, fixed run bytes and a fixed counter start.
function fakeSource(options: { ms?: number; counterStart?: number } = {}) {
  const clock = { ms: options.ms ?? 1_700_000_000_000 };
  const randomBytes = vi.fn((length: number) => Uint8Array.from(RUN_BYTES.slice(0, length)));
  const source: IdSource = {
    now: () => clock.ms,
    randomBytes,
    // The counter start is floor(random * 2^24).
    random: () => (options.counterStart ?? 0) / 0x1000000,
  };
  return { clock, randomBytes, source };
}

describe("ObjectId text form", () => {
  it.each([
    { seconds: 0, run: [0, 0, 0, 0, 0], count: [0, 0, 0], hex: "000000000000000000000000" },
    { seconds: 10, run: [10, 10, 10, 10, 10], count: [10, 10, 10], hex: "0000000a0a0a0a0a0a0a0a0a" },
    { seconds: 0x12345678, run: RUN_BYTES, count: [0xab, 0xcd, 0xef], hex: "1234567801234567" + "89abcdef" },
    { seconds: 2 ** 32 - 1, run: [255, 255, 255, 255, 255], count: [255, 255, 255], hex: "ffffffffffffffffffffffff" },
    // Seconds past 2^32 - 1 are stored modulo 2^32.
    { seconds: 2 ** 32, run: [0, 0, 0, 0, 0], count: [0, 0, 1], hex: "000000000000000000000001" },
    { seconds: 2 ** 32 + 5, run: [0, 0, 0, 0, 0], count: [0, 0, 0], hex: "000000050000000000000000" },
    { seconds: 2 ** 40 + 0x0102, run: [0, 0, 0, 0, 0], count: [0, 0, 0], hex: "000001020000000000000000" },
  ])("fromParts($seconds, ...) is $hex", ({ seconds, run, count, hex }) => {
    const id = ObjectId.fromParts(seconds, Uint8Array.from(run), Uint8Array.from(count));
    expect(id.toHex()).toBe(hex);
    expect(id.toHex()).toMatch(/^[0-9a-f]{24}$/);
    expect(ObjectId.fromBytes(id.id).toHex()).toBe(hex);
  });

  it.each([
    { name: "short run bytes", call: () => ObjectId.fromParts(0, new Uint8Array(4), new Uint8Array(3)) },
    { name: "long counter", call: () => ObjectId.fromParts(0, new Uint8Array(5), new Uint8Array(4)) },
    { name: "NaN seconds", call: () => ObjectId.fromParts(NaN, new Uint8Array(5), new Uint8Array(3)) },
    { name: "11 bytes", call: () => ObjectId.fromBytes(new Uint8Array(11)) },
  ])("rejects $name", ({ call }) => {
    expect(call).toThrow();
  });
});

describe("IdGenerator", () => {
  it("writes the seconds of the clock, rounded down", () => {
    const { source } = fakeSource({ ms: 1999, counterStart: 7 });
    expect(new IdGenerator(source).next().toHex()).toBe("00000001" + "0123456789" + "000007");
  });

  it("draws the run bytes once and shares them in every id", () => {
    const { source, randomBytes, clock } = fakeSource();
    const generator = new IdGenerator(source);
    const ids = [generator.next().toHex()];
    clock.ms += 5000;
    ids.push(generator.next().toHex(), generator.next().toHex());
    expect(randomBytes).toHaveBeenCalledTimes(1);
    for (const id of ids) expect(id.slice(8, 18)).toBe("0123456789");
  });

  it("gives ids of one second that share their first nine bytes and differ in the counter", () => {
    const { source } = fakeSource({ ms: 1_700_000_000_000, counterStart: 0x10 });
    const generator = new IdGenerator(source);
    const a = generator.next().toHex();
    const b = generator.next().toHex();
    expect(a.slice(0, 18)).toBe(b.slice(0, 18));
    expect([a.slice(18), b.slice(18)]).toEqual(["000010", "000011"]);
  });

  it("wraps the counter from 0xffffff to 0", () => {
    const { source } = fakeSource({ counterStart: 0xfffffe });
    const generator = new IdGenerator(source);
    const tails = [1, 2, 3].map(() => generator.next().toHex().slice(18));
    expect(tails).toEqual(["fffffe", "ffffff", "000000"]);
  });

  it("takes a start value just below 1 from the float source as 0xffffff", () => {
    const source: IdSource = { ...fakeSource().source, random: () => 1 - 2 ** -53 };
    expect(new IdGenerator(source).peekCount()).toBe(0xffffff);
  });

  // Steps the counter through a whole cycle without building the ids in
  // between: 2^24 plain steps, well under a second even on a loaded machine,
  // so the limit below only guards against a hang, not a slow runner.
  it("repeats the counter bytes after 2^24 ids; the time keeps other seconds apart", { timeout: 60_000 }, () => {
    const { source, clock } = fakeSource({ counterStart: 0x123456 });
    const generator = new IdGenerator(source);
    const first = generator.next().toHex();
    const seen = new Set<number>();
    for (let i = 1; i < 0x1000000; i++) {
      const value = generator.advanceCount();
      // Sample the cycle: the wrap from 0xffffff to 0 lies inside it.
      if (value >= 0xfffffe || value <= 1) seen.add(value);
    }
    expect([...seen].sort((a, b) => a - b)).toEqual([0, 1, 0xfffffe, 0xffffff]);
    expect(generator.peekCount()).toBe(0x123456);
    clock.ms += 1000;
    const again = generator.next().toHex();
    expect(again.slice(18)).toBe(first.slice(18));
    expect(again).not.toBe(first);
    expect(again.slice(0, 8)).not.toBe(first.slice(0, 8));
  });

  it("refuses a random source that gives the wrong number of bytes", () => {
    const source: IdSource = { ...fakeSource().source, randomBytes: () => new Uint8Array(4) };
    expect(() => new IdGenerator(source)).toThrow();
  });
});

describe("newId", () => {
  it("uses the system sources by default", () => {
    setIdGenerator(new IdGenerator());
    const before = Math.floor(Date.now() / 1000);
    const a = newId();
    const b = newId();
    expect(a).toMatch(/^[0-9a-f]{24}$/);
    expect(a).not.toBe(b);
    expect(parseInt(a.slice(0, 8), 16)).toBeGreaterThanOrEqual(before);
  });

  it("uses the injected generator", () => {
    setIdGenerator(new IdGenerator(fakeSource({ ms: 0, counterStart: 41 }).source));
    expect(newId()).toBe("00000000" + "0123456789" + "000029");
    expect(ObjectId.genCount()).toEqual(Uint8Array.of(0, 0, 42));
    expect(ObjectId.genTimestamp()).toBe(0);
    expect(ObjectId.genProcessId()).toEqual(Uint8Array.from(RUN_BYTES));
  });
});
