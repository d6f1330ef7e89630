// Shared shapes of the translation service: language keys, rows of texts and
// the language list.

// The ten languages of the page, in menu order.
export const LANG_KEYS = [
  "zh-CN",
  "zh-TW",
  "en-US",
  "es-ES",
  "fr-FR",
  "de-DE",
  "it-IT",
  "ru-RU",
  "ja-JP",
  "ko-KR",
] as const;

export type LangKey = (typeof LANG_KEYS)[number];

// Languages in which a text may be missing; every other language must have one.
export type OptionalLang = "ja-JP" | "ko-KR";

// One key's texts, by language.
export type TextRow = Readonly<Record<Exclude<LangKey, OptionalLang>, string>> &
  Readonly<Partial<Record<OptionalLang, string>>>;

// A group of keys of one area of the page.
export type TextTable = Readonly<Record<string, TextRow>>;

// What the service is given: translation key -> language key -> text. Any
// language key is accepted here because the stored choice is never checked.
export type Dictionary = Readonly<Record<string, Readonly<Partial<Record<string, string>>>>>;

// One entry of the language menu: the key and the flag's drawing, one blank
// and the language's native name.
export interface Language {
  readonly key: string;
  readonly html: string;
}
