// Small builders for the device dialogs. Prefilled texts are set as values,
// labels are qz-i18n keys: nothing from a device becomes markup.
import type { I18nKey } from "../i18n/dictionary";
import { QzContextMenu } from "../widgets/context-menu";
import { i18nLabel } from "../widgets/label";
import type { MessageBoxButton } from "../widgets/message-box";
import type { QzModal } from "../widgets/modal";

// The two buttons of every device dialog: "Cancel" (id "cancel") closes it
// with no effect, "OK" (id "ok") runs the dialog's action.
export const cancelButton: MessageBoxButton = Object.freeze({
  text: "Cancel",
  id: "cancel",
  callback: (modal: QzModal) => modal.remove(),
});

export const okButton = (callback: (modal: QzModal) => void): MessageBoxButton => ({
  text: "OK",
  id: "ok",
  className: "primary",
  callback,
});

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  props: Partial<Record<"id" | "className" | "placeholder" | "value", string>> = {},
  children: (Node | string)[] = [],
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (value !== undefined) (element as unknown as Record<string, string>)[name] = value;
  }
  element.append(...children);
  return element;
}

// "Label:" as a line of its own.
export function labelLine(key: I18nKey, suffix = ":"): HTMLElement {
  return el("div", { className: "form-label" }, [i18nLabel(key), suffix]);
}

export function textInput(id: string, value: string, placeholder = ""): HTMLInputElement {
  const input = el("input", { id, className: "form-control", placeholder });
  input.type = "text";
  input.value = value;
  return input;
}

// A message line; shows one key at a time, or nothing. A line of another
// class takes the class "danger" while it shows a refusal; a "danger" line
// keeps its class throughout.
export function messageLine(className: string, id?: string): { element: HTMLElement; show(key: I18nKey | null): void } {
  const element = el("div", id === undefined ? { className } : { className, id });
  const alwaysDanger = element.classList.contains("danger");
  return {
    element,
    show(key) {
      element.replaceChildren(...(key === null ? [] : [i18nLabel(key)]));
      if (!alwaysDanger) element.classList.toggle("danger", key !== null);
    },
  };
}

export interface MenuEntry {
  id: string;
  key: I18nKey;
  action: () => void;
}

// A context menu at (x, y): groups of entries with dividers between them.
export function showEntriesMenu(x: number, y: number, groups: readonly (readonly MenuEntry[])[]): QzContextMenu {
  QzContextMenu.register();
  const menu = document.createElement(QzContextMenu.tagName) as QzContextMenu;
  menu.style.zIndex = "10000";
  const actions: (() => void)[] = [];
  groups.forEach((group, index) => {
    if (index > 0) {
      menu.append(el("div", { className: "qz-dropdown-menu-divider" }));
      actions.push(() => {});
    }
    for (const entry of group) {
      const item = el("div", { id: entry.id, className: "qz-dropdown-menu-item" }, [i18nLabel(entry.key)]);
      menu.append(item);
      actions.push(entry.action);
    }
  });
  menu.show(x, y, (index) => actions[index]?.());
  document.body.append(menu);
  return menu;
}
