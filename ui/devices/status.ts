// The Status and Datetime cells of the device lists. A status is either a
// translation key shown with a colour class, or a text as a device sent it.
import dayjs from "dayjs";
import type { I18nKey } from "../i18n/dictionary";

export type StatusClass = "warning" | "success" | "danger" | "error";

export interface StatusMark {
  readonly key: I18nKey;
  readonly cls: StatusClass;
}

// A mark, a device's own text, or nothing yet.
export type Status = StatusMark | string;

export const mark = (key: I18nKey, cls: StatusClass): StatusMark => Object.freeze({ key, cls });

// Local time as the Datetime cell shows it.
export function timestamp(at: Date | number = Date.now()): string {
  return dayjs(at).format("YYYY-MM-DD HH:mm:ss");
}

// The cell content of a status: a qz-i18n label for a mark (its key set as an
// attribute, never parsed), plain text otherwise.
export function statusCell(status: Status): string | HTMLElement {
  if (typeof status === "string") return status;
  const label = document.createElement("qz-i18n");
  label.setAttribute("key", status.key);
  label.className = status.cls;
  return label;
}
