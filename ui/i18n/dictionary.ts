// The page's one dictionary, merged from the tables of each area, and the
// typed translation keys.
import { commonTexts } from "./tables/common";
import { contextMenuTexts } from "./tables/context-menu";
import { deployTexts } from "./tables/deploy";
import { deviceTexts } from "./tables/device";
import { dialogTexts } from "./tables/dialog";
import { planElementTexts } from "./tables/plan-elements";
import { sidebarTexts } from "./tables/sidebar";
import { titlebarTexts } from "./tables/titlebar";
import type { TextRow } from "./types";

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
