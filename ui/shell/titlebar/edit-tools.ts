// What the property editors use of the title bar: its edit area, the lock
// button's padlock and the click on a field's label; and the kind it shows.
import { lockedIcon, unlockedIcon } from "../../icons";
import type { TitlebarEditKind } from "../../platform/events";
import { state } from "./state";

// The kind of the last `TITLEBAR_EDIT`; "none" before the first.
export function getTitlebarEditType(): TitlebarEditKind {
  return state.kind;
}

// A click on `labelElement` puts the focus into the element that follows it
// and selects that element's whole text.
export function bindEditableLabel(labelElement: HTMLElement): void {
  labelElement.addEventListener("click", () => {
    const target = labelElement.nextElementSibling;
    if (!(target instanceof HTMLElement)) return;
    target.focus();
    const selection = window.getSelection();
    if (!selection) return;
    const range = document.createRange();
    range.selectNodeContents(target);
    selection.removeAllRanges();
    selection.addRange(range);
  });
}

// The lock button's padlock: closed while the shown element(s) are locked.
export function setLockIcon(locked: boolean): void {
  if (state.parts) state.parts.lock.innerHTML = locked ? lockedIcon : unlockedIcon;
}

// The area the property editors fill.
export function titlebarEditArea(): HTMLElement | undefined {
  return state.parts?.editArea;
}
