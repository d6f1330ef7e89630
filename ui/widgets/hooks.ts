// Plugs the widget set into the page's hook registry, so that start-up
// registers each element in its own place in the order.
import { setHooks } from "../shell/registry";
import { QzCheckbox } from "./checkbox";
import { QzContextMenu } from "./context-menu";
import { QzDropdown } from "./dropdown";
import { QzEditable } from "./editable";
import { QzModal } from "./modal";
import { QzToggle } from "./toggle";

setHooks({
  registerQzDropdown: () => QzDropdown.register(),
  registerQzContextMenu: () => QzContextMenu.register(),
  registerQzEditable: () => QzEditable.register(),
  registerQzModal: () => QzModal.register(),
  registerQzToggle: () => QzToggle.register(),
  registerQzCheckbox: () => QzCheckbox.register(),
});
