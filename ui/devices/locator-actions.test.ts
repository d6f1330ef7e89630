import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { QzI18n } from "../i18n/qz-i18n";
import { QzTable } from "../widgets/table";
import { addrByMac, clearAddresses, learnAddress } from "./addresses";
import { asciiBytes } from "./at";
import { CMD_SET_HEARTBEAT, CMD_SET_NETWORK, DeviceFrame } from "./frame";
import {
  applyChannels,
  applyHeartbeat,
  applyNetwork,
  copyMac,
  factoryResetLocators,
  firmwareUrl,
  restartLocators,
  updateFirmware,
} from "./locator-actions";
import { parseInfoReply } from "./locator-info";
import { LocatorList } from "./locator-list";
import {
  channelCommand,
  channelMask,
  checkHeartbeatInput,
  checkNetworkInput,
  heartbeatData,
  initialChannels,
  networkData,
} from "./locator-settings";
import { restartingMacs } from "./restarting";
import { installFakeDeviceBridge, settle, type FakeDeviceBridge } from "./testing";

let fake: FakeDeviceBridge;
let list: LocatorList;
const MACS = ["a1:b2:c3:d4:e5:01", "a1:b2:c3:d4:e5:02", "a1:b2:c3:d4:e5:03"];
const addr = (i: number) => `10.77.${i + 1}.2:8880`;
const status = (mac: string) => {
  const s = list.rowOf(mac)!.status;
  return typeof s === "string" ? s : s.key;
};
const sent = () =>
  fake.calls
    .filter((c) => c.name === "send_udp")
    .map((c): [string, number[]] => [String(c.args.addr), c.args.data as number[]]);

beforeAll(() => {
  fake = installFakeDeviceBridge();
  QzI18n.register();
  QzTable.register();
});

beforeEach(() => {
  vi.useFakeTimers();
  fake.reset();
  clearAddresses();
  restartingMacs.clear();
  document.body.replaceChildren();
  const table = document.createElement("qz-table") as QzTable;
  document.body.append(table);
  list = new LocatorList(table);
  list.setColumns();
  MACS.forEach((mac, i) => {
    learnAddress(mac, addr(i));
    list.upsert(parseInfoReply(`+OKBLEDEVICE_INFO=${i === 2 ? "LX430-TOP-M2" : "LX210-M2"},10.77.${i + 1}.2,${mac}`));
  });
});

afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("restart and factory reset", () => {
  it("marks two answering locators Restarting and the silent one Restart timeout, then Restarted", async () => {
    await restartLocators(list, MACS);
    expect(MACS.map(status)).toEqual(["Sending command", "Sending command", "Sending command"]);
    fake.deliver(addr(0), "+OKBLE_RESET");
    fake.deliver(addr(2), "+OKBLE_RESET");
    vi.advanceTimersByTime(1000);
    expect(MACS.map(status)).toEqual(["Restarting", "Restart timeout", "Restarting"]);
    expect([...restartingMacs].sort()).toEqual([MACS[0], MACS[2]]);
  });

  it("forgets a reset locator's address and keeps its row", async () => {
    await factoryResetLocators(list, [MACS[0]!]);
    fake.deliver(addr(0), "+OKBLE_FACTORY");
    expect(status(MACS[0]!)).toBe("Reset successfully");
    expect(addrByMac.has(MACS[0]!)).toBe(false);
    expect(list.rows).toHaveLength(3);
    fake.reset();
    await restartLocators(list, [MACS[0]!]);
    expect(sent()).toEqual([]);
    expect(status(MACS[0]!)).toBe("Restart timeout");
  });
});

