import { i18nLabel } from "./label";
import { QzModal } from "./modal";

export interface MessageBoxButton {
  // Translation key of the label; also the button's id unless `id` is given.
  text: string;
  // The button's id when it differs from its label's key (the device dialogs
  // name theirs "ok" and "cancel").
  id?: string;
  // "primary" or "danger" colours the button.
  className?: string;
  // Called with the modal when the button is clicked; only a callback that
  // calls the modal's remove() closes the dialog.
  callback?: (modal: QzModal) => void;
}

// Dialog content: a string is markup and must only ever be the program's own
// fixed markup (typically one qz-i18n); anything that comes from a document,
// the store or a device must arrive as a Node built with textContent.
export type DialogContent = string | Node;

interface Dialog {
  modal: QzModal;
  wire: () => void;
}

function buildDialog(content: DialogContent, buttons: readonly MessageBoxButton[]): Dialog {
  QzModal.register(); // its remove() is what makes the dialog leave cleanly
  const modal = document.createElement("qz-modal");
  modal.setAttribute("noaction", "true");
  const box = document.createElement("div");
  box.className = "modal-box";
  const body = document.createElement("div");
  body.className = "content";
  if (typeof content === "string") body.innerHTML = content;
  else body.append(content);
  const footer = document.createElement("div");
  footer.className = "footer";
  const wired: Array<() => void> = [];
  for (const entry of buttons) {
    const button = document.createElement("button");
    button.type = "button";
    button.id = entry.id ?? entry.text;
    if (entry.className !== undefined && entry.className !== "") button.className = entry.className;
    button.append(i18nLabel(entry.text));
    footer.append(button);
    wired.push(() => button.addEventListener("click", () => entry.callback?.(modal)));
  }
  box.append(body, footer);
  modal.append(box);
  return { modal, wire: () => wired.forEach((wire) => wire()) };
}

// Shows a modal message with one button per entry, in order.
export function showMessageBox(html: DialogContent, buttons: readonly MessageBoxButton[]): void {
  const { modal, wire } = buildDialog(html, buttons);
  wire();
  document.body.append(modal);
}

// Shows a modal form: after attaching it calls init with the modal, so the
// caller can find and wire its inputs, and only then wires the buttons.
export function showFormModal(
  html: DialogContent,
  init: (modal: QzModal) => void,
  buttons: readonly MessageBoxButton[],
): void {
  const { modal, wire } = buildDialog(html, buttons);
  document.body.append(modal);
  init(modal);
  wire();
}
