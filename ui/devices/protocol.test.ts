import { afterEach, describe, expect, it, vi } from "vitest";
import { asciiBytes, atCommandName, isOkReply, matchAtReply } from "./at";
import { CMD_SET_HEARTBEAT, CMD_TAG_RELAY, DeviceFrame, RELAY_MAC } from "./frame";
import { formatIpv4, hostOf, ipv4Octets, isIpPort, isIpv4, parseIpv4, sameSubnet } from "./ipv4";
import { macBytes, macDigits } from "./mac";
import { deviceKindOf } from "./models";

const hex = (text: string) =>
  text
    .split(/\s+/)
    .filter(Boolean)
    .map((pair) => parseInt(pair, 16));
const msg = (text: string, addr = "10.0.0.2:8880") => ({ addr, data: asciiBytes(text) });

afterEach(() => vi.restoreAllMocks());

describe("DeviceFrame", () => {
  it.each([
    {
      what: "heartbeat frame with eight zero data bytes",
      frame: new DeviceFrame("a1:b2:c3:d4:e5:f6", 5, CMD_SET_HEARTBEAT, new Array(8).fill(0)),
      bytes: "55 00 14 05 a1 b2 c3 d4 e5 f6 89 00 00 00 00 00 00 00 00 da",
    },
    {
      what: "tag relay with empty data",
      frame: new DeviceFrame(RELAY_MAC, 0, CMD_TAG_RELAY, []),
      bytes: "55 00 0c 00 01 01 01 01 01 01 8c d5",
    },
  ])("encodes the $what and decodes it back", ({ frame, bytes }) => {
    expect(Array.from(frame.toBuffer())).toEqual(hex(bytes));
    const back = DeviceFrame.fromBuffer(hex(bytes));
    expect(back).not.toBeNull();
    expect(back!.mac).toBe(frame.mac.toLowerCase());
    expect([back!.kind, back!.cmd, Array.from(back!.data)]).toEqual([frame.kind, frame.cmd, Array.from(frame.data)]);
  });

  it("takes the MAC with or without separators and decodes it in lower case", () => {
    expect(new DeviceFrame("A1:B2:C3:D4:E5:F6", 4, 133).mac).toBe("A1B2C3D4E5F6");
    const bytes = new DeviceFrame("A1B2C3D4E5F6", 4, 133, [1]).toBuffer();
    expect(DeviceFrame.fromBuffer(bytes)!.mac).toBe("a1b2c3d4e5f6");
    expect(Array.from(DeviceFrame.fromBuffer(new DeviceFrame("a1b2c3d4e5f6", 4, 133).toBuffer())!.data)).toEqual([]);
  });

  it("refuses to encode a MAC that is not twelve hexadecimal digits", () => {
    for (const mac of ["", "a1-b2-c3-d4-e5-f6", "a1b2c3d4e5", "a1b2c3d4e5f6aa", "g1b2c3d4e5f6"]) {
      expect(() => new DeviceFrame(mac, 0, 133).toBuffer()).toThrow();
    }
  });

  it.each([
    { what: "fewer than 12 bytes", bytes: hex("55 00 0b 00 01 01 01 01 01 01 8c"), line: null },
    { what: "another start byte", bytes: asciiBytes("+OKBLE_RESET and more"), line: null },
    {
      what: "a length field of 20 with 21 bytes, check byte right",
      bytes: (() => {
        const b = [...hex("55 00 14 05 a1 b2 c3 d4 e5 f6 89"), ...new Array(9).fill(0)];
        return [...b, b.reduce((x, y) => x ^ y, 0)];
      })(),
      line: "len error",
    },
    { what: "a wrong check byte", bytes: hex("55 00 0c 00 01 01 01 01 01 01 8c d4"), line: "checksum error" },
  ])("drops $what", ({ bytes, line }) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    expect(DeviceFrame.fromBuffer(bytes)).toBeNull();
    expect(log.mock.calls).toEqual(line === null ? [] : [[line]]);
  });
});

describe("MAC texts", () => {
  it.each([
    ["a1:b2:c3:d4:e5:f6", "a1b2c3d4e5f6"],
    ["A1B2C3D4E5F6", "A1B2C3D4E5F6"],
    ["", null],
    ["a1-b2-c3-d4-e5-f6", null],
    ["a1:b2:c3", null],
    ["zz:b2:c3:d4:e5:f6", null],
  ])("%j gives %j", (text, digits) => {
    expect(macDigits(text)).toBe(digits);
    expect(macBytes(text) === null).toBe(digits === null);
  });
});

