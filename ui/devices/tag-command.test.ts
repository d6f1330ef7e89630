import { describe, expect, it } from "vitest";
import { DeviceFrame } from "./frame";
import {
  buildTagCommandChunks,
  buildTagCommandFrames,
  lastTagCommandId,
  payloadFits,
  splitTagMacs,
} from "./tag-command";
import {
  configurePayload,
  customDataPayload,
  decodeRate,
  encodeRate,
  heightPayload,
  powerLevels,
  powerText,
  rateTable,
} from "./tag-codecs";

const hex = (text: string) =>
  text
    .split(/\s+/)
    .filter(Boolean)
    .map((pair) => parseInt(pair, 16));
const macs = (n: number) =>
  Array.from(
    { length: n },
    (_, i) => `a1:b2:c3:d4:${(i >> 8).toString(16).padStart(2, "0")}:${(i & 255).toString(16).padStart(2, "0")}`,
  );

describe("tag command chunks", () => {
  it("builds the height chunk and frame of one tag byte for byte", () => {
    // Take ids until the next one is 0, so the worked example's id holds.
    while (lastTagCommandId() !== 255 && lastTagCommandId() !== -1) buildTagCommandChunks([], []);
    const [chunk] = buildTagCommandChunks(["a1:b2:c3:d4:e5:f6"], [0x00, 0x0f]);
    const chunkBytes = hex(
      "02 05 00" + " 00".repeat(13) + " 0c 00 00 01 00 64 0b b8 03 00 02 00 0f 01 a1 b2 c3 d4 e5 f6",
    );
    expect(Array.from(chunk!)).toEqual(chunkBytes);
    expect(lastTagCommandId()).toBe(0);
    while (lastTagCommandId() !== 255) buildTagCommandChunks([], []);
    const [frame] = buildTagCommandFrames(["a1b2c3d4e5f6"], [0x00, 0x0f]);
    expect(Array.from(frame!)).toEqual([...hex("55 00 30 00 01 01 01 01 01 01 8c"), ...chunkBytes, 0x2c]);
    expect(DeviceFrame.fromBuffer(frame!)!.cmd).toBe(140);
  });

  it("gives a 2-byte payload for three tags one chunk of 48 bytes", () => {
    const chunks = buildTagCommandChunks(macs(3), [1, 2]);
    expect(chunks.map((c) => c.length)).toEqual([48]);
    expect(chunks[0]![29]).toBe(3);
  });

  it("cuts 450 bytes into parts of 200, 200 and 50 with one id and count 3", () => {
    const payload = Array.from({ length: 450 }, (_, i) => i & 255);
    const chunks = buildTagCommandChunks(macs(2), payload);
    const id = lastTagCommandId();
    expect(chunks.map((c) => [c[16], c[17], c[18], c[19], (c[25]! << 8) | c[26]!])).toEqual([
      [210, id, 0, 3, 200],
      [210, id, 1, 3, 200],
      [60, id, 2, 3, 50],
    ]);
    expect(chunks.flatMap((c) => Array.from(c.subarray(27, 27 + ((c[25]! << 8) | c[26]!))))).toEqual(payload);
    for (const c of chunks)
      expect(Array.from(c.subarray(c.length - 12))).toEqual(hex("a1 b2 c3 d4 00 00 a1 b2 c3 d4 00 01"));
  });

  it("takes ids 0 to 255 and then 0 again, empty payloads included", () => {
    const first = lastTagCommandId();
    const seen: number[] = [];
    for (let i = 0; i < 257; i++) {
      expect(buildTagCommandChunks(["a1b2c3d4e5f6"], [])).toEqual([]);
      seen.push(lastTagCommandId());
    }
    expect(seen[0]).toBe((first + 1) & 255);
    expect(seen[256]).toBe(seen[0]);
    expect(new Set(seen).size).toBe(256);
  });

  it("refuses what a single byte cannot count, and splits MAC lists at 255", () => {
    const before = lastTagCommandId();
    expect(() => buildTagCommandChunks(macs(256), [1])).toThrow();
    expect(() => buildTagCommandChunks(["a1-b2"], [1])).toThrow();
    expect(() => buildTagCommandChunks(["a1b2c3d4e5f6"], new Array(51001).fill(0))).toThrow();
    expect(lastTagCommandId()).toBe(before);
    expect(buildTagCommandChunks(macs(255), [1])[0]![28]).toBe(255);
    expect(payloadFits(51000)).toBe(true);
    expect(payloadFits(51001)).toBe(false);
    expect(splitTagMacs(macs(600)).map((g) => g.length)).toEqual([255, 255, 90]);
    expect(splitTagMacs([])).toEqual([]);
  });
});

describe("rates", () => {
  it("decodes every code of the table to its rate and encodes it back", () => {
    expect(rateTable.size).toBe(21);
    for (const [rate, code] of rateTable) {
      expect(decodeRate(code)).toBe(String(rate));
      expect(encodeRate(rate)).toBe(code);
    }
  });

  it.each([
    [74, "10"],
    [37, "0.02"],
    [3, "0.3333333333333333"],
    [202, "10"],
    [65, "1"],
    [126, "300"],
    [0, ""],
    [32, ""],
    [64, "0"],
    [96, "0"],
  ])("decodeRate(%d) is %j", (code, text) => expect(decodeRate(code)).toBe(text));

  it("has no code for rates outside the table", () => {
    expect(encodeRate(0.5)).toBe(2);
    expect(encodeRate(15)).toBeUndefined();
  });
});

describe("payloads", () => {
  it("configures channel, rate and power, never sending an unknown rate as 0", () => {
    expect(configurePayload(2402, 10, 0)).toEqual([2, 0, 74, 0]);
    expect(configurePayload(2481, 0.01, -30)).toEqual([81, 0, 42, 9]);
    expect(configurePayload(2426, 15, 0)).toBeNull();
    expect(configurePayload(2403, 10, 0)).toBeNull();
    expect(configurePayload(2402, 10, 5)).toBeNull();
    expect(powerLevels.map((_, code) => powerText(code))).toEqual([
      "0",
      "3",
      "4",
      "-40",
      "-20",
      "-16",
      "-12",
      "-8",
      "-4",
      "-30",
    ]);
    expect(powerText(10)).toBe("");
  });

  it.each([
    ["15", [0x00, 0x0f]],
    ["-1", [0xff, 0xff]],
    ["32767", [0x7f, 0xff]],
    ["-32768", [0x80, 0x00]],
    ["32768", null],
    ["1.5", null],
    ["", null],
    ["+3", null],
  ])("height %j gives %j", (text, bytes) => expect(heightPayload(text)).toEqual(bytes));

  it.each([
    ["01 02 ff", [1, 2, 255]],
    ["0102ff", [1, 2, 255]],
    ["0A0b", [10, 11]],
    ["012", null],
    ["01  02", null],
    ["01 ", null],
    ["", null],
  ])("custom data %j gives %j", (text, bytes) => expect(customDataPayload(text)).toEqual(bytes));
});
