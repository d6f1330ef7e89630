// Translations: the service, its element, the language list and the dictionary.
export { QzI18n, t, LANG_STORAGE_KEY } from "./qz-i18n";
export type { LangChangeCallback } from "./qz-i18n";
export { languages, JAPAN_FLAG } from "./languages";
export { dictionary, textTables, UNTRANSLATED_KEYS } from "./dictionary";
export type { DictionaryKey, I18nKey, UntranslatedKey } from "./dictionary";
export { LANG_KEYS } from "./types";
export type { Dictionary, LangKey, Language, TextRow, TextTable } from "./types";
