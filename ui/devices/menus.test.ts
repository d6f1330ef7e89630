import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import { QzTable } from "../widgets/table";
import { clearAddresses, learnAddress } from "./addresses";
import { CMD_TAG_RELAY, DeviceFrame } from "./frame";
import { parseInfoReply } from "./locator-info";
import { LocatorList } from "./locator-list";
import {
  confirmFactoryReset,
  openChannelSettings,
  openHeartbeatSettings,
  openFirmwareUpdate,
  openNetworkSettings,
  showLocatorMenu,
} from "./locator-menu";
import { channelOptions } from "./locator-settings";
import { TagList } from "./tag-list";
import { openTagConfigure, openTagCustomData, openTagHeight } from "./tag-menu";
import { infoReply, installFakeDeviceBridge, rightClick, settle, type FakeDeviceBridge } from "./testing";

let fake: FakeDeviceBridge;
let locators: LocatorList;
let tags: TagList;
const modal = () => document.querySelector("qz-modal")!;
const button = (id: string) => modal().querySelector<HTMLButtonElement>(`#${id}`)!;
const typeInto = (id: string, text: string) => {
  const input = modal().querySelector<HTMLInputElement>(`#${id}`)!;
  input.value = text;
  input.dispatchEvent(new Event("input"));
};
const message = () => modal().querySelector(".alarm qz-i18n, #height-error qz-i18n")?.getAttribute("key") ?? null;
const table = () => {
  const t = document.createElement("qz-table") as QzTable;
  document.body.append(t);
  return t;
};

beforeAll(() => {
  fake = installFakeDeviceBridge();
  QzI18n.register();
  QzTable.register();
});

beforeEach(() => {
  vi.useFakeTimers();
  fake.reset();
  clearAddresses();
  document.body.replaceChildren();
  locators = new LocatorList(table());
  locators.setColumns();
  tags = new TagList(table());
  tags.setColumns();
  for (const [i, mac] of ["a1:b2:c3:d4:e5:01", "a1:b2:c3:d4:e5:02"].entries()) {
    learnAddress(mac, `10.77.1.${i + 2}:8880`);
    locators.upsert(parseInfoReply(infoReply({ 2: `10.77.1.${i + 2}`, 3: mac, 13: "01:02:1a", 14: "7" })));
  }
});

afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("locator dialogs", () => {
  it("offers the menu's entries in their groups", () => {
    showLocatorMenu(locators, rightClick([0], 5, 5));
    const menu = document.querySelector("qz-context-menu")!;
    expect(Array.from(menu.children).map((c) => c.id || c.className)).toEqual([
      "copy-mac",
      "qz-dropdown-menu-divider",
      "scan-channel",
      "network",
      "heartbeat",
      "qz-dropdown-menu-divider",
      "dfu",
      "qz-dropdown-menu-divider",
      "restart",
      "reset-factory",
    ]);
  });

  it("checks the row's channels and sends the new set's mask", async () => {
    // The rows show 2401,2402,2426 (mask 7 of the three-entry table).
    openChannelSettings(locators, [locators.rows[0]!]);
    const boxes = Array.from(modal().querySelectorAll<HTMLElement>(".checkbox-grid > qz-checkbox"));
    // Each box beside the label of its channel.
    expect(boxes.map((b) => [b.firstElementChild!.className, b.lastElementChild!.textContent])).toEqual(
      channelOptions.map((channel) => ["qz-checkbox-content", channel]),
    );
    expect(boxes.filter((b) => b.getAttribute("checked") === "true").map((b) => b.dataset.channel)).toEqual([
      "2401",
      "2402",
      "2426",
    ]);
    boxes.find((b) => b.dataset.channel === "2402")!.click();
    boxes.find((b) => b.dataset.channel === "2481")!.click();
    button("ok").click();
    await settle();
    expect(fake.sentTexts()).toEqual([["10.77.1.2:8880", "AT+SET_BLECHANNEL=01:02:1a:50:51:19:1b:4f,21,14"]]);
  });

  it("refuses an invalid address and one fixed address for two locators, sending nothing", async () => {
    openNetworkSettings(locators, locators.rows);
    expect(modal().querySelector("#form")!.classList.contains("hidden")).toBe(false);
    expect(modal().querySelector<HTMLInputElement>("#ip")!.value).toBe("10.77.1.2");
    typeInto("ip", "300.1.1.1");
    button("ok").click();
    expect(message()).toBe("IP is invalid");
    typeInto("ip", "10.77.1.9");
    expect(message()).toBeNull();
    button("ok").click();
    expect(message()).toBe("A fixed IP address can be set on one locator at a time");
    await settle();
    expect(fake.sentTexts()).toEqual([]);
    expect(locators.rows.map((r) => r.status)).toEqual(["", ""]);
  });

  it.each([
    ["en-US", "Firmware Files"],
    ["de-DE", "Firmware-Dateien"],
    ["zh-CN", "固件文件"],
  ])("asks for the firmware in %s under a filter of its own, titled BIN", async (lang, filter) => {
    QzI18n.init(languages, dictionary);
    QzI18n.setLang(lang);
    try {
      await openFirmwareUpdate(locators, locators.rows);
    } finally {
      QzI18n.init([], {});
    }
    // The dialog was cancelled (the fake answers null): nothing else is asked or sent.
    expect(fake.calls).toEqual([
      {
        name: "shell:dialog|open",
        args: {
          title: "BIN",
          default_path: null,
          filters: [{ name: filter, extensions: ["bin"] }],
          multiple: false,
          directory: false,
          recursive: false,
        },
      },
    ]);
  });

  it("checks the heartbeat's fields in order", () => {
    openHeartbeatSettings(locators, [locators.rows[0]!]);
    typeInto("heartbeat-address", "10.0.0.5:9000");
    button("ok").click();
    expect(message()).toBe("NAT Address and NAT Heartbeat Interval must be set together");
    typeInto("heartbeat-interval", "60");
    button("ok").click();
    expect(message()).toBe("NAT Heartbeat Interval must be a number between 0 and 60");
  });
});

