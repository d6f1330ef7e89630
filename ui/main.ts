// Page entry: the start-up sequence, once the fonts are there.
import { startPage } from "./shell/startup";
import { loadFonts } from "./styles/fonts";

// Nothing draws before the three faces are there.
await loadFonts();
startPage();