describe("channels", () => {
  it.each([
    [["2401", "2426"], 5],
    [["2401", "2402", "2425", "2426", "2427", "2479", "2480", "2481"], 255],
    [[], 0],
    [["2481", "0", "2401"], 17],
  ])("mask of %j is %d", (channels, mask) => expect(channelMask(channels)).toBe(mask));

  it("starts from the offered channels of the row's text only", () => {
    expect(initialChannels("0")).toEqual([]);
    expect(initialChannels("0,2401")).toEqual(["2401"]);
    expect(initialChannels("2426,2401,2426")).toEqual(["2426", "2401"]);
    expect(initialChannels("")).toEqual([]);
  });

  it("sets the channels, saves, and keeps the new text when the save times out", async () => {
    await applyChannels(list, [MACS[0]!, MACS[1]!], ["2426", "2401"]);
    expect(sent()[0]).toEqual([addr(0), asciiBytes("AT+SET_BLECHANNEL=01:02:1a:50:51:19:1b:4f,5,14")]);
    expect(channelCommand(["2426", "2401"])).toBe("AT+SET_BLECHANNEL=01:02:1a:50:51:19:1b:4f,5,14");
    fake.deliver(addr(0), "+OKSET_BLECHANNEL");
    fake.deliver(addr(1), "+OKSET_BLECHANNEL");
    await settle();
    expect([status(MACS[0]!), list.rowOf(MACS[0]!)!.scanChannel]).toEqual(["Saving...", "2426,2401"]);
    expect(
      sent()
        .slice(2)
        .map(([to, data]) => [to, String.fromCharCode(...data)]),
    ).toEqual([
      [addr(0), "AT+BLESAVE_CFG"],
      [addr(1), "AT+BLESAVE_CFG"],
    ]);
    fake.deliver(addr(0), "+OKBLESAVE_CFG");
    vi.advanceTimersByTime(1000);
    expect([status(MACS[0]!), status(MACS[1]!)]).toEqual(["Configured successfully", "Save configuration timeout"]);
    expect(list.rowOf(MACS[1]!)!.scanChannel).toBe("2426,2401");
  });

  it("marks an unanswered channel command Configuration timeout", async () => {
    await applyChannels(list, [MACS[2]!], []);
    vi.advanceTimersByTime(1000);
    expect(status(MACS[2]!)).toBe("Configuration timeout");
  });
});

describe("network", () => {
  it("sends thirteen bytes ending 0 for DHCP and marks the row by the answer", async () => {
    const input = { dhcp: true, ip: "x", subnet: "", gateway: "" };
    expect(networkData(input)).toEqual(new Array(13).fill(0));
    await applyNetwork(list, [list.rowOf(MACS[1]!)!, list.rowOf(MACS[2]!)!], input);
    const [[, first], [, second]] = sent() as [[string, number[]], [string, number[]]];
    expect(Array.from(DeviceFrame.fromBuffer(first!)!.data)).toEqual(new Array(13).fill(0));
    expect(DeviceFrame.fromBuffer(first!)!.kind).toBe(4);
    expect(DeviceFrame.fromBuffer(second!)!.kind).toBe(5);
    fake.deliver(addr(1), new DeviceFrame(MACS[1]!, 4, CMD_SET_NETWORK, [1]).toBuffer());
    fake.deliver(addr(2), new DeviceFrame(MACS[2]!, 5, CMD_SET_NETWORK, []).toBuffer());
    expect([status(MACS[1]!), list.rowOf(MACS[1]!)!.dhcp, status(MACS[2]!)]).toEqual([
      "Configured successfully",
      "YES",
      "Configuration failed",
    ]);
  });

  it("sends a fixed address with flag 1", () => {
    expect(networkData({ dhcp: false, ip: "192.168.1.20", subnet: "255.255.255.0", gateway: "192.168.1.1" })).toEqual([
      192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1, 1,
    ]);
  });

  it.each([
    [{ dhcp: false, ip: "300.1.1.1", subnet: "255.0.0.0", gateway: "1.1.1.1" }, 1, "IP is invalid"],
    [{ dhcp: false, ip: "1.1.1.1", subnet: "255.0.0.0/8", gateway: "1.1.1.1" }, 1, "Subnet is invalid"],
    [{ dhcp: false, ip: "1.1.1.1", subnet: "255.0.0.0", gateway: "" }, 1, "Default Gateway is invalid"],
    [
      { dhcp: false, ip: "1.1.1.1", subnet: "255.0.0.0", gateway: "1.1.1.254" },
      2,
      "A fixed IP address can be set on one locator at a time",
    ],
    [{ dhcp: false, ip: "1.1.1.1", subnet: "255.0.0.0", gateway: "1.1.1.254" }, 1, null],
    [{ dhcp: true, ip: "", subnet: "", gateway: "" }, 3, null],
  ])("checks %j for %d rows: %j", (input, count, refusal) => expect(checkNetworkInput(input, count)).toBe(refusal));
});