describe("tag dialogs", () => {
  beforeEach(() => {
    tags.report("c1:00:00:00:00:01", { channel: "2426", frequency: "15", power: "", height: "" });
    tags.report("c1:00:00:00:00:02", { channel: "2426", frequency: "15", power: "-8" });
  });

  it("keeps the message line of Height and Custom Data in the danger class", () => {
    for (const [open, id, good] of [
      [openTagHeight, "height", "12"],
      [openTagCustomData, "custom-data", "0102"],
    ] as const) {
      open(tags, tags.rows);
      const line = modal().querySelector("#height-error")!;
      typeInto(id, "x");
      typeInto(id, good);
      expect([line.className, message()]).toEqual(["danger", null]);
      button("cancel").click();
      document.querySelectorAll("qz-modal").forEach((m) => m.parentNode?.removeChild(m));
    }
  });

  it("prefills Configure only with values that have a code", () => {
    openTagConfigure(tags, tags.rows);
    const shown = ["selected-channel", "selected-frequency", "selected-power"].map(
      (id) => modal().querySelector(`#${id}`)!.textContent,
    );
    expect(shown).toEqual(["2426", "10", "0"]);
    // Each trigger is the dropdown's button, showing the value and the chevron.
    const triggers = [...modal().querySelectorAll(".qz-dropdown > :first-child")];
    expect(triggers.map((t) => [t.tagName, t.id, t.className, t.querySelector("svg") !== null])).toEqual([
      ["BUTTON", "selected-channel", "form-control", true],
      ["BUTTON", "selected-frequency", "form-control", true],
      ["BUTTON", "selected-power", "form-control", true],
    ]);
  });

  it("takes a height only as a 16-bit integer", () => {
    openTagHeight(tags, tags.rows);
    expect(modal().querySelector<HTMLInputElement>("#height")!.value).toBe("0");
    typeInto("height", "1.5");
    expect(message()).toBe("Height must be an integer");
    typeInto("height", "40000");
    expect(message()).toBeNull();
    button("ok").click();
    expect(message()).toBe("Height must be an integer");
    expect(document.querySelector("qz-modal")).not.toBeNull();
  });

  it("refuses custom data that is not hexadecimal pairs or too long to chunk", () => {
    openTagCustomData(tags, tags.rows);
    typeInto("custom-data", "012");
    expect(message()).toBe("Custom Data must be a hexadecimal string.");
    typeInto("custom-data", "00".repeat(51001));
    button("ok").click();
    expect(message()).toBe("Custom Data is too long");
    expect(tags.rows.map((r) => r.status)).toEqual(["", ""]);
  });
});

