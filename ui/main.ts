// Page entry: the start-up sequence, once the fonts are there.

// The modules' style sheets, in the order they cascade (a later sheet wins a
// tie); each module imports its own as well.
import "./styles/table.css";
import "./styles/titlebar.css";
import "./styles/deploy.css";
import "./styles/sidebar.css";
import "./styles/frame.css";
import "./styles/statusbar.css";
import { startPage } from "./shell/startup";
import { loadFonts } from "./styles/fonts";

// Nothing draws before the three faces are there.
await loadFonts();
startPage();
