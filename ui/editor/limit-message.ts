// Tells the user that an element was not added because the floor or the
// project holds as much as the editor draws (the text names the limit).

import { showMessageBox } from "../widgets/message-box";

export function tellLimitReached(reason: string): void {
  const text = document.createElement("div");
  text.textContent = reason;
  showMessageBox(text, [{ text: "OK", className: "primary", callback: (modal) => modal.remove() }]);
}
