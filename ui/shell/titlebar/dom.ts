// Small builders for the title bar's markup. Icons are the program's own SVG
// markup; every text that may come from outside goes in as textContent.

export interface ElementOptions {
  id?: string;
  className?: string;
  // Extra attributes, set as given.
  attrs?: Readonly<Record<string, string>>;
  // The program's own SVG markup, put in before the children.
  icon?: string;
  // Plain text, put in after the icon.
  text?: string;
}

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  options: ElementOptions = {},
  children: readonly Node[] = [],
): HTMLElementTagNameMap[K] {
  const element = document.createElement(tag);
  if (options.id !== undefined) element.id = options.id;
  if (options.className !== undefined) element.className = options.className;
  for (const [name, value] of Object.entries(options.attrs ?? {})) element.setAttribute(name, value);
  if (options.icon !== undefined) element.insertAdjacentHTML("beforeend", options.icon);
  if (options.text !== undefined) element.append(document.createTextNode(options.text));
  element.append(...children);
  return element;
}

// A plain button (never a form's submit button).
export function button(options: ElementOptions = {}, children: readonly Node[] = []): HTMLButtonElement {
  const element = el("button", options, children);
  element.type = "button";
  return element;
}

// A `qz-i18n` label showing the translation of `key`.
export function label(key: string): HTMLElement {
  const element = document.createElement("qz-i18n");
  element.setAttribute("key", key);
  return element;
}

export function separator(): HTMLElement {
  return el("div", { className: "titlebar-separator" });
}