describe("heartbeat", () => {
  it.each([
    ["10.0.0.5:9000", "5", [0x0a, 0, 0, 5, 0x23, 0x28, 0, 5]],
    ["10.0.0.5:9000", "12.5", [0x0a, 0, 0, 5, 0x23, 0x28, 0, 0x0c]],
    ["200.1.2.3:65535", "59.9", [200, 1, 2, 3, 255, 255, 0, 59]],
    ["", "", [0, 0, 0, 0, 0, 0, 0, 0]],
  ])("%j every %j s gives %j", (address, interval, bytes) => {
    expect(checkHeartbeatInput(address, interval)).toBeNull();
    expect(heartbeatData(address, interval)).toEqual(bytes);
  });

  it.each([
    ["10.0.0.5:9000", "", "NAT Address and NAT Heartbeat Interval must be set together"],
    ["", "5", "NAT Address and NAT Heartbeat Interval must be set together"],
    ["10.0.0.5", "5", "NAT Address is invalid"],
    ["10.0.0.5:9000", "60", "NAT Heartbeat Interval must be a number between 0 and 60"],
    ["10.0.0.5:9000", "-1", "NAT Heartbeat Interval must be a number between 0 and 60"],
    ["10.0.0.5:9000", "5.", "NAT Heartbeat Interval must be a number between 0 and 60"],
  ])("refuses %j every %j", (address, interval, refusal) =>
    expect(checkHeartbeatInput(address, interval)).toBe(refusal),
  );

  it("shows the typed texts once accepted", async () => {
    await applyHeartbeat(list, [list.rowOf(MACS[0]!)!], "10.0.0.5:9000", "12.5");
    fake.deliver(addr(0), new DeviceFrame(MACS[0]!, 4, CMD_SET_HEARTBEAT, [1]).toBuffer());
    const row = list.rowOf(MACS[0]!)!;
    expect([row.heartbeatAddress, row.heartbeatInterval, status(MACS[0]!)]).toEqual([
      "10.0.0.5:9000",
      "12.5",
      "Configured successfully",
    ]);
  });
});

describe("firmware update", () => {
  const info = {
    port: 41000,
    local_addrs: [
      { ip: 172818689, subnet_mask: 4294967040 }, // 10.77.1.1/24
      { ip: 172818945, subnet_mask: 4294967040 }, // 10.77.2.1/24
      { ip: 0xc0a80101, subnet_mask: 0xffffff00 }, // 192.168.1.1/24
    ],
  };

  it("takes the local address of each locator's own network", () => {
    expect(firmwareUrl(info, "10.77.2.2:8880", "f.bin")).toBe("http://10.77.2.1:41000/f.bin");
    expect(firmwareUrl(info, "192.168.1.77:8880", "f.bin")).toBe("http://192.168.1.1:41000/f.bin");
    expect(firmwareUrl(info, "10.9.9.9:8880", "f.bin")).toBeNull();
  });

  it("sends each locator the one file's URL and marks those it cannot reach", async () => {
    learnAddress(MACS[2]!, "10.99.0.2:8880");
    fake.answers.get_http_info = info;
    await updateFirmware(list, [...MACS.map((m) => list.rowOf(m)!)], "/tmp/fw.bin");
    const add = fake.calls.find((c) => c.name === "add_file")!;
    expect(add.args.path).toBe("/tmp/fw.bin");
    const name = String(add.args.filename);
    expect(name).toMatch(/^[0-9a-f]{24}\.bin$/);
    expect(fake.sentTexts()).toEqual([
      [addr(0), `AT+BLE_UPDATE=http://10.77.1.1:41000/${name}`],
      [addr(1), `AT+BLE_UPDATE=http://10.77.2.1:41000/${name}`],
    ]);
    expect(MACS.map(status)).toEqual(["", "", "UPDATE_FAIL"]);
  });

  it("marks every row failed when the file cannot be served", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake.answers.add_file = () => {
      throw "Error reading file";
    };
    await updateFirmware(list, [list.rowOf(MACS[0]!)!], "/nope");
    expect(status(MACS[0]!)).toBe("UPDATE_FAIL");
    expect(fake.sentTexts()).toEqual([]);
    vi.restoreAllMocks();
  });
});

it("copies the first selected MAC without separators", async () => {
  await copyMac([list.rowOf(MACS[1]!)!, list.rowOf(MACS[0]!)!]);
  expect(fake.calls.at(-1)).toEqual({ name: "shell:clipboard|write_text", args: { text: "a1b2c3d4e502" } });
});
