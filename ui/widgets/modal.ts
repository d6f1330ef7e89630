import { defineOnce } from "./define";
import { flagOn } from "./flags";

// Longest fade the removal waits for when the style sheet names none that can
// be read back; beyond it the element leaves the page regardless.
const FADE_FALLBACK_MS = 300;
const FADE_MARGIN_MS = 50;

function longestTransitionMs(element: Element): number {
  const style = getComputedStyle(element);
  const seconds = (list: string): number[] =>
    list.split(",").map((part) => {
      const text = part.trim();
      const value = Number.parseFloat(text);
      if (!Number.isFinite(value)) return 0;
      return text.endsWith("ms") ? value / 1000 : value;
    });
  const durations = seconds(style.transitionDuration || "0s");
  const delays = seconds(style.transitionDelay || "0s");
  let longest = 0;
  durations.forEach((duration, i) => {
    longest = Math.max(longest, duration + (delays[i % delays.length] ?? 0));
  });
  return longest * 1000;
}

// A full-window backdrop that centres its content and fades in. Unless
// `noaction` is "true", a click on the backdrop itself closes it. `remove()`
// empties it at once and takes it off the page when the fade-out ends.
export class QzModal extends HTMLElement {
  static readonly tagName = "qz-modal";

  static register(): void {
    defineOnce(QzModal.tagName, QzModal);
  }

  private removing = false;

  constructor() {
    super();
    this.addEventListener("click", (event) => {
      if (event.target === this && !flagOn(this, "noaction")) this.remove();
    });
  }

  connectedCallback(): void {
    this.classList.add(QzModal.tagName);
    requestAnimationFrame(() => {
      if (this.isConnected && !this.removing) this.classList.add("showing");
    });
  }

  override remove(): void {
    this.replaceChildren();
    if (this.removing) return;
    this.removing = true;
    const wasShowing = this.classList.contains("showing");
    this.classList.remove("showing");
    // The fading backdrop must not catch clicks meant for the page below it.
    this.style.pointerEvents = "none";
    const fade = this.isConnected && wasShowing ? longestTransitionMs(this) : 0;
    if (fade <= 0) {
      super.remove();
      return;
    }
    let done = false;
    const finish = (): void => {
      if (done) return;
      done = true;
      this.removeEventListener("transitionend", onEnd);
      this.removeEventListener("transitioncancel", onEnd);
      clearTimeout(timer);
      super.remove();
    };
    const onEnd = (event: Event): void => {
      if (event.target === this) finish();
    };
    this.addEventListener("transitionend", onEnd);
    this.addEventListener("transitioncancel", onEnd);
    // A transition that never runs (hidden page, no style sheet) fires no end
    // event; the element still leaves.
    const timer = setTimeout(finish, Math.max(fade, FADE_FALLBACK_MS) + FADE_MARGIN_MS);
  }
}
