import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";
import { QzI18n } from "../i18n/qz-i18n";
import { addrByMac, macByAddr } from "./addresses";
import { setDeviceMode } from "./device-mode";
import { parseInfoReply } from "./locator-info";
import { showLocatorMenu } from "./locator-menu";
import { discoveryRunning, getLocatorList, getLocatorTable, initLocatorTable } from "./locator-view";
import { restartingMacs } from "./restarting";
import { infoReply, installFakeDeviceBridge, rightClick, settle, type FakeDeviceBridge } from "./testing";

// The menu's dialogs are tested on their own; here only whether it opens.
vi.mock("./locator-menu", () => ({ showLocatorMenu: vi.fn() }));

let fake: FakeDeviceBridge;
const broadcasts = () =>
  fake
    .sentTexts()
    .filter(([to]) => to === "broadcast")
    .map(([, text]) => text);
const cells = (part: "left" | "middle" | "right", row: number) => {
  getLocatorList()!.flushRows();
  return Array.from(
    getLocatorTable()!.querySelectorAll(`.table.${part} .body .row`)[row]!.querySelectorAll(".cell"),
  ).map((cell) => cell.textContent);
};
const statusLabel = (row: number) =>
  getLocatorTable()!.querySelectorAll(".table.right .body .row")[row]!.querySelector(".cell qz-i18n");

beforeAll(() => {
  fake = installFakeDeviceBridge();
  QzI18n.register();
  initLocatorTable();
});

beforeEach(async () => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  setDeviceMode("locators");
  emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-locators");
  emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH);
  emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-locators");
  await settle();
  fake.reset();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("info replies", () => {
  it.each([
    { what: "LX210-M2 mask 13", fields: { 14: "13" }, scan: "2401,2426,2480" },
    { what: "LX210-M2 mask 0", fields: { 14: "0" }, scan: "" },
    { what: "LX210-M2 bit without a table entry", fields: { 13: "01:02", 14: "7" }, scan: "2401,2402" },
    { what: "LX210-M2 repeated codes", fields: { 13: "1a:1a:01", 14: "7" }, scan: "2401,2426" },
    { what: "LX430-TOP-M2 code 26", fields: { 1: "LX430-TOP-M2", 7: "26" }, scan: "2426" },
    { what: "LX430-TOP-M2 code 81", fields: { 1: "LX430-TOP-M2", 7: "81" }, scan: "2481" },
    { what: "LX430-TOP-M2 unmapped code 5", fields: { 1: "LX430-TOP-M2", 7: "5" }, scan: "5" },
    { what: "LX430-TOP-M2 code constructor", fields: { 1: "LX430-TOP-M2", 7: "constructor" }, scan: "constructor" },
    { what: "LX430-TOP-M2 code __proto__", fields: { 1: "LX430-TOP-M2", 7: "__proto__" }, scan: "__proto__" },
    { what: "LX320-M2", fields: { 1: "LX320-M2" }, scan: "0" },
    { what: "LX320-V", fields: { 1: "LX320-V" }, scan: "0" },
    { what: "LX320-K", fields: { 1: "LX320-K" }, scan: "0" },
    { what: "unknown model", fields: { 1: "XY" }, scan: "0" },
  ])("scan channel of $what is $scan", ({ fields, scan }) => {
    expect(parseInfoReply(infoReply(fields)).scanChannel).toBe(scan);
  });

  it.each([
    { fields: { 8: "0.0.0.0", 9: "9000", 10: "5" }, address: "", interval: "" },
    { fields: { 8: "", 9: "9000", 10: "5" }, address: "", interval: "" },
    { fields: { 8: "10.0.0.5", 9: "9000", 10: "5" }, address: "10.0.0.5:9000", interval: "5" },
  ])("heartbeat $fields", ({ fields, address, interval }) => {
    const parsed = parseInfoReply(infoReply(fields));
    expect([parsed.heartbeatAddress, parsed.heartbeatInterval]).toEqual([address, interval]);
  });

  it.each([
    ["0", "YES"],
    ["1", "NO"],
    ["2", "NO"],
    ["", "NO"],
  ])("DHCP flag %j shows %j", (flag, shown) => expect(parseInfoReply(infoReply({ 6: flag })).dhcp).toBe(shown));

  it("reads missing fields as empty and ignores extra ones", () => {
    expect(parseInfoReply("+OKBLEDEVICE_INFO=LX320-V,10.0.0.9")).toMatchObject({
      model: "LX320-V",
      ip: "10.0.0.9",
      mac: "",
      version: "",
      subnet: "",
    });
    expect(parseInfoReply(infoReply({}, 15) + ",x,y,z").defaultGateway).toBe("10.77.1.254");
  });
});

