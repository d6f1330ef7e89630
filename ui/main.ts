// Page entry. Every module that plugs into the hook registry is imported
// here, before the start-up sequence runs, so its hooks are in place.
import "./platform/bridge";
import "./widgets/hooks";
import "./widgets/table";
import "./editor";
import "./shell/titlebar";
import "./shell/editors";
import "./shell/edit-controller";
import "./shell/shortcuts";
import "./shell/files";
import "./deploy";
import "./shell/sidebar";
import "./shell/statusbar";
import "./devices";
import { startPage } from "./shell/startup";
import { loadFonts } from "./styles/fonts";

// Nothing draws before the three faces are there.
await loadFonts();
startPage();
