import { childIndexOf } from "./child-index";
import { defineOnce } from "./define";
import { applyEdges, contextMenuEdges, viewport } from "./placement";

// Clicks and right-clicks outside the menu that come sooner than this after
// `show` are ignored, so the gesture that opened the menu does not close it.
export const OUTSIDE_CLICK_GUARD_MS = 500;

export type ContextMenuCallback = (index: number) => void;

// A floating menu for one use: the owner fills it with entries and dividers
// (the classes of a dropdown menu), sets its stacking order, calls `show` and
// attaches it to the body. It removes itself after the first choice or the
// first outside click or right-click past the guard.
export class QzContextMenu extends HTMLElement {
  static readonly tagName = "qz-context-menu";

  static register(): void {
    defineOnce(QzContextMenu.tagName, QzContextMenu);
  }

  // Wall-clock time of the last `show`, in ms since the Unix epoch.
  showTs = 0;
  private callback: ContextMenuCallback | undefined;
  private placed = false;
  // Set once the first `show` has been honoured but the menu was not yet on
  // the page when its frame came; placement then waits for the attach.
  private pendingPoint: { x: number; y: number } | null = null;
  private positioned = false;
  private hearingRightClicks = false;

  private readonly onClick = (event: MouseEvent): void => this.handleClick(event);
  private readonly onDocumentEvent = (event: MouseEvent): void => this.handleOutsideClick(event);

  constructor() {
    super();
    this.addEventListener("click", this.onClick);
  }

  connectedCallback(): void {
    this.classList.add("qz-dropdown-menu");
    this.style.position = "fixed";
    document.addEventListener("click", this.onDocumentEvent);
    if (this.pendingPoint !== null) this.placeNextFrame(this.pendingPoint.x, this.pendingPoint.y);
    else if (this.positioned && !this.hearingRightClicks) this.hearRightClicks();
  }

  disconnectedCallback(): void {
    document.removeEventListener("click", this.onDocumentEvent);
    document.removeEventListener("contextmenu", this.onDocumentEvent);
    this.hearingRightClicks = false;
  }

  // Opens the menu at the viewport point (x, y); the callback receives the
  // index of the chosen child.
  show(x: number, y: number, callback?: ContextMenuCallback): void {
    this.showTs = Date.now();
    this.callback = callback;
    this.classList.add("open");
    if (this.placed) return;
    this.placed = true;
    this.placeNextFrame(x, y);
  }

  handleOutsideClick(event: Event): void {
    if (Date.now() - this.showTs < OUTSIDE_CLICK_GUARD_MS) return;
    if (event.composedPath().includes(this)) return;
    this.remove();
  }

  private placeNextFrame(x: number, y: number): void {
    this.pendingPoint = null;
    requestAnimationFrame(() => {
      if (!this.isConnected) {
        this.pendingPoint = { x, y };
        return;
      }
      const { width, height } = this.getBoundingClientRect();
      const edges = contextMenuEdges(x, y, { width, height }, viewport());
      this.classList.toggle("overflow-right", edges.overflowRight);
      this.classList.toggle("overflow-bottom", edges.overflowBottom);
      applyEdges(this, edges);
      this.positioned = true;
      this.hearRightClicks();
    });
  }

  private hearRightClicks(): void {
    document.addEventListener("contextmenu", this.onDocumentEvent);
    this.hearingRightClicks = true;
  }

  private handleClick(event: MouseEvent): void {
    event.preventDefault();
    const index = childIndexOf(this, event.target instanceof Node ? event.target : null);
    if (index === -1) return;
    this.callback?.(index);
    this.remove();
  }
}
