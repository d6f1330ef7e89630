// The order in which the page starts: what runs when the script loads and what
// runs when the document has loaded. Modules that are not there yet are
// reached through their hooks, whose defaults do nothing.
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import { platformName } from "../platform/bridge";
import { wireButtons } from "./dispatcher";
import { hooks, type PageHooks } from "./registry";

// The widgets registered after `QzI18n.register`, in this order.
export const WIDGET_HOOKS: readonly (readonly [name: string, hook: keyof PageHooks & `registerQz${string}`])[] = [
  ["qz-context-menu", "registerQzContextMenu"],
  ["qz-editable", "registerQzEditable"],
  ["qz-table", "registerQzTable"],
  ["qz-modal", "registerQzModal"],
  ["qz-toggle", "registerQzToggle"],
  ["qz-checkbox", "registerQzCheckbox"],
];

let platform = "";

// The platform name read at start-up ("macos" is the only value tested).
export function startupPlatform(): string {
  return platform;
}

function registerWidgets(): void {
  QzI18n.register();
  for (const [name, hook] of WIDGET_HOOKS) {
    if (customElements.get(name) === undefined) hooks[hook]();
  }
}

// Runs once, when the page's script loads (after the document was parsed and
// before its loaded notification).
export function startPage(doc: Document = document): void {
  platform = platformName();
  console.log(platform);
  QzI18n.init(languages, dictionary);
  registerWidgets();
  hooks.initTitlebar();
  hooks.initSidebar();
  hooks.initStatusbar();
  hooks.initSidebarMenu();
  hooks.initEditController();
  hooks.initShortcuts();
  hooks.initAxes();
  // The entry may have waited for the fonts, past the document's loaded
  // notification: then the second half runs at once.
  if (doc.readyState === "loading") {
    doc.addEventListener("DOMContentLoaded", () => onDocumentLoaded(doc), { once: true });
  } else {
    onDocumentLoaded(doc);
  }
}

// Runs when the document has loaded.
export function onDocumentLoaded(doc: Document): void {
  console.log("DOMContentLoaded");
  wireButtons(doc);
  hooks.createProject();
  hooks.createHistory();
  hooks.initLocatorTable();
  hooks.initTagTable();
  hooks.initDeployPanel();
}
