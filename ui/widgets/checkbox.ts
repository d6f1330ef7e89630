import { defineOnce } from "./define";
import { classList, flagOn, flagText } from "./flags";
import { i18nLabel } from "./label";

const SVG_NS = "http://www.w3.org/2000/svg";

function glyph(kind: "check" | "dash"): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("fill", "none");
  svg.setAttribute("stroke", "currentColor");
  svg.setAttribute("stroke-width", "2");
  svg.setAttribute("stroke-linecap", "round");
  svg.setAttribute("stroke-linejoin", "round");
  svg.setAttribute("aria-hidden", "true");
  if (kind === "check") {
    const line = document.createElementNS(SVG_NS, "polyline");
    line.setAttribute("points", "3.7 14.3 9.6 19 20.3 5");
    svg.append(line);
  } else {
    const line = document.createElementNS(SVG_NS, "line");
    line.setAttribute("x1", "5");
    line.setAttribute("y1", "12");
    line.setAttribute("x2", "19");
    line.setAttribute("y2", "12");
    svg.append(line);
  }
  svg.dataset.glyph = kind;
  return svg;
}

// A check box with a third, indeterminate look. `checked` and `indeterminate`
// live only in the attributes; a click (unless `noaction` is "true") flips
// `checked` and raises "change", leaving `indeterminate` to the owner.
export class QzCheckbox extends HTMLElement {
  static readonly tagName = "qz-checkbox";

  static register(): void {
    defineOnce(QzCheckbox.tagName, QzCheckbox);
  }

  static get observedAttributes(): string[] {
    return ["checked", "indeterminate"];
  }

  private attached = false;
  private box: HTMLElement | null = null;

  constructor() {
    super();
    this.addEventListener("click", (event) => {
      if (flagOn(this, "noaction")) return;
      event.preventDefault();
      event.stopPropagation();
      const next = !flagOn(this, "checked");
      this.setAttribute("checked", flagText(next));
      this.dispatchEvent(new CustomEvent<boolean>("change", { detail: next, bubbles: true, composed: true }));
    });
  }

  get checked(): boolean {
    return flagOn(this, "checked");
  }

  get indeterminate(): boolean {
    return flagOn(this, "indeterminate");
  }

  connectedCallback(): void {
    this.classList.add(QzCheckbox.tagName);
    const box = document.createElement("div");
    box.classList.add("qz-checkbox-content", ...classList(this.getAttribute("box-class")));
    const children: HTMLElement[] = [box];
    const key = this.getAttribute("label") ?? "";
    if (key !== "") {
      const label = document.createElement("span");
      const labelClass = this.getAttribute("label-class");
      if (labelClass !== null && labelClass !== "") label.className = labelClass;
      label.append(i18nLabel(key));
      children.push(label);
    }
    this.replaceChildren(...children);
    this.box = box;
    this.attached = true;
    this.draw();
  }

  disconnectedCallback(): void {
    this.attached = false;
  }

  attributeChangedCallback(): void {
    if (this.attached) this.draw();
  }

  private draw(): void {
    if (this.box === null) return;
    if (this.indeterminate) this.box.replaceChildren(glyph("dash"));
    else if (this.checked) this.box.replaceChildren(glyph("check"));
    else this.box.replaceChildren();
  }
}
