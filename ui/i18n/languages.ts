// The language list in menu order: each entry's flag and native name.
import cnFlag from "flag-icons/flags/1x1/cn.svg?raw";
import deFlag from "flag-icons/flags/1x1/de.svg?raw";
import esFlag from "flag-icons/flags/1x1/es.svg?raw";
import frFlag from "flag-icons/flags/1x1/fr.svg?raw";
import itFlag from "flag-icons/flags/1x1/it.svg?raw";
import krFlag from "flag-icons/flags/1x1/kr.svg?raw";
import ruFlag from "flag-icons/flags/1x1/ru.svg?raw";
import usFlag from "flag-icons/flags/1x1/us.svg?raw";
import type { LangKey, Language } from "./types";

// Japan's flag is drawn here: a red disc filling the view box, nothing else.
export const JAPAN_FLAG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="12" fill="#ec2020"/></svg>';

// The icon files carry a document-wide id on their root and pretty-printing
// white space; a flag is inserted many times, so both go.
export function inlineFlag(svg: string): string {
  return svg
    .replace(/\s+id="flag-icons-[a-z-]+"/, "")
    .replace(/>\s+</g, "><")
    .trim();
}

function entry(key: LangKey, flag: string, nativeName: string): Language & { key: LangKey } {
  return Object.freeze({ key, html: `${flag} ${nativeName}` });
}

export const languages: readonly (Language & { key: LangKey })[] = Object.freeze([
  entry("zh-CN", inlineFlag(cnFlag), "简体中文"),
  entry("zh-TW", inlineFlag(cnFlag), "繁体中文"),
  entry("en-US", inlineFlag(usFlag), "English"),
  entry("es-ES", inlineFlag(esFlag), "Español"),
  entry("fr-FR", inlineFlag(frFlag), "Français"),
  entry("de-DE", inlineFlag(deFlag), "Deutsch"),
  entry("it-IT", inlineFlag(itFlag), "Italiano"),
  entry("ru-RU", inlineFlag(ruFlag), "Русский"),
  entry("ja-JP", JAPAN_FLAG, "日本語"),
  entry("ko-KR", inlineFlag(krFlag), "한국어"),
]);
