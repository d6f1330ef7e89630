// The page's widget set and shared helpers.
import { QzCheckbox } from "./checkbox";
import { QzContextMenu } from "./context-menu";
import { QzDropdown } from "./dropdown";
import { QzEditable } from "./editable";
import { QzModal } from "./modal";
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

// Registers every widget of this folder, each only if no element of its name
// is defined yet; calling it again, or after QzDropdown.register(), is harmless.
export function registerWidgets(): void {
  QzDropdown.register();
  QzContextMenu.register();
  QzEditable.register();
  QzModal.register();
  QzToggle.register();
  QzCheckbox.register();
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
