// The tag menu of the list's selection and its three dialogs. Each command
// waits its turn in the one tag-command queue; its rows show "In queue" until
// it starts.
import type { I18nKey } from "../i18n/dictionary";
import { chevronDownIcon } from "../icons";
import { QzDropdown } from "../widgets/dropdown";
import { iconNodes } from "../widgets/icon-nodes";
import { showFormModal } from "../widgets/message-box";
import { mostFrequent } from "../widgets/most-frequent";
import type { TableEventRecord } from "../widgets/table";
import { cancelButton, el, labelLine, okButton, messageLine, showEntriesMenu, textInput } from "./dialog-parts";
import { payloadFits } from "./tag-command";
import {
  CUSTOM_DATA_PATTERN,
  HEIGHT_PATTERN,
  configurePayload,
  customDataPayload,
  heightPayload,
  powerLevels,
  rateTable,
  tagChannels,
} from "./tag-codecs";
import {
  SENDING,
  channelGroups,
  queueTagCommand,
  runChunked,
  runConfigure,
  type QueuedTagCommand,
} from "./tag-commands";
import type { TagList, TagRow } from "./tag-list";

function selectedRows(list: TagList, indices: readonly number[]): TagRow[] {
  return indices
    .map((i) => list.rows[i])
    .filter((row): row is TagRow => row !== undefined)
    .map((row) => ({ ...row }));
}

// The fields that hold a plain text or number.
type TextField = { [K in keyof TagRow]: TagRow[K] extends string | number ? K : never }[keyof TagRow];

const frequentText = (rows: readonly TagRow[], field: TextField) =>
  String(mostFrequent(rows.map((r) => r[field])) ?? "");

// A value picker: its trigger shows the value, its menu the choices.
function picker(
  key: I18nKey,
  id: string,
  choices: readonly string[],
  initial: string,
): { element: HTMLElement; value(): string } {
  QzDropdown.register();
  let value = initial;
  const text = el("span", {}, [value]);
  const trigger = el("button", { id, className: "form-control" }, [text, ...iconNodes(chevronDownIcon)]);
  trigger.type = "button";
  const menu = el(
    "div",
    { className: "qz-dropdown-menu" },
    choices.map((choice) => el("div", { className: "qz-dropdown-menu-item" }, [choice])),
  );
  const dropdown = document.createElement(QzDropdown.tagName) as QzDropdown;
  dropdown.append(trigger, menu);
  dropdown.addEventListener("select", (event) => {
    const index = (event as CustomEvent<number>).detail;
    const choice = choices[index];
    if (choice === undefined) return;
    value = choice;
    text.textContent = choice;
  });
  return { element: el("div", { className: "form-field" }, [labelLine(key), dropdown]), value: () => value };
}

// The prefill of a picker: the selection's most frequent text when it is one
// of the choices, else the default (a rate without a code is never offered).
const prefill = (text: string, choices: readonly string[], fallback: string) =>
  choices.includes(text) ? text : fallback;

export function openTagConfigure(list: TagList, rows: readonly TagRow[]): void {
  const channels = tagChannels.map(String);
  const rates = [...rateTable.keys()].map(String);
  const powers = powerLevels.map(String);
  const channel = picker(
    "Channel",
    "selected-channel",
    channels,
    prefill(frequentText(rows, "channel"), channels, "2402"),
  );
  const rate = picker("Frequency", "selected-frequency", rates, prefill(frequentText(rows, "frequency"), rates, "10"));
  const power = picker("Power", "selected-power", powers, prefill(frequentText(rows, "power"), powers, "0"));
  const content = el("div", { className: "tag-configure" }, [channel.element, rate.element, power.element]);
  // The command once OK has put it in the queue; the dialog stays open until
  // every group has been sent, and a Cancel before then withdraws it.
  let queued: QueuedTagCommand | null = null;
  const macs = rows.map((r) => r.mac);
  showFormModal(content, () => {}, [
    {
      ...cancelButton,
      callback: (modal) => {
        queued?.withdraw();
        modal.remove();
      },
    },
    okButton((modal) => {
      const payload = configurePayload(Number(channel.value()), Number(rate.value()), Number(power.value()));
      if (payload === null || queued !== null) return;
      const command = queueTagCommand(list, macs, () => {
        for (const mac of macs) list.setStatus(mac, SENDING, true);
        return runConfigure(list, channelGroups(rows), payload, () => modal.remove());
      });
      queued = command;
      command.done.catch((error: unknown) => {
        // A failed send leaves the dialog open: OK may try again.
        if (queued === command) queued = null;
        console.error("configure", error);
      });
    }),
  ]);
}

// Height and Send Custom Data share their dialog's shape: one input checked as
// it is typed, and a run in the background once accepted.
function openChunkedCommand(
  list: TagList,
  rows: readonly TagRow[],
  field: { key: I18nKey; id: string; value: string; pattern: RegExp; refusal: I18nKey },
  payloadOf: (text: string) => number[] | null,
  tooLong: (payload: number[]) => I18nKey | null,
): void {
  const input = textInput(field.id, field.value);
  const message = messageLine("danger", "height-error");
  input.addEventListener("input", () => message.show(field.pattern.test(input.value) ? null : field.refusal));
  const content = el("div", {}, [labelLine(field.key), input, message.element]);
  showFormModal(content, () => {}, [
    cancelButton,
    okButton((modal) => {
      const payload = payloadOf(input.value);
      if (payload === null) {
        message.show(field.refusal);
        return;
      }
      const refusal = tooLong(payload);
      if (refusal !== null) {
        message.show(refusal);
        return;
      }
      modal.remove();
      queueTagCommand(
        list,
        rows.map((r) => r.mac),
        () => runChunked(list, channelGroups(rows), payload),
      ).done.catch((error: unknown) => console.error("tag command", error));
    }),
  ]);
}

export function openTagHeight(list: TagList, rows: readonly TagRow[]): void {
  const shown = frequentText(rows, "height");
  openChunkedCommand(
    list,
    rows,
    {
      key: "Height",
      id: "height",
      value: shown === "" ? "0" : shown,
      pattern: HEIGHT_PATTERN,
      refusal: "Height must be an integer",
    },
    heightPayload,
    () => null,
  );
}

export function openTagCustomData(list: TagList, rows: readonly TagRow[]): void {
  openChunkedCommand(
    list,
    rows,
    {
      key: "Custom Data",
      id: "custom-data",
      value: "",
      pattern: CUSTOM_DATA_PATTERN,
      refusal: "Custom Data must be a hexadecimal string.",
    },
    customDataPayload,
    (payload) => (payloadFits(payload.length) ? null : "Custom Data is too long"),
  );
}

export function showTagMenu(list: TagList, event: TableEventRecord): void {
  const rows = selectedRows(list, event.selected);
  if (rows.length === 0) return;
  showEntriesMenu(event.x, event.y, [
    [
      { id: "configure", key: "Configure", action: () => openTagConfigure(list, rows) },
      { id: "height", key: "Height", action: () => openTagHeight(list, rows) },
      { id: "send-custom-data", key: "Send Custom Data", action: () => openTagCustomData(list, rows) },
    ],
  ]);
}
