import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { QzI18n } from "../i18n/qz-i18n";
import { AppEvents, emitAppEvent } from "../platform/events";
import { asciiBytes } from "./at";
import { setDeviceMode } from "./device-mode";
import { CMD_TAG_REPORT, DeviceFrame } from "./frame";
import { macBytes } from "./mac";
import { lastTagCommandId } from "./tag-command";
import {
  channelGroups,
  channelSwitchText,
  enqueueTagCommand,
  pendingTagAcks,
  resetTagCommandTime,
  runChunked,
  runConfigure,
} from "./tag-commands";
import { showTagMenu } from "./tag-menu";
import { decodeTagReport } from "./tag-report";
import { getScanChannel, getTagList, getTagTable, initTagTable, setScanChannel, tagScanRunning } from "./tag-view";
import { installFakeDeviceBridge, rightClick, settle, type FakeDeviceBridge } from "./testing";

// The menu's dialogs are tested on their own; here only whether it opens.
vi.mock("./tag-menu", () => ({ showTagMenu: vi.fn() }));

let fake: FakeDeviceBridge;
const report = (data: number[], from = "10.77.1.2:8880") =>
  fake.deliver(from, new DeviceFrame("a1b2c3d4e5f6", 4, CMD_TAG_REPORT, data).toBuffer());
const full = (mac: string, sub: number, b7: number, b8: number, b9: number) => [...macBytes(mac)!, sub, b7, b8, b9, 0];
const ack = (mac: string, id: number, chunk: number, result = 0) => report(full(mac, 3, id, chunk, result));
const status = (mac: string) => {
  const s = getTagList()!.rowOf(mac)?.status;
  return s === undefined ? undefined : typeof s === "string" ? s : s.key;
};
const broadcasts = () =>
  fake
    .sentTexts()
    .filter(([to]) => to === "broadcast")
    .map(([, t]) => t);
const scanBroadcasts = () => broadcasts().filter((t) => t.startsWith("AT+BLESCAN_START="));
const relayFrames = () =>
  fake.calls
    .filter((c) => c.name === "broadcast_udp")
    .map((c) => DeviceFrame.fromBuffer(c.args.data as number[]))
    .filter((f): f is DeviceFrame => f !== null);
const T1 = "c1:00:00:00:00:01";
const T2 = "c1:00:00:00:00:02";
const T3 = "c1:00:00:00:00:03";

