import { describe, expect, it } from "vitest";
import { readDataUrl } from "./data-url";

const BYTES = Uint8Array.from({ length: 40 }, (_, i) => (i * 37 + 11) & 0xff);
const base64 = Buffer.from(BYTES).toString("base64");
const all = (url: string) => readDataUrl(url)?.bytes.read(0, BYTES.length) ?? null;

describe("the bytes of a data URL", () => {
  // Each way of writing the same bytes that the web view decodes to them.
  it.each([
    ["clean base64", `data:image/png;base64,${base64}`],
    ["upper-case scheme and marker", `DATA:image/png;BASE64,${base64}`],
    ["a space before the marker", `data:image/png; base64,${base64}`],
    ["parameters before the marker", `data:image/png;charset=utf-8;base64,${base64}`],
    ["no media type", `data:;base64,${base64}`],
    ["line breaks and tabs in the body", `data:image/png;base64,${base64.slice(0, 5)}\r\n\t${base64.slice(5)}`],
    ["spaces and form feeds", `data:image/png;base64, ${base64.slice(0, 9)} \f${base64.slice(9)} `],
    [
      "percent escapes",
      `data:image/png;base64,%${base64.charCodeAt(0).toString(16)}${base64.slice(1, 7)}%20${base64.slice(7)}`,
    ],
    ["no padding", `data:image/png;base64,${base64.replace(/=+$/, "")}`],
    ["a fragment after the data", `data:image/png;base64,${base64}#page=2`],
    [
      "percent-encoded bytes",
      `data:image/png,${[...BYTES].map((b) => `%${b.toString(16).padStart(2, "0")}`).join("")}`,
    ],
  ])("reads %s", (_, url) => {
    expect(all(url)).toEqual(BYTES);
  });

  it("reads any part of a clean body without the rest, and the same part of one that is not clean", () => {
    const clean = readDataUrl(`data:image/png;base64,${base64}`)!.bytes;
    const spaced = readDataUrl(`data:image/png;base64,${base64.replace(/(.{3})/g, "$1 ")}`)!.bytes;
    for (const [offset, count] of [
      [0, 1],
      [1, 2],
      [2, 5],
      [17, 4],
      [38, 2],
      [39, 1],
      [0, 40],
    ] as const) {
      const expected = BYTES.subarray(offset, offset + count);
      expect(clean.read(offset, count)).toEqual(expected);
      expect(spaced.read(offset, count)).toEqual(expected);
    }
    expect(clean.read(39, 2)).toBeNull();
    expect(spaced.read(40, 1)).toBeNull();
    expect(clean.read(-1, 1)).toBeNull();
  });

  it("ends the data at padding, at a fragment and at a character outside base64", () => {
    for (const stop of ["=", "#", "*", "-"]) {
      const url = `data:image/png;base64,${base64.slice(0, 8)}${stop}${base64.slice(8)}`;
      const bytes = readDataUrl(url)!.bytes;
      expect(bytes.read(0, 6), stop).toEqual(BYTES.subarray(0, 6));
      expect(bytes.read(0, 7), stop).toBeNull();
    }
  });

  it("reads characters beyond ASCII as their UTF-8 bytes, as the URL parser writes them", () => {
    expect(readDataUrl("data:text/plain,a\u00e9\u20ac\ud83d\ude00")!.bytes.read(0, 10)).toEqual(
      Uint8Array.from(Buffer.from("a\u00e9\u20ac\ud83d\ude00", "utf8")),
    );
  });

  it.each([
    ["image/png", "data:image/png;base64,AAAA"],
    ["image/svg+xml", "data:IMAGE/SVG+XML;charset=utf-8,<svg/>"],
    ["image/svg+xml", "data: image/svg+xml ;base64,AAAA"],
    ["", "data:,AAAA"],
  ])("gives the media type %j", (type, url) => {
    expect(readDataUrl(url)?.mediaType).toBe(type);
  });

  it.each([
    "http://x/plan.png",
    " data:image/png;base64,AAAA",
    "data:image/png;base64",
    "data:image/png#x,AAAA",
    "plan.png",
  ])("refuses %j as no data URL", (url) => {
    expect(readDataUrl(url)).toBeNull();
  });
});
