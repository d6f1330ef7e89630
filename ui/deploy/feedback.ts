// A button's passing feedback: a state class and a text for a while, with
// the button disabled meanwhile; then its own content and state come back.
// And the rule that a button's action does not run twice at once.
import type { I18nKey } from "../i18n/dictionary";
import { i18nLabel } from "../widgets/label";

export const FEEDBACK_MS = 3000;

export type FeedbackClass = "bg-success" | "bg-error";

const pending = new WeakMap<HTMLButtonElement, Node[]>();

// The button's own content, remembered before the first feedback replaced it.
function ownContent(button: HTMLButtonElement): Node[] {
  return pending.get(button) ?? [...button.childNodes];
}

// Marks the button as working; resolves nothing, `showFeedback` ends it.
export function startProcessing(button: HTMLButtonElement): void {
  if (!pending.has(button)) pending.set(button, [...button.childNodes]);
  button.disabled = true;
  button.classList.add("bg-processing");
}

export function showFeedback(button: HTMLButtonElement, className: FeedbackClass, key: I18nKey): Promise<void> {
  const content = ownContent(button);
  pending.set(button, content);
  button.disabled = true;
  button.classList.remove("bg-processing");
  button.classList.add(className);
  button.replaceChildren(i18nLabel(key));
  return new Promise((resolve) => {
    setTimeout(() => {
      button.classList.remove("bg-success", "bg-error");
      button.replaceChildren(...content);
      pending.delete(button);
      button.disabled = false;
      resolve();
    }, FEEDBACK_MS);
  });
}

const running = new WeakSet<Element>();

// Runs the button's action unless its previous one is still running; resolves
// with undefined for a click that was not taken.
export async function exclusive<T>(button: Element, action: () => Promise<T>): Promise<T | undefined> {
  if (running.has(button)) return undefined;
  running.add(button);
  try {
    return await action();
  } finally {
    running.delete(button);
  }
}
