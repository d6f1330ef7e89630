import { defineOnce } from "./define";
import { classList, flagOn, flagText } from "./flags";
import { i18nLabel } from "./label";

interface ToggleClasses {
  indicator: string[];
  indicatorChecked: string[];
  bg: string[];
  bgChecked: string[];
}

function attributeClasses(element: Element, name: string, fallback: string): string[] {
  return classList(element.hasAttribute(name) ? element.getAttribute(name) : fallback);
}

// An on/off switch: a track holding a knob, then a label. A click (unless
// `noaction` is "true") flips it, writes `checked` and raises "change" with
// the new state; writing `checked` drives it too.
export class QzToggle extends HTMLElement {
  static readonly tagName = "qz-toggle";

  static register(): void {
    defineOnce(QzToggle.tagName, QzToggle);
  }

  static get observedAttributes(): string[] {
    return ["checked"];
  }

  private state = false;
  private attached = false;
  private classes: ToggleClasses = { indicator: [], indicatorChecked: [], bg: [], bgChecked: [] };
  private track: HTMLElement | null = null;
  private knob: HTMLElement | null = null;

  constructor() {
    super();
    this.addEventListener("click", (event) => {
      if (flagOn(this, "noaction")) return;
      event.preventDefault();
      event.stopPropagation();
      const next = !this.state;
      this.state = next;
      this.setAttribute("checked", flagText(next));
      this.draw();
      this.dispatchEvent(new CustomEvent<boolean>("change", { detail: next, bubbles: true, composed: true }));
    });
  }

  get checked(): boolean {
    return this.state;
  }

  connectedCallback(): void {
    this.classes = {
      indicator: attributeClasses(this, "indicator-class", "toggle-indicator"),
      indicatorChecked: attributeClasses(this, "indicator-checked-class", "toggle-indicator-checked"),
      bg: attributeClasses(this, "bg-class", "toggle-bg"),
      bgChecked: attributeClasses(this, "bg-checked-class", "toggle-bg-checked"),
    };
    this.state = flagOn(this, "checked");
    const track = document.createElement("div");
    const knob = document.createElement("div");
    track.append(knob);
    const label = document.createElement("span");
    label.className = this.hasAttribute("label-class") ? (this.getAttribute("label-class") ?? "") : "toggle-label";
    label.append(i18nLabel(this.getAttribute("label") ?? ""));
    this.replaceChildren(track, label);
    this.track = track;
    this.knob = knob;
    this.attached = true;
    this.draw();
  }

  disconnectedCallback(): void {
    this.attached = false;
  }

  attributeChangedCallback(name: string, _old: string | null, value: string | null): void {
    if (name !== "checked" || !this.attached) return;
    this.state = value === "true";
    this.draw();
  }

  private draw(): void {
    if (this.track === null || this.knob === null) return;
    const { indicator, indicatorChecked, bg, bgChecked } = this.classes;
    this.knob.className = [...indicator, ...(this.state ? indicatorChecked : [])].join(" ");
    this.track.className = [...bg, ...(this.state ? bgChecked : [])].join(" ");
  }
}
