// The locator menu of the list's selection and its dialogs.
import { QzCheckbox } from "../widgets/checkbox";
import { i18nLabel } from "../widgets/label";
import { showFormModal, showMessageBox } from "../widgets/message-box";
import { mostFrequent } from "../widgets/most-frequent";
import { QzToggle } from "../widgets/toggle";
import { dialog } from "../platform/services";
import { t } from "../i18n/qz-i18n";
import type { TableEventRecord } from "../widgets/table";
import { cancelButton, el, labelLine, okButton, messageLine, showEntriesMenu, textInput } from "./dialog-parts";
import {
  applyChannels,
  applyHeartbeat,
  applyNetwork,
  copyMac,
  factoryResetLocators,
  restartLocators,
  updateFirmware,
} from "./locator-actions";
import type { LocatorList, LocatorRow } from "./locator-list";
import { channelOptions, checkHeartbeatInput, checkNetworkInput, initialChannels } from "./locator-settings";

// The fields that hold a plain text or number.
type TextField = { [K in keyof LocatorRow]: LocatorRow[K] extends string | number ? K : never }[keyof LocatorRow];

const frequent = (rows: readonly LocatorRow[], field: TextField) =>
  String(mostFrequent(rows.map((row) => row[field])) ?? "");

function selectedRows(list: LocatorList, indices: readonly number[]): LocatorRow[] {
  return indices
    .map((i) => list.rows[i])
    .filter((row): row is LocatorRow => row !== undefined)
    .map((row) => ({ ...row }));
}

export function openChannelSettings(list: LocatorList, rows: readonly LocatorRow[]): void {
  QzCheckbox.register();
  const chosen = initialChannels(frequent(rows, "scanChannel"));
  const group = el("div", { className: "checkbox-grid" });
  for (const channel of channelOptions) {
    const box = document.createElement(QzCheckbox.tagName) as QzCheckbox;
    box.setAttribute("noaction", "true");
    box.setAttribute("checked", String(chosen.includes(channel)));
    // The box draws its own content when attached: its label is the channel
    // (a key without a translation shows as itself).
    box.setAttribute("label", channel);
    box.dataset.channel = channel;
    box.addEventListener("click", () => {
      const at = chosen.indexOf(channel);
      if (at >= 0) chosen.splice(at, 1);
      else chosen.push(channel);
      box.setAttribute("checked", String(at < 0));
    });
    group.append(box);
  }
  const content = el("div", {}, [labelLine("context-menu-channel"), group]);
  showFormModal(content, () => {}, [
    cancelButton,
    okButton((modal) => {
      modal.remove();
      void applyChannels(
        list,
        rows.map((row) => row.mac),
        [...chosen],
      );
    }),
  ]);
}

export function openNetworkSettings(list: LocatorList, rows: readonly LocatorRow[]): void {
  QzToggle.register();
  const toggle = document.createElement(QzToggle.tagName) as QzToggle;
  toggle.id = "dhcp";
  const dhcpOn = frequent(rows, "dhcp") === "YES";
  toggle.setAttribute("checked", String(dhcpOn));
  const ip = textInput("ip", frequent(rows, "ip"), "e.g. 123.123.123.123");
  const subnet = textInput("subnet", frequent(rows, "subnet"), "e.g. 123.123.123.123/24");
  const gateway = textInput("default-gateway", frequent(rows, "defaultGateway"), "e.g. 123.123.123.1");
  const message = messageLine("alarm");
  const form = el("div", { id: "form" }, [
    labelLine("IP", ""),
    ip,
    labelLine("Subnet", ""),
    subnet,
    labelLine("Default Gateway", ""),
    gateway,
    message.element,
  ]);
  form.classList.toggle("hidden", dhcpOn);
  const isOn = () => toggle.getAttribute("checked") === "true";
  toggle.addEventListener("change", () => {
    form.classList.toggle("hidden", isOn());
    message.show(null);
  });
  for (const input of [ip, subnet, gateway]) input.addEventListener("input", () => message.show(null));
  const content = el("div", { className: "network-settings" }, [labelLine("DHCP"), toggle, form]);
  showFormModal(content, () => {}, [
    cancelButton,
    okButton((modal) => {
      const input = { dhcp: isOn(), ip: ip.value, subnet: subnet.value, gateway: gateway.value };
      const refusal = checkNetworkInput(input, rows.length);
      if (refusal !== null) {
        message.show(refusal);
        return;
      }
      modal.remove();
      void applyNetwork(list, rows, input);
    }),
  ]);
}

export function openHeartbeatSettings(list: LocatorList, rows: readonly LocatorRow[]): void {
  const address = textInput("heartbeat-address", frequent(rows, "heartbeatAddress"), "e.g. 123.123.123.123:12345");
  const interval = textInput("heartbeat-interval", frequent(rows, "heartbeatInterval"), "e.g. 5");
  const message = messageLine("alarm");
  for (const input of [address, interval]) input.addEventListener("input", () => message.show(null));
  const content = el("div", { className: "heartbeat-settings" }, [
    labelLine("NAT Address", ""),
    address,
    labelLine("NAT Heartbeat Interval", "(s):"),
    interval,
    message.element,
  ]);
  showFormModal(content, () => {}, [
    cancelButton,
    okButton((modal) => {
      const refusal = checkHeartbeatInput(address.value, interval.value);
      if (refusal !== null) {
        message.show(refusal);
        return;
      }
      modal.remove();
      void applyHeartbeat(list, rows, address.value, interval.value);
    }),
  ]);
}

export async function openFirmwareUpdate(list: LocatorList, rows: readonly LocatorRow[]): Promise<void> {
  const path = await dialog.open({
    title: "BIN",
    filters: [{ name: t("firmware-files"), extensions: ["bin"] }],
  });
  if (typeof path !== "string") return;
  await updateFirmware(list, rows, path);
}

export function confirmFactoryReset(list: LocatorList, rows: readonly LocatorRow[]): void {
  const content = el("div", { className: "danger" }, [
    i18nLabel("Are you sure you want to reset to the factory settings?"),
  ]);
  showMessageBox(content, [
    cancelButton,
    okButton((modal) => {
      modal.remove();
      void factoryResetLocators(
        list,
        rows.map((row) => row.mac),
      );
    }),
  ]);
}

// Opens the menu for the selection of the event at its pointer position.
export function showLocatorMenu(list: LocatorList, event: TableEventRecord): void {
  const rows = selectedRows(list, event.selected);
  if (rows.length === 0) return;
  const run = (action: () => unknown) => () => {
    Promise.resolve()
      .then(action)
      .catch((error: unknown) => console.error(error));
  };
  showEntriesMenu(event.x, event.y, [
    [{ id: "copy-mac", key: "Copy MAC", action: run(() => copyMac(rows)) }],
    [
      { id: "scan-channel", key: "context-menu-channel", action: run(() => openChannelSettings(list, rows)) },
      { id: "network", key: "context-menu-network", action: run(() => openNetworkSettings(list, rows)) },
      { id: "heartbeat", key: "context-menu-heartbeat", action: run(() => openHeartbeatSettings(list, rows)) },
    ],
    [{ id: "dfu", key: "context-menu-dfu", action: run(() => openFirmwareUpdate(list, rows)) }],
    [
      {
        id: "restart",
        key: "context-menu-restart",
        action: run(() =>
          restartLocators(
            list,
            rows.map((r) => r.mac),
          ),
        ),
      },
      { id: "reset-factory", key: "context-menu-reset-factory", action: run(() => confirmFactoryReset(list, rows)) },
    ],
  ]);
}
