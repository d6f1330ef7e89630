import { describe, expect, it } from "vitest";
import { QzCheckbox, QzContextMenu, QzDropdown, QzEditable, QzModal, QzToggle, registerWidgets } from "./index";
import { QzTable } from "./table";

const widgets: Array<[string, CustomElementConstructor]> = [
  ["qz-dropdown", QzDropdown],
  ["qz-context-menu", QzContextMenu],
  ["qz-editable", QzEditable],
  ["qz-table", QzTable],
  ["qz-modal", QzModal],
  ["qz-toggle", QzToggle],
  ["qz-checkbox", QzCheckbox],
];

describe("registerWidgets", () => {
  it("keeps an element that is already defined and defines the rest, harmlessly twice", () => {
    class Earlier extends HTMLElement {}
    customElements.define("qz-toggle", Earlier);
    registerWidgets();
    registerWidgets();
    QzDropdown.register();
    for (const [name, widget] of widgets) {
      expect(customElements.get(name)).toBe(name === "qz-toggle" ? Earlier : widget);
    }
  });
});
