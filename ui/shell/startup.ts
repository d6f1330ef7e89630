// The order in which the page starts: what runs when the script loads and what
// runs when the document has loaded. Each module is started here, by name.
import { wireButtons } from "./dispatcher";
import { initCommands } from "./commands";
import { initEditController } from "./edit-controller";
import { createProject, installProjectFiles } from "./files";
import { initShortcuts } from "./shortcuts";
import { initSidebar, initSidebarMenu } from "./sidebar";
import { initAxes, initStatusbar } from "./statusbar";
import { initTitlebar } from "./titlebar";
import { initDeployPanel } from "../deploy";
import { initLocatorTable, initTagTable } from "../devices";
import { registerEditorHooks } from "../editor";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import { platformName } from "../platform/bridge";
import { registerWidgets } from "../widgets";

let platform = "";

// The platform name read at start-up ("macos" is the only value tested).
export function startupPlatform(): string {
  return platform;
}

// Runs once, when the page's script loads (after the document was parsed and
// before its loaded notification).
export function startPage(doc: Document = document): void {
  // The wiring the modules need of each other before anything is drawn: the
  // histories' project files and appliers, and the drawing's constraint
  // editors.
  installProjectFiles();
  registerEditorHooks();
  platform = platformName();
  console.log(platform);
  QzI18n.init(languages, dictionary);
  // The language menu's element first: it registers the dropdown.
  QzI18n.register();
  registerWidgets();
  initTitlebar();
  initSidebar();
  initStatusbar();
  initSidebarMenu();
  initEditController();
  initCommands();
  initShortcuts();
  initAxes();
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
  // The start-up project comes with its history.
  createProject().catch((error: unknown) => console.error("showing the start-up project failed", error));
  initLocatorTable();
  initTagTable();
  initDeployPanel();
}
