// The translation service and the element `qz-i18n`, which shows its key's
// text in the current language and follows every language switch.
import { QzDropdown } from "../widgets/dropdown";
import type { I18nKey } from "./dictionary";
import type { Dictionary, Language } from "./types";

// Local-storage key of the language the user chose last.
export const LANG_STORAGE_KEY = "__QzI18n__";

export type LangChangeCallback = () => void;

function readStoredLang(): string | null {
  try {
    return window.localStorage.getItem(LANG_STORAGE_KEY);
  } catch {
    // Storage switched off or unreachable: behave as if nothing was stored.
    return null;
  }
}

function storeLang(key: string): void {
  try {
    window.localStorage.setItem(LANG_STORAGE_KEY, key);
  } catch (error) {
    console.error("cannot store the language choice", error);
  }
}

export class QzI18n extends HTMLElement {
  static readonly tagName = "qz-i18n";

  static #current = "zh-CN";
  static #langs: readonly Language[] = [];
  static #dictionary: Dictionary = {};
  static #attached = new Set<QzI18n>();
  static #onChange: LangChangeCallback = () => {};

  // The current language key.
  static get current(): string {
    return QzI18n.#current;
  }

  // The language list given to `init`, in menu order.
  static get langs(): readonly Language[] {
    return QzI18n.#langs;
  }

  // The text of `key` in the current language; the key itself when the
  // dictionary has no entry or no (or an empty) text for the language.
  static t(key: I18nKey): string {
    return QzI18n.lookup(key);
  }

  // The same lookup for keys that only arrive at run time (attribute values,
  // option texts, numbers used as labels).
  static lookup(key: string): string {
    const dictionary = QzI18n.#dictionary;
    if (!Object.hasOwn(dictionary, key)) return key;
    const row = dictionary[key];
    if (row === undefined || !Object.hasOwn(row, QzI18n.#current)) return key;
    const text = row[QzI18n.#current];
    return typeof text === "string" && text !== "" ? text : key;
  }

  static init(languages: readonly Language[], dictionary: Dictionary, onChange?: LangChangeCallback): void {
    QzI18n.#langs = languages;
    QzI18n.#dictionary = dictionary;
    const stored = readStoredLang();
    const first = languages[0];
    if (stored !== null && stored !== "") QzI18n.#current = stored;
    else if (first !== undefined) QzI18n.#current = first.key;
    QzI18n.#onChange = onChange ?? (() => {});
    if (onChange !== undefined) onChange();
  }

  // Registers `qz-dropdown` and `qz-i18n`, each unless already defined.
  static register(): void {
    if (customElements.get(QzDropdown.tagName) === undefined) QzDropdown.register();
    if (customElements.get(QzI18n.tagName) === undefined) customElements.define(QzI18n.tagName, QzI18n);
  }

  static setLang(key: string): void {
    storeLang(key);
    QzI18n.#current = key;
    QzI18n.update();
    QzI18n.#onChange();
  }

  // Re-renders every attached element, shown or not.
  static update(): void {
    for (const element of QzI18n.#attached) element.#render();
  }

  connectedCallback(): void {
    this.#render();
    QzI18n.#attached.add(this);
  }

  disconnectedCallback(): void {
    this.textContent = "";
    QzI18n.#attached.delete(this);
  }

  // Always plain text: a key without an entry may come from anywhere. A
  // {name} in the text takes the element's `data-name` attribute, so a
  // message that names numbers follows a language switch as well; a place
  // without its attribute stays as written.
  #render(): void {
    const text = QzI18n.lookup(this.getAttribute("key") ?? "");
    this.textContent = text.replace(
      /\{([a-z]+)\}/g,
      (place, name: string) => this.getAttribute(`data-${name}`) ?? place,
    );
  }
}

// Shorthand for the service's lookup.
export function t(key: I18nKey): string {
  return QzI18n.t(key);
}