describe("a Configure behind another tag command", () => {
  const [T1, T2] = ["c1:00:00:00:00:01", "c1:00:00:00:00:02"];
  // The dialog opened last (a removed one may still be fading out).
  const last = () => [...document.querySelectorAll("qz-modal")].at(-1)!;
  let dialog: Element;
  // remove() empties a dialog at once; it leaves the page after its fade.
  const isOpen = () => dialog.isConnected && dialog.childElementCount > 0;
  const press = (id: string) => last().querySelector<HTMLButtonElement>(`#${id}`)!.click();
  const statusOf = (mac: string) => {
    const s = tags.rowOf(mac)!.status;
    return typeof s === "string" ? s : s.key;
  };
  const configureFrames = () =>
    fake.calls
      .filter((c) => c.name === "broadcast_udp")
      .map((c) => DeviceFrame.fromBuffer(c.args.data as number[]))
      .filter((f) => f !== null && f.cmd === CMD_TAG_RELAY)
      // Configure's payload is four bytes; the height's two.
      .filter((f) => ((f!.data[25]! << 8) | f!.data[26]!) === 4);

  beforeEach(async () => {
    tags.report(T1, { channel: "2426" });
    tags.report(T2, { channel: "2426" });
    tags.setStatus(T2, "+OK earlier");
    // A height to T1: three attempts of 5000 ms, the queue busy for 15 s.
    openTagHeight(tags, [tags.rowOf(T1)!]);
    typeInto("height", "15");
    button("ok").click();
    await vi.advanceTimersByTimeAsync(1000);
    expect(statusOf(T1)).toBe("Sending command");
    openTagConfigure(tags, [tags.rowOf(T1)!, tags.rowOf(T2)!]);
    dialog = last();
    press("ok");
    await vi.advanceTimersByTimeAsync(1000);
  });

  afterEach(async () => {
    // Lets the queue run dry before the next test.
    await vi.advanceTimersByTimeAsync(40000);
  });

  it("shows In queue and sends nothing while it waits; a Cancel then sends nothing and restores the rows", async () => {
    expect([statusOf(T1), statusOf(T2)]).toEqual(["In queue", "In queue"]);
    expect(isOpen()).toBe(true);
    expect(configureFrames()).toEqual([]);
    press("cancel");
    expect(isOpen()).toBe(false);
    expect([statusOf(T1), statusOf(T2)]).toEqual(["Sending command", "+OK earlier"]);
    await vi.advanceTimersByTimeAsync(40000);
    expect(configureFrames()).toEqual([]);
    expect([statusOf(T1), statusOf(T2)]).toEqual(["Timeout", "+OK earlier"]);
  });

  it("is sent when its turn comes, and only then closes its dialog", async () => {
    await vi.advanceTimersByTimeAsync(12000);
    expect(configureFrames()).toEqual([]);
    expect(isOpen()).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(configureFrames().map((f) => [...f!.data.slice(27, 31)])).toEqual([[26, 0, 74, 0]]);
    expect(isOpen()).toBe(false);
    expect([statusOf(T1), statusOf(T2)]).toEqual(["Sending command", "Sending command"]);
  });
});

describe("every device dialog", () => {
  const openers: [string, () => void][] = [
    ["Channel Settings", () => openChannelSettings(locators, locators.rows)],
    ["Network Settings", () => openNetworkSettings(locators, locators.rows)],
    ["Heartbeat Settings", () => openHeartbeatSettings(locators, locators.rows)],
    ["factory reset", () => confirmFactoryReset(locators, locators.rows)],
    ["Configure", () => openTagConfigure(tags, tags.rows)],
    ["Height", () => openTagHeight(tags, tags.rows)],
    ["Send Custom Data", () => openTagCustomData(tags, tags.rows)],
  ];

  it.each(openers)("%s: Cancel (id cancel) then OK (id ok, primary); Cancel changes nothing", async (_name, open) => {
    tags.report("c1:00:00:00:00:01", { channel: "2426" });
    open();
    const footer = [...modal().querySelectorAll(".footer > button")];
    expect(footer.map((b) => [b.id, b.className, b.querySelector("qz-i18n")?.getAttribute("key")])).toEqual([
      ["cancel", "", "Cancel"],
      ["ok", "primary", "OK"],
    ]);
    expect(modal().getAttribute("noaction")).toBe("true");
    const before = [locators.rows.map((r) => r.status), tags.rows.map((r) => r.status)];
    button("cancel").click();
    await settle();
    // remove() empties the modal at once; it leaves the page after its fade.
    expect(document.querySelector("qz-modal")?.childElementCount ?? 0).toBe(0);
    expect([locators.rows.map((r) => r.status), tags.rows.map((r) => r.status)]).toEqual(before);
    expect(fake.sentTexts()).toEqual([]);
  });
});
