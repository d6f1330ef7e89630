import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { addrByMac, clearAddresses, learnAddress, macByAddr } from "./addresses";
import { CMD_SET_HEARTBEAT, CMD_SET_NETWORK, DeviceFrame } from "./frame";
import { pendingWaitCount, sendAtCommand, sendFrameCommand } from "./link";
import { installFakeDeviceBridge, settle, type FakeDeviceBridge } from "./testing";

let fake: FakeDeviceBridge;
let events: string[];
const onReply = (mac: string, reply: unknown) =>
  events.push(
    `reply ${mac} ${reply instanceof DeviceFrame ? `cmd ${reply.cmd} [${Array.from(reply.data).join(",")}]` : String(reply)}`,
  );
const onTimeout = (mac: string) => events.push(`timeout ${mac}`);

beforeAll(() => {
  fake = installFakeDeviceBridge();
});

beforeEach(() => {
  vi.useFakeTimers();
  fake.reset();
  clearAddresses();
  events = [];
  learnAddress("aa", "10.0.0.1:8880");
  learnAddress("bb", "10.0.0.2:8880");
  learnAddress("cc", "10.0.0.3:8880");
});

afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe("sendAtCommand", () => {
  it("sends to every known locator and gives each its own reply or time-out", async () => {
    await sendAtCommand(["aa", "bb", "cc"], "AT+BLE_RESET", 1000, onReply, onTimeout);
    expect(fake.sentTexts()).toEqual([
      ["10.0.0.1:8880", "AT+BLE_RESET"],
      ["10.0.0.2:8880", "AT+BLE_RESET"],
      ["10.0.0.3:8880", "AT+BLE_RESET"],
    ]);
    // The first's reply does not end the second's wait; another command's reply ends none.
    fake.deliver("10.0.0.1:8880", "+OKBLE_RESET");
    fake.deliver("10.0.0.2:8880", "+OKBLEDEVICE_INFO=LX210-M2,10.0.0.2,bb");
    fake.deliver("10.0.0.2:8881", "+OKBLE_RESET");
    fake.deliver("10.0.0.3:8880", "+OKBLE_RESET=done");
    expect(events).toEqual(["reply aa +OKBLE_RESET", "reply cc +OKBLE_RESET=done"]);
    vi.advanceTimersByTime(999);
    expect(events).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(events).toEqual(["reply aa +OKBLE_RESET", "reply cc +OKBLE_RESET=done", "timeout bb"]);
    // A late reply finds no wait and changes nothing.
    fake.deliver("10.0.0.2:8880", "+OKBLE_RESET");
    expect(events).toHaveLength(3);
    expect(pendingWaitCount()).toBe(0);
  });

  it("times out at once, sending nothing, a MAC without an address", async () => {
    await sendAtCommand(["zz", "aa"], "AT+BLE_FACTORY", 1000, onReply, onTimeout);
    expect(events).toEqual(["timeout zz"]);
    expect(fake.sentTexts()).toEqual([["10.0.0.1:8880", "AT+BLE_FACTORY"]]);
  });

  it("ends only the oldest of two waits for the same locator and command", async () => {
    await sendAtCommand(["aa"], "AT+BLE_RESET", 1000, (mac, text) => events.push(`first ${mac} ${text}`), onTimeout);
    vi.advanceTimersByTime(400);
    await sendAtCommand(["aa"], "AT+BLE_RESET", 1000, (mac, text) => events.push(`second ${mac} ${text}`), onTimeout);
    fake.deliver("10.0.0.1:8880", "+OKBLE_RESET");
    expect(events).toEqual(["first aa +OKBLE_RESET"]);
    vi.advanceTimersByTime(1000);
    expect(events).toEqual(["first aa +OKBLE_RESET", "timeout aa"]);
  });

  it("still times out when the send itself is rejected", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.answers.send_udp = () => {
      throw "Error sending udp data";
    };
    await sendAtCommand(["aa"], "AT+BLE_RESET", 1000, onReply, onTimeout);
    await settle();
    expect(error).toHaveBeenCalled();
    vi.advanceTimersByTime(1000);
    expect(events).toEqual(["timeout aa"]);
    error.mockRestore();
  });

  it("keeps going when a callback throws", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await sendAtCommand(["zz", "aa"], "AT+BLE_RESET", 1000, onReply, (mac) => {
      events.push(`timeout ${mac}`);
      throw new Error("row gone");
    });
    expect(fake.sentTexts()).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    expect(events).toEqual(["timeout zz", "timeout aa"]);
    error.mockRestore();
  });
});

describe("sendFrameCommand", () => {
  it("sends each locator its own MAC and kind and takes only an answer of the same cmd", async () => {
    learnAddress("a1:b2:c3:d4:e5:f6", "10.0.0.9:8880");
    const data = [0, 0, 0, 0, 0, 0, 0, 0];
    await sendFrameCommand([{ mac: "a1:b2:c3:d4:e5:f6", kind: 5 }], CMD_SET_HEARTBEAT, data, 1000, onReply, onTimeout);
    const sent = fake.calls.find((c) => c.name === "send_udp")!;
    expect(sent.args).toEqual({
      addr: "10.0.0.9:8880",
      data: Array.from(new DeviceFrame("a1b2c3d4e5f6", 5, 137, data).toBuffer()),
    });
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    fake.deliver("10.0.0.9:8880", new DeviceFrame("a1b2c3d4e5f6", 5, CMD_SET_NETWORK, [1]).toBuffer());
    fake.deliver("10.0.0.9:8880", [0x55, 0, 12, 5, 1, 2, 3, 4, 5, 6, 137, 0]); // bad check byte
    expect(events).toEqual([]);
    fake.deliver("10.0.0.9:8880", new DeviceFrame("a1b2c3d4e5f6", 5, CMD_SET_HEARTBEAT, [1]).toBuffer());
    expect(events).toEqual(["reply a1:b2:c3:d4:e5:f6 cmd 137 [1]"]);
    expect(log.mock.calls).toEqual([["checksum error"]]);
    log.mockRestore();
  });

  it("sends nothing to a MAC that is not twelve hexadecimal digits and times it out", async () => {
    for (const mac of ["", "a1-b2-c3-d4-e5-f6", "a1:b2:c3"]) learnAddress(mac, `10.0.1.${events.length}:8880`);
    await sendFrameCommand(
      [
        { mac: "", kind: 4 },
        { mac: "a1-b2-c3-d4-e5-f6", kind: 4 },
        { mac: "a1:b2:c3", kind: 4 },
      ],
      CMD_SET_NETWORK,
      new Array(13).fill(0),
      1000,
      onReply,
      onTimeout,
    );
    expect(events).toEqual(["timeout ", "timeout a1-b2-c3-d4-e5-f6", "timeout a1:b2:c3"]);
    expect(fake.sentTexts()).toEqual([]);
  });
});

describe("addresses", () => {
  it("drops the other MAC's entry when a locator answers from its address", () => {
    learnAddress("bb", "10.0.0.1:8880");
    expect(addrByMac.has("aa")).toBe(false);
    expect(addrByMac.get("bb")).toBe("10.0.0.1:8880");
    expect(macByAddr.get("10.0.0.1:8880")).toBe("bb");
    // bb's old address still names bb, for reports still coming from there.
    expect(macByAddr.get("10.0.0.2:8880")).toBe("bb");
  });

  it("leaves a MAC that already moved on alone", () => {
    learnAddress("aa", "10.0.0.7:8880");
    learnAddress("cc", "10.0.0.1:8880");
    expect(addrByMac.get("aa")).toBe("10.0.0.7:8880");
  });
});
