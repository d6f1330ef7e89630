// The page's one dictionary, merged from the tables of each area, and the
// typed translation keys.
import { commonTexts } from "./tables/common";
import { contextMenuTexts } from "./tables/context-menu";
import { deployTexts } from "./tables/deploy";
import { deviceTexts } from "./tables/device";
import { dialogTexts } from "./tables/dialog";
import { sidebarTexts } from "./tables/sidebar";
import { titlebarTexts } from "./tables/titlebar";
import type { TextRow, TextTable } from "./types";

// Messages of the drawing's plan elements: a picture the web view cannot
// draw, and floor sizes beyond the bound of the floor forms (1000 m).
const planElementTexts = {
  "picture-cannot-be-shown": {
    "zh-CN": "无法显示此图片文件",
    "zh-TW": "無法顯示此圖片檔案",
    "en-US": "This picture file cannot be shown",
    "es-ES": "Este archivo de imagen no se puede mostrar",
    "fr-FR": "Ce fichier image ne peut pas être affiché",
    "de-DE": "Diese Bilddatei kann nicht angezeigt werden",
    "it-IT": "Questo file immagine non può essere visualizzato",
    "ru-RU": "Этот файл изображения невозможно показать",
    "ja-JP": "この画像ファイルは表示できません",
    "ko-KR": "이 그림 파일을 표시할 수 없습니다",
  },
  "floor-width-too-large": {
    "zh-CN": "宽度不能超过 1000",
    "zh-TW": "寬度不能超過 1000",
    "en-US": "Width must be at most 1000",
    "es-ES": "El ancho debe ser como máximo 1000",
    "fr-FR": "La largeur doit être au plus 1000",
    "de-DE": "Die Breite darf höchstens 1000 betragen",
    "it-IT": "La larghezza deve essere al massimo 1000",
    "ru-RU": "Ширина должна быть не больше 1000",
    "ja-JP": "幅は 1000 以下にしてください",
    "ko-KR": "너비는 1000 이하여야 합니다",
  },
  "floor-height-too-large": {
    "zh-CN": "高度不能超过 1000",
    "zh-TW": "高度不能超過 1000",
    "en-US": "Height must be at most 1000",
    "es-ES": "El alto debe ser como máximo 1000",
    "fr-FR": "La hauteur doit être au plus 1000",
    "de-DE": "Die Höhe darf höchstens 1000 betragen",
    "it-IT": "L'altezza deve essere al massimo 1000",
    "ru-RU": "Высота должна быть не больше 1000",
    "ja-JP": "高さは 1000 以下にしてください",
    "ko-KR": "높이는 1000 이하여야 합니다",
  },
} satisfies TextTable;

// The tables in merge order; a later table would win on a repeated key.
export const textTables = Object.freeze({
  dialogTexts,
  titlebarTexts,
  sidebarTexts,
  contextMenuTexts,
  commonTexts,
  deviceTexts,
  deployTexts,
  planElementTexts,
});

export type DictionaryKey =
  | keyof typeof dialogTexts
  | keyof typeof titlebarTexts
  | keyof typeof sidebarTexts
  | keyof typeof contextMenuTexts
  | keyof typeof commonTexts
  | keyof typeof deviceTexts
  | keyof typeof deployTexts
  | keyof typeof planElementTexts;

export const dictionary: Readonly<Record<DictionaryKey, TextRow>> = Object.freeze({
  ...dialogTexts,
  ...titlebarTexts,
  ...sidebarTexts,
  ...contextMenuTexts,
  ...commonTexts,
  ...deviceTexts,
  ...deployTexts,
  ...planElementTexts,
});

// Keys that the page uses but that deliberately have no entry: every language
// shows the key itself.
export const UNTRANSLATED_KEYS = [
  "Failed to save project",
  "Failed to open project",
  "Name is required",
  "Width must be a positive integer",
  "Height must be a positive integer",
  "Width",
  "Size",
  "Save configuration timeout",
  "Saving...",
  "IP is invalid",
  "Subnet is invalid",
  "Default Gateway is invalid",
  "NAT Address and NAT Heartbeat Interval must be set together",
  "NAT Address is invalid",
  "NAT Heartbeat Interval must be a number between 0 and 60",
  "MAC must be valid",
  "Are you sure you want to reset to the factory settings?",
  "MAC",
  "SOS",
  "GSensors",
  "Height must be an integer",
  "Custom Data",
  "Upload GLB",
  "Remove GLB",
  // The deployment panel's address label and the lead-in of its placeholders.
  "URL:",
  "e.g. ",
] as const;

export type UntranslatedKey = (typeof UNTRANSLATED_KEYS)[number];

// Every key the page's code may pass to `t`.
export type I18nKey = DictionaryKey | UntranslatedKey;
