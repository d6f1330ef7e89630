// A widget label: a qz-i18n element showing the translation of `key`, with
// `values` filled into the text's {name} places.
export function i18nLabel(key: string, values: Readonly<Record<string, string | number>> = {}): HTMLElement {
  const label = document.createElement("qz-i18n");
  label.setAttribute("key", key);
  for (const [name, value] of Object.entries(values)) label.setAttribute(`data-${name}`, String(value));
  return label;
}
