// The page's widget set and shared helpers.
import { QzCheckbox } from "./checkbox";
import { QzContextMenu } from "./context-menu";
import { QzDropdown } from "./dropdown";
import { QzEditable } from "./editable";
import { QzModal } from "./modal";
import { QzTable } from "./table";
import { QzToggle } from "./toggle";

export { QzCheckbox } from "./checkbox";
export { QzContextMenu, OUTSIDE_CLICK_GUARD_MS, type ContextMenuCallback } from "./context-menu";
export { QzDropdown } from "./dropdown";
export { QzEditable, editableValue } from "./editable";
export { QzModal } from "./modal";
export { QzToggle } from "./toggle";
export { showMessageBox, showFormModal, type MessageBoxButton, type DialogContent } from "./message-box";
export { fileToDataUrl, pickFile } from "./files";
export { formatByteSize } from "./byte-size";
export { formatShortcut } from "./shortcut";
export { mostFrequent } from "./most-frequent";
export { roundDecimals } from "./round-decimals";
export { childIndexOf } from "./child-index";
export { flagOn, flagText } from "./flags";
export { iconNodes } from "./icon-nodes";

// The widgets the page registers at start-up, in this order. The dropdown is
// not among them: its first user, the language menu's element
// (`QzI18n.register`), registers it before them.
export const WIDGETS: readonly (readonly [name: string, widget: { register(): void }])[] = [
  ["qz-context-menu", QzContextMenu],
  ["qz-editable", QzEditable],
  ["qz-table", QzTable],
  ["qz-modal", QzModal],
  ["qz-toggle", QzToggle],
  ["qz-checkbox", QzCheckbox],
];

// Registers each of them whose element is not defined yet; calling it again
// is harmless.
export function registerWidgets(): void {
  for (const [name, widget] of WIDGETS) {
    if (customElements.get(name) === undefined) widget.register();
  }
}

declare global {
  interface HTMLElementTagNameMap {
    "qz-dropdown": QzDropdown;
    "qz-context-menu": QzContextMenu;
    "qz-editable": QzEditable;
    "qz-modal": QzModal;
    "qz-toggle": QzToggle;
    "qz-checkbox": QzCheckbox;
  }
}