beforeAll(() => {
  fake = installFakeDeviceBridge();
  QzI18n.register();
  initTagTable();
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  setDeviceMode("beacons");
  emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH);
  emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-floors");
  pendingTagAcks.clear();
  resetTagCommandTime();
  fake.reset();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("tag reports", () => {
  it.each([
    {
      what: "status",
      data: full(T1, 0x50, 0x12, 0x98, 74),
      values: { channel: "2426", power: "3", sos: "YES", batteryLevel: "90", frequency: "10" },
    },
    {
      what: "status, power code 12, channel index 6",
      data: full(T1, 0, 0xc6, 0x00, 65),
      values: { channel: "", power: "", sos: "NO", batteryLevel: "0", frequency: "1" },
    },
    { what: "height 1.5", data: full(T1, 6, 0x00, 0x0f, 0), values: { height: "1.5" } },
    { what: "height -0.5", data: full(T1, 6, 0xff, 0xfb, 0), values: { height: "-0.5" } },
    { what: "height 2", data: full(T1, 6, 0x00, 0x14, 0), values: { height: "2" } },
    { what: "motion", data: full(T1, 8, 0xff, 0x00, 0x7f), values: { gsensors: "-1,0,127" } },
  ])("reads the $what report", ({ data, values }) => {
    expect(decodeTagReport(data)).toEqual({ mac: T1, values });
  });

  it("reads acknowledgements, the short form, and drops other types and short data", () => {
    expect(decodeTagReport(full(T1, 3, 7, 1, 0))).toEqual({
      mac: T1,
      values: {},
      ack: { id: 7, chunk: 1, result: 0, subType: 3 },
    });
    expect(decodeTagReport([0, 0, 0, 0, 0, 0, 0x12, 0x34, 0xf0, 0x56, 1])).toEqual({
      mac: "fe:19:88:00:12:34",
      values: { sos: "YES", channel: "", gsensors: "MOVING", batteryLevel: "50", frequency: "5", power: "0" },
    });
    expect(decodeTagReport([0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x20, 0x00, 1])!.values).toMatchObject({
      channel: "2426",
      sos: "NO",
      gsensors: "IDLE",
      frequency: "1",
      power: "-20",
    });
    expect(decodeTagReport(full(T1, 0, 0, 0, 0).slice(0, 10))).toBeNull();
    expect(decodeTagReport([...full(T1, 0, 0, 0, 0).slice(0, 10), 2])).toBeNull();
  });

  it("fills rows in first-report order, keeps what a report does not carry, and ignores the locator mode", () => {
    report(full(T2, 6, 0, 20, 0));
    report(full(T1, 0, 0x01, 0x50, 74));
    report(full(T2, 0, 0x04, 0x10, 65));
    const rows = getTagList()!.rows;
    expect(rows.map((r) => r.mac)).toEqual([T2, T1]);
    expect(rows[0]).toMatchObject({ height: "2", channel: "2481", batteryLevel: "10" });
    report([0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x00, 0x00, 1]);
    expect(rows.map((r) => r.mac)).toContain("fe:19:88:00:12:34");
    setDeviceMode("locators");
    report(full(T3, 6, 0, 1, 0));
    expect(getTagList()!.rowOf(T3)).toBeUndefined();
    fake.deliver("10.77.1.2:8880", "+OKBLEDEVICE_INFO=x");
  });
});

describe("the list's menu", () => {
  it("opens the tag menu only with a selection", () => {
    vi.mocked(showTagMenu).mockClear();
    const table = getTagTable()!;
    table.onContextMenu(rightClick([]));
    table.onContextMenu(rightClick([1]));
    const opened = vi.mocked(showTagMenu).mock.calls.map(([list, event]) => [list === getTagList(), event.selected]);
    expect(opened).toEqual([[true, [1]]]);
  });
});

describe("scan loop", () => {
  it("scans at once and every 5000 ms while shown, with the title bar's channel", () => {
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(scanBroadcasts()).toEqual(["AT+BLESCAN_START=1"]);
    vi.advanceTimersByTime(5000);
    expect(scanBroadcasts()).toHaveLength(2);
    report(full(T1, 6, 0, 1, 0));
    setScanChannel(3);
    emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL);
    expect(getScanChannel()).toBe(3);
    expect(getTagList()!.rows).toHaveLength(0);
    expect(scanBroadcasts().at(-1)).toBe("AT+BLESCAN_START=4");
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-floors");
    expect(tagScanRunning()).toBe(false);
    setScanChannel(0);
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-floors");
  });

  it("skips its ticks until 5000 ms after the last tag-command activity", async () => {
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    report(full(T1, 0, 0x01, 0, 74)); // on 2402
    fake.reset();
    vi.advanceTimersByTime(1000);
    const run = runChunked(getTagList()!, channelGroups(getTagList()!.rows), [0, 15]);
    await settle();
    // ticks at 5 s, 10 s, 15 s fall inside the attempts
    await vi.advanceTimersByTimeAsync(15000);
    await run;
    expect(scanBroadcasts().filter((t) => t === "AT+BLESCAN_START=1")).toEqual([]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(scanBroadcasts().filter((t) => t === "AT+BLESCAN_START=1")).toHaveLength(1);
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-floors");
  });
});

describe("tag commands", () => {
  beforeEach(() => {
    report(full(T1, 0, 0x01, 0, 74)); // 2402
    report(full(T2, 0, 0x02, 0, 74)); // 2426
    report(full(T3, 0, 0x01, 0, 74)); // 2402
    fake.reset();
  });

  it("groups the selection by channel in first-occurrence order", () => {
    const groups = channelGroups(getTagList()!.rows);
    expect(groups).toEqual([
      { channel: "2402", macs: [T1, T3] },
      { channel: "2426", macs: [T2] },
    ]);
    expect(["2401", "2402", "2426", "2480", "2481", ""].map(channelSwitchText)).toEqual([
      "AT+BLESCAN_START=2",
      "AT+BLESCAN_START=3",
      "AT+BLESCAN_START=27",
      "AT+BLESCAN_START=81",
      "AT+BLESCAN_START=82",
      null,
    ]);
  });

  it("Height: success, failure and silence per tag, three attempts of one frame", async () => {
    const run = runChunked(getTagList()!, channelGroups(getTagList()!.rows), [0, 15]);
    await settle();
    const id = lastTagCommandId();
    expect(broadcasts()[0]).toBe("AT+BLESCAN_START=3");
    ack(T1, id, 0, 0);
    ack(T3, id, 0, 1);
    await vi.advanceTimersByTimeAsync(15000);
    // The second group is a command of its own.
    expect(lastTagCommandId()).toBe((id + 1) & 255);
    ack(T2, id, 0, 0);
    expect(status(T2)).toBe("Sending command");
    ack(T2, (id + 1) & 255, 0, 0);
    await vi.advanceTimersByTimeAsync(15000);
    await run;
    expect([status(T1), status(T3), status(T2)]).toEqual(["Success", "Failed", "Success"]);
    expect(scanBroadcasts().filter((t) => t === "AT+BLESCAN_START=3")).toHaveLength(3);
    expect(scanBroadcasts().filter((t) => t === "AT+BLESCAN_START=27")).toHaveLength(3);
    expect(relayFrames().map((f) => f.data[29])).toEqual([2, 2, 2, 1, 1, 1]);
    expect(pendingTagAcks.size).toBe(0);
  });

  it("Height marks a silent tag Timeout after the third attempt", async () => {
    const run = runChunked(getTagList()!, [{ channel: "2402", macs: [T1] }], [0, 1]);
    await vi.advanceTimersByTimeAsync(14999);
    expect(status(T1)).toBe("Sending command");
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(status(T1)).toBe("Timeout");
  });

  it("sends 450 bytes to two tags chunk by chunk; a tag missing chunk 0 is not awaited later", async () => {
    const payload = Array.from({ length: 450 }, (_, i) => i & 255);
    const seen: string[] = [];
    const run = runChunked(getTagList()!, [{ channel: "2402", macs: [T1, T3] }], payload);
    await settle();
    const id = lastTagCommandId();
    for (let k = 0; k < 3; k++) {
      ack(T1, id, k, 0);
      seen.push(String(status(T1)));
      // An acknowledgement of the wrong chunk or id changes nothing.
      ack(T1, id, k + 5, 0);
      ack(T1, (id + 1) & 255, k, 0);
      if (k > 0) expect(pendingTagAcks.has(T3)).toBe(false);
      await vi.advanceTimersByTimeAsync(15000);
      if (k === 0) expect(status(T3)).toBe("Timeout");
    }
    await run;
    expect(seen).toEqual(["1/3", "2/3", "Success"]);
    // Every chunk carries the whole MAC list; chunks 1 and 2 simply await T3 no more.
    const frames = relayFrames();
    expect(frames.map((f) => [f.data[18], f.data[27 + ((f.data[25]! << 8) | f.data[26]!)]])).toEqual([
      [0, 2],
      [0, 2],
      [0, 2],
      [1, 2],
      [1, 2],
      [1, 2],
      [2, 2],
      [2, 2],
      [2, 2],
    ]);
    expect(status(T3)).toBe("Timeout");
  });

  it("resolves an acknowledgement whose row is gone, so the tag goes on", async () => {
    const payload = new Array(250).fill(1);
    const run = runChunked(getTagList()!, [{ channel: "2402", macs: [T1] }], payload);
    await settle();
    const id = lastTagCommandId();
    getTagList()!.clear();
    ack(T1, id, 0, 0);
    await vi.advanceTimersByTimeAsync(15000);
    expect(relayFrames().filter((f) => f.data[18] === 1).length).toBeGreaterThan(0);
    ack(T1, id, 1, 0);
    await vi.advanceTimersByTimeAsync(15000);
    await run;
    expect(status(T1)).toBe("Success");
  });

  it("Configure times unanswered tags out after 5000 ms and drops their pending entries", async () => {
    let sent = false;
    const run = runConfigure(getTagList()!, [{ channel: "2402", macs: [T1, T3] }], [2, 0, 74, 0], () => (sent = true));
    await settle();
    expect(sent).toBe(true);
    ack(T1, lastTagCommandId(), 0, 0);
    await vi.advanceTimersByTimeAsync(5000);
    await run;
    expect([status(T1), status(T3)]).toEqual(["Success", "Timeout"]);
    expect(pendingTagAcks.size).toBe(0);
  });

  it("stops a command whose channel switch fails and marks its waiting rows failed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake.answers.broadcast_udp = () => {
      throw "UDP socket not bound";
    };
    getTagList()!.setStatus(T1, { key: "Sending command", cls: "warning" }, true);
    getTagList()!.setStatus(T2, { key: "In queue", cls: "warning" }, true);
    await expect(runConfigure(getTagList()!, channelGroups(getTagList()!.rows), [2, 0, 74, 0])).rejects.toThrow();
    expect([status(T1), status(T2)]).toEqual(["Failed", "Failed"]);
  });

  it("after a failed switch to the second group, marks only the rows not sent yet failed", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let switches = 0;
    fake.answers.broadcast_udp = (args: { data: number[] }) => {
      if (String.fromCharCode(...args.data).startsWith("AT+BLESCAN_START=") && ++switches === 2)
        throw "Error sending udp data";
      return null;
    };
    const list = getTagList()!;
    for (const mac of [T1, T2]) list.setStatus(mac, { key: "Sending command", cls: "warning" }, true);
    const run = runConfigure(
      list,
      [
        { channel: "2402", macs: [T1] },
        { channel: "2426", macs: [T2] },
      ],
      [2, 0, 74, 0],
    );
    await expect(run).rejects.toThrow();
    expect([status(T1), status(T2)]).toEqual(["Sending command", "Failed"]);
    // The first group's frame went out: its tag can still acknowledge.
    ack(T1, (lastTagCommandId() + 255) & 0xff, 0, 0);
    expect(status(T1)).toBe("Success");
  });

  it("never names a channel for a group without one", async () => {
    const run = runChunked(getTagList()!, [{ channel: "", macs: [T1] }], [0, 1]);
    await vi.advanceTimersByTimeAsync(15000);
    await run;
    expect(broadcasts().filter((t) => t.includes("NaN"))).toEqual([]);
    expect(scanBroadcasts()).toEqual([]);
    expect(relayFrames()).toHaveLength(3);
  });

  it("splits a group of 300 tags into commands of 255 and 45, each with its own id", async () => {
    const macs = Array.from(
      { length: 300 },
      (_, i) => `d1:00:00:00:${(i >> 8).toString(16).padStart(2, "0")}:${(i & 255).toString(16).padStart(2, "0")}`,
    );
    const run = runConfigure(getTagList()!, [{ channel: "2402", macs }], [2, 0, 74, 0]);
    await settle(20);
    const frames = relayFrames();
    expect(frames.map((f) => f.data[31])).toEqual([255, 45]);
    expect(frames[1]!.data[17]).toBe((frames[0]!.data[17]! + 1) & 255);
    await vi.advanceTimersByTimeAsync(5000);
    await run;
  });

  it("runs queued commands one after the other", async () => {
    const order: string[] = [];
    const first = enqueueTagCommand(async () => {
      order.push("first starts");
      await new Promise((r) => setTimeout(r, 1000));
      order.push("first ends");
    });
    const second = enqueueTagCommand(async () => {
      order.push("second starts");
    });
    await vi.advanceTimersByTimeAsync(1000);
    await Promise.all([first, second]);
    expect(order).toEqual(["first starts", "first ends", "second starts"]);
    expect(asciiBytes("x")).toEqual([120]);
  });
});
