// A widget label: a qz-i18n element showing the translation of `key`.
export function i18nLabel(key: string): HTMLElement {
  const label = document.createElement("qz-i18n");
  label.setAttribute("key", key);
  return label;
}
