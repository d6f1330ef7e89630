// The widget test page: registers the widgets and hands the tests what they
// drive through window.tw. The real qz-i18n lives elsewhere; a stand-in that
// shows its key keeps this page on its own.
import "../../ui/styles/index.css";
import { platformName } from "../../ui/platform/bridge";
import { loadFonts } from "../../ui/styles/fonts";
import * as widgets from "../../ui/widgets";

class KeyLabel extends HTMLElement {
  connectedCallback(): void {
    this.textContent = this.getAttribute("key") ?? "";
  }
}
if (customElements.get("qz-i18n") === undefined) customElements.define("qz-i18n", KeyLabel);
widgets.QzDropdown.register();
widgets.registerWidgets();

const below = document.getElementById("below");
below?.addEventListener("click", () => {
  below.dataset.clicks = String(Number(below.dataset.clicks ?? "0") + 1);
});

declare global {
  interface Window {
    tw: typeof widgets & { loadFonts: typeof loadFonts; platform: string; ready: Promise<void> };
  }
}

window.tw = { ...widgets, loadFonts, platform: platformName(), ready: loadFonts() };
document.body.dataset.ready = "true";