describe("the list", () => {
  it("discovers at once and every 5000 ms while shown, and stops on another item", async () => {
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(getLocatorTable()!.classList.contains("z-0")).toBe(false);
    expect(broadcasts()).toEqual(["AT+BLEDEVICE_INFO=?"]);
    vi.advanceTimersByTime(4999);
    expect(broadcasts()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(5000);
    expect(broadcasts()).toHaveLength(3);
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-floors");
    expect(getLocatorTable()!.classList.contains("z-0")).toBe(true);
    vi.advanceTimersByTime(20000);
    expect(broadcasts()).toHaveLength(3);
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(broadcasts()).toHaveLength(4);
    // The tag mode shows the other list: no discovery.
    setDeviceMode("beacons");
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(discoveryRunning()).toBe(false);
    expect(getLocatorTable()!.classList.contains("z-0")).toBe(true);
  });

  it("asks the title bar for the device tools when shown", () => {
    const kinds: string[] = [];
    eventBus.on(AppEvents.TITLEBAR_EDIT, (...[kind]) => kinds.push(kind));
    emitAppEvent(AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(kinds).toContain("devices");
  });

  it("adds rows in first-answer order, updates them in place and learns each sender's address", () => {
    fake.deliver("10.77.1.2:8880", infoReply({ 3: "a1:b2:c3:d4:e5:01" }));
    fake.deliver("10.77.2.2:8880", infoReply({ 3: "a1:b2:c3:d4:e5:02", 1: "LX320-K", 2: "10.77.2.2" }));
    expect(cells("left", 0)).toEqual(["a1:b2:c3:d4:e5:01"]);
    expect(cells("middle", 1)).toEqual([
      "LX320-K",
      "1.0.7",
      "0",
      "10.77.2.2",
      "NO",
      "255.255.255.0",
      "10.77.1.254",
      "",
      "",
    ]);
    expect(addrByMac.get("a1:b2:c3:d4:e5:02")).toBe("10.77.2.2:8880");
    const list = getLocatorList()!;
    list.setStatus("a1:b2:c3:d4:e5:01", "45%");
    const before = list.rows[0]!.ts;
    vi.setSystemTime(Date.now() + 3000);
    fake.deliver("10.77.1.3:8880", infoReply({ 3: "a1:b2:c3:d4:e5:01", 5: "1.0.8" }));
    expect(list.rows.map((r) => r.mac)).toEqual(["a1:b2:c3:d4:e5:01", "a1:b2:c3:d4:e5:02"]);
    expect(cells("middle", 0)[1]).toBe("1.0.8");
    expect(cells("right", 0)[0]).toBe("45%");
    expect(list.rows[0]!.ts).not.toBe(before);
    expect(cells("right", 0)[1]).toBe(list.rows[0]!.ts);
    // Progress reports from the old and the new address both reach the row.
    fake.deliver("10.77.1.2:8880", "+OKBLE_UPDATE=50%");
    expect(cells("right", 0)[0]).toBe("50%");
    fake.deliver("10.77.1.3:8880", "+OKBLE_UPDATE=SUCCESS");
    expect(cells("right", 0)[0]).toBe("SUCCESS");
    expect(addrByMac.get("a1:b2:c3:d4:e5:01")).toBe("10.77.1.3:8880");
    // From an address no info reply announced: ignored.
    fake.deliver("10.77.9.9:8880", "+OKBLE_UPDATE=FAIL");
    expect(list.rows.map((r) => r.status)).toEqual(["SUCCESS", ""]);
  });

  it("marks a restarting locator Restarted at its next reply", () => {
    fake.deliver("10.77.1.2:8880", infoReply());
    restartingMacs.add("a1:b2:c3:d4:e5:01");
    fake.deliver("10.77.1.2:8880", infoReply());
    getLocatorList()!.flushRows();
    expect(statusLabel(0)!.getAttribute("key")).toBe("Restarted");
    expect(statusLabel(0)!.className).toBe("success");
    expect(restartingMacs.size).toBe(0);
  });

  it("shows markup in any field as characters", () => {
    const evil = "<img src=x onerror=alert(1)>";
    fake.deliver("10.77.1.2:8880", infoReply({ 1: evil, 3: "<b>mac</b>", 5: "&amp;" }));
    fake.deliver("10.77.1.2:8880", "+OKBLE_UPDATE=<i>x</i>");
    const table = getLocatorTable()!;
    expect(table.querySelector("img, b, i")).toBeNull();
    expect(cells("left", 0)).toEqual(["<b>mac</b>"]);
    expect(cells("middle", 0).slice(0, 2)).toEqual([evil, "&amp;"]);
    expect(cells("right", 0)[0]).toBe("<i>x</i>");
  });

  it("makes a row with an empty MAC from a reply without one", () => {
    fake.deliver("10.77.1.2:8880", "+OKBLEDEVICE_INFO=LX320-V");
    expect(getLocatorList()!.rows.map((r) => r.mac)).toEqual([""]);
  });

  it("ignores datagrams in tag mode and anything that is not an info reply or a progress report", () => {
    fake.deliver("10.77.1.2:8880", "+OKBLE_RESET");
    fake.deliver("10.77.1.2:8880", "BLEDEVICE_INFO=LX320-V,1,a");
    setDeviceMode("beacons");
    fake.deliver("10.77.1.2:8880", infoReply());
    expect(getLocatorList()!.rows).toHaveLength(0);
  });

  it("Refresh empties the list and the address maps and discovers again", () => {
    fake.deliver("10.77.1.2:8880", infoReply());
    restartingMacs.add("x");
    emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH);
    expect(getLocatorList()!.rows).toHaveLength(0);
    expect(getLocatorTable()!.querySelectorAll(".row")).toHaveLength(0);
    expect([addrByMac.size, macByAddr.size, restartingMacs.size]).toEqual([0, 0, 0]);
    expect(broadcasts()).toEqual(["AT+BLEDEVICE_INFO=?"]);
    fake.deliver("10.77.1.2:8880", "+OKBLE_UPDATE=10%");
    fake.deliver("10.77.2.2:8880", infoReply({ 3: "b" }));
    fake.deliver("10.77.1.2:8880", infoReply({ 3: "a" }));
    expect(getLocatorList()!.rows.map((r) => [r.mac, r.status])).toEqual([
      ["b", ""],
      ["a", ""],
    ]);
  });

  it("opens the locator menu only with a selection", () => {
    vi.mocked(showLocatorMenu).mockClear();
    const table = getLocatorTable()!;
    table.onContextMenu(rightClick([]));
    table.onContextMenu(rightClick([0, 2]));
    const opened = vi.mocked(showLocatorMenu).mock.calls.map(([, event]) => event.selected);
    expect(opened).toEqual([[0, 2]]);
  });
});

describe("a flood of new locators", () => {
  it("draws at most a batch of rows a task, in order, with what the rows hold when drawn", async () => {
    vi.useRealTimers();
    for (let i = 0; i < 250; i++) fake.deliver("10.77.9.9:8880", infoReply({ 3: `m${i}` }));
    const list = getLocatorList()!;
    expect(list.rows).toHaveLength(250);
    // Rows the table holds; of those only the ones in view are elements.
    const drawn = () => getLocatorTable()!.fixedLeftValues.length;
    const text = (cell: unknown) => (cell instanceof Node ? cell.textContent : String(cell));
    expect(drawn()).toBe(0);
    list.setStatus("m240", "marked while waiting");
    const nextTask = () => new Promise((r) => setTimeout(r, 0));
    await nextTask();
    expect(drawn()).toBe(100);
    await nextTask();
    await nextTask();
    expect(drawn()).toBe(250);
    expect(getLocatorTable()!.fixedLeftValues[249]!.map(text)).toEqual(["m249"]);
    expect(text(getLocatorTable()!.fixedRightValues[240]![0])).toBe("marked while waiting");
    expect(getLocatorTable()!.querySelectorAll(".table.left .body .row").length).toBeLessThan(250);
  });
});
