import { defineOnce } from "./define";

// The value of an editor's text: trimmed text, or with type "number" the whole
// text read as a JavaScript number (decimal with sign, fraction and exponent,
// Infinity, 0x/0o/0b integers; empty text is 0, anything else NaN).
export function editableValue(text: string, type: string | null): string | number {
  const trimmed = text.trim();
  return type === "number" ? Number(trimmed) : trimmed;
}

// An inline single-line plain-text editor. Every loss of focus raises "change"
// (not bubbling) with the value as detail, changed or not; the owner validates.
export class QzEditable extends HTMLElement {
  static readonly tagName = "qz-editable";

  static register(): void {
    defineOnce(QzEditable.tagName, QzEditable);
  }

  constructor() {
    super();
    this.addEventListener("keydown", (event) => {
      // Enter ends editing; while an input method composes, Enter belongs to it.
      if (event.key !== "Enter" || event.isComposing) return;
      event.preventDefault();
      this.blur();
    });
    this.addEventListener("blur", () => {
      this.dispatchEvent(new CustomEvent<string | number>("change", { detail: this.value }));
      window.getSelection()?.removeAllRanges();
    });
  }

  get value(): string | number {
    return editableValue(this.textContent ?? "", this.getAttribute("type"));
  }

  connectedCallback(): void {
    this.classList.add(QzEditable.tagName);
    this.setAttribute("contenteditable", "plaintext-only");
  }
}
