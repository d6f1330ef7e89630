// The drawing's context menus: with a floor open, add a locator of a model, a
// picture, a dimension or a floor, or move the origin to the clicked point;
// with none open, only add a floor.

import { chevronRightIcon } from "../icons/index";
import { QzContextMenu } from "../widgets/context-menu";
import { iconNodes } from "../widgets/icon-nodes";
import { i18nLabel } from "../widgets/label";
import { addDimension, addLocator, addPicture } from "./add-actions";
import { showAddFloorDialog } from "./add-floor";
import { locatorModels } from "./locator-models";
import type { ProjectEditor } from "./project-editor";

export const CONTEXT_MENU_Z_INDEX = "10000";

function entry(id: string, content: Node, action?: () => void): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.id = id;
  button.className = "qz-dropdown-menu-item";
  button.append(content);
  // The action starts before the menu closes itself on the same click.
  if (action) button.addEventListener("click", action);
  return button;
}

function spacer(): HTMLElement {
  const element = document.createElement("div");
  element.className = "divider";
  return element;
}

function divider(): HTMLElement {
  const element = document.createElement("div");
  element.className = "qz-dropdown-menu-divider";
  return element;
}

function openMenu(children: readonly Node[], x: number, y: number): QzContextMenu {
  QzContextMenu.register();
  const menu = document.createElement("qz-context-menu");
  menu.style.zIndex = CONTEXT_MENU_Z_INDEX;
  menu.append(...children);
  document.body.append(menu);
  menu.show(x, y);
  return menu;
}

function locatorSubmenu(editor: ProjectEditor): HTMLElement {
  const submenu = document.createElement("div");
  submenu.className = "qz-dropdown-menu";
  for (const model of locatorModels) {
    const button = entry("add-locator", document.createTextNode(model.name), () => addLocator(editor, model.key));
    button.dataset.id = model.key;
    button.prepend(...iconNodes(model.svg));
    submenu.append(button);
  }
  return submenu;
}

export function showStageContextMenu(editor: ProjectEditor, x: number, y: number): QzContextMenu {
  const locators = document.createElement("div");
  locators.className = "qz-dropdown-menu-item has-submenu";
  locators.append(
    i18nLabel("context-menu-add-locator"),
    spacer(),
    ...iconNodes(chevronRightIcon),
    locatorSubmenu(editor),
  );
  return openMenu(
    [
      locators,
      entry("add-picture", i18nLabel("context-menu-add-picture"), () => void addPicture(editor)),
      entry("add-dimension", i18nLabel("context-menu-add-dimension"), () => addDimension(editor)),
      entry("add-floor", i18nLabel("context-menu-add-floor"), () => showAddFloorDialog(editor)),
      divider(),
      entry("set-origin-to-current-position", i18nLabel("context-menu-set-origin-to-current-position"), () =>
        editor.setOriginToCurrentPosition(),
      ),
    ],
    x,
    y,
  );
}

// The drawing area's menu while no floor is open.
export function installProjectContextMenu(editor: ProjectEditor): void {
  editor.container.addEventListener("contextmenu", (event) => {
    if (editor.floor) return;
    event.preventDefault();
    openMenu(
      [entry("add-floor", i18nLabel("context-menu-add-floor"), () => showAddFloorDialog(editor))],
      event.clientX,
      event.clientY,
    );
  });
}