describe("deviceKindOf", () => {
  it.each([
    ["LX430-TOP-M2", 5],
    ["LX210-M2", 4],
    ["LX320-M2", 6],
    ["LX320-V", 7],
    ["LX320-K", 8],
    ["lx210-m2", 0],
    ["", 0],
    ["toString", 0],
    ["__proto__", 0],
    ["constructor", 0],
  ])("%s is kind %d", (model, kind) => expect(deviceKindOf(model)).toBe(kind));
});

describe("AT replies", () => {
  it("names a command by the text between AT+ and the first =", () => {
    expect(atCommandName("AT+SET_BLECHANNEL=01:02:1a:50:51:19:1b:4f,5,14")).toBe("SET_BLECHANNEL");
    expect(atCommandName("AT+BLESAVE_CFG")).toBe("BLESAVE_CFG");
    expect(atCommandName("AT+BLEDEVICE_INFO=?")).toBe("BLEDEVICE_INFO");
  });

  it.each([
    ["+OKSET_BLECHANNEL", "AT+SET_BLECHANNEL=01:02:1a:50:51:19:1b:4f,255,14", true],
    ["+OKSET_BLECHANNEL=whatever", "AT+SET_BLECHANNEL=x", true],
    ["+OKBLESAVE_CFG", "AT+BLESAVE_CFG", true],
    ["+OKBLE_RESET", "AT+BLE_RESET", true],
    ["+OKBLEDEVICE_INFO=LX210-M2", "AT+BLE_RESET", false],
    ["+OKBLE_FACTORY", "AT+BLE_RESET", false],
    ["+OK", "AT+BLE_RESET", false],
    ["OKBLE_RESET", "AT+BLE_RESET", false],
  ])("%j answers %j: %s", (reply, command, answers) => {
    expect(matchAtReply(msg(reply), command)).toBe(answers ? reply : null);
  });

  it("checks the first three bytes for +OK", () => {
    expect(isOkReply(msg("+OK"))).toBe(true);
    expect(isOkReply(msg("+O"))).toBe(false);
    expect(isOkReply({ addr: "", data: hex("55 00 0c") })).toBe(false);
  });
});

describe("IPv4 helpers", () => {
  it.each([
    ["192.168.1.1", true],
    ["0.0.0.0", true],
    ["255.255.255.255", true],
    ["256.1.1.1", false],
    ["1.2.3", false],
    ["1.2.3.4.5", false],
    ["1.2.3.1234", false],
    [" 1.2.3.4", false],
    ["", false],
  ])("isIpv4(%j) is %s", (text, ok) => expect(isIpv4(text)).toBe(ok));

  it.each([
    ["1.2.3.4:65535", true],
    ["10.0.0.5:9000", true],
    ["1.2.3.4:65536", false],
    ["1.2.3.4", false],
    ["1.2.3.256:80", false],
    ["1.2.3.4:123456", false],
  ])("isIpPort(%j) is %s", (text, ok) => expect(isIpPort(text)).toBe(ok));

  it("computes with unsigned numbers, addresses of 128.x and above included", () => {
    expect(parseIpv4("192.168.1.1")).toBe(0xc0a80101);
    expect(formatIpv4(0xc0a80101)).toBe("192.168.1.1");
    expect(formatIpv4(-1)).toBe("255.255.255.255");
    expect(formatIpv4(172818689)).toBe("10.77.1.1");
    expect(ipv4Octets("200.1.2.250")).toEqual([200, 1, 2, 250]);
    expect(sameSubnet(parseIpv4("192.168.1.7"), parseIpv4("192.168.1.200"), parseIpv4("255.255.255.0"))).toBe(true);
    expect(sameSubnet(parseIpv4("192.168.2.7"), parseIpv4("192.168.1.200"), parseIpv4("255.255.255.0"))).toBe(false);
    expect(sameSubnet(parseIpv4("200.0.0.1"), parseIpv4("200.0.0.2"), 4294967295)).toBe(false);
    expect(sameSubnet(parseIpv4("10.77.2.9"), 172818953, 4294967295)).toBe(true);
    expect(sameSubnet(parseIpv4("1.2.3.4"), parseIpv4("250.9.9.9"), 0)).toBe(true);
    expect(hostOf("10.77.1.2:8880")).toBe("10.77.1.2");
  });
});
