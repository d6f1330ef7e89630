import { childIndexOf } from "./child-index";
import { defineOnce } from "./define";
import { applyEdges, dropdownEdges, viewport } from "./placement";

// A button that opens a menu. The owner supplies two children: the trigger,
// then an element of class qz-dropdown-menu with entries
// (qz-dropdown-menu-item) and dividers (qz-dropdown-menu-divider). Choosing an
// entry raises "select" (not bubbling) with the entry's index among all of the
// menu's element children.
export class QzDropdown extends HTMLElement {
  static readonly tagName = "qz-dropdown";

  static register(): void {
    defineOnce(QzDropdown.tagName, QzDropdown);
  }

  private open = false;

  private readonly onClick = (event: MouseEvent): void => this.handleClick(event);
  private readonly onDocumentClick = (event: MouseEvent): void => this.handleOutsideClick(event);

  constructor() {
    super();
    this.addEventListener("click", this.onClick);
  }

  get isOpen(): boolean {
    return this.open;
  }

  // Trigger and menu are looked up when needed, so the owner may fill the
  // element before or after attaching it.
  get trigger(): Element | null {
    return this.children[0] ?? null;
  }

  get menu(): HTMLElement | null {
    const menu = this.children[1];
    return menu instanceof HTMLElement ? menu : null;
  }

  connectedCallback(): void {
    this.classList.add(QzDropdown.tagName);
    document.addEventListener("click", this.onDocumentClick);
  }

  disconnectedCallback(): void {
    document.removeEventListener("click", this.onDocumentClick);
  }

  toggle(): void {
    this.open = !this.open;
    this.updateMenu();
  }

  updateMenu(): void {
    const menu = this.menu;
    if (menu === null) return;
    if (!this.open) {
      menu.classList.remove("open");
      return;
    }
    menu.classList.add("open");
    // Placed in the next frame, once the open menu has its size.
    requestAnimationFrame(() => {
      if (this.open) this.placeMenu();
    });
  }

  handleOutsideClick(event: Event): void {
    if (!this.open || event.composedPath().includes(this)) return;
    this.open = false;
    this.updateMenu();
  }

  private placeMenu(): void {
    const menu = this.menu;
    const trigger = this.trigger;
    if (menu === null || trigger === null) return;
    const rect = trigger.getBoundingClientRect();
    // Translation (the slide-in) leaves the box's size as it is.
    const { width, height } = menu.getBoundingClientRect();
    applyEdges(
      menu,
      dropdownEdges({ left: rect.left, bottom: rect.bottom, width: rect.width }, { width, height }, viewport()),
    );
  }

  private handleClick(event: MouseEvent): void {
    const target = event.target instanceof Node ? event.target : null;
    if (target === null) return;
    const trigger = this.trigger;
    const menu = this.menu;
    if (trigger !== null && trigger.contains(target)) {
      this.toggle();
      return;
    }
    if (menu === null || !menu.contains(target)) return;
    event.preventDefault();
    const index = childIndexOf(menu, target);
    if (index === -1) return;
    this.open = false;
    this.updateMenu();
    this.dispatchEvent(new CustomEvent<number>("select", { detail: index }));
  }
}
