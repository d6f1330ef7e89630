// Where floating menus go, in viewport CSS pixels. Both tests are strict: a menu
// that fits exactly stays where it is.

export interface Viewport {
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

// Edges of a fixed-position box: a number is a distance in px from that side
// of the window, null leaves the side unset.
export interface FixedEdges {
  left: number | null;
  right: number | null;
  top: number | null;
  bottom: number | null;
}

export interface TriggerRect {
  left: number;
  bottom: number;
  width: number;
}

// A dropdown's menu hangs below its trigger, left edges level; near the right
// edge it is right-aligned with the trigger, near the bottom its bottom edge is
// level with the trigger's bottom edge.
export function dropdownEdges(trigger: TriggerRect, menu: Size, view: Viewport): FixedEdges {
  const flipX = menu.width + trigger.left > view.width;
  const flipY = menu.height + trigger.bottom > view.height;
  return {
    left: flipX ? null : trigger.left,
    right: flipX ? view.width - trigger.left - trigger.width : null,
    top: flipY ? null : trigger.bottom,
    bottom: flipY ? view.height - trigger.bottom : null,
  };
}

export interface ContextPlacement extends FixedEdges {
  overflowRight: boolean;
  overflowBottom: boolean;
}

// A context menu opens right of and below the point, or left of / above it
// when it would cross the window's edge.
export function contextMenuEdges(x: number, y: number, menu: Size, view: Viewport): ContextPlacement {
  const overflowRight = menu.width + x > view.width;
  const overflowBottom = menu.height + y > view.height;
  return {
    overflowRight,
    overflowBottom,
    left: overflowRight ? null : x,
    right: overflowRight ? view.width - x : null,
    top: overflowBottom ? null : y,
    bottom: overflowBottom ? view.height - y : null,
  };
}

export function applyEdges(element: HTMLElement, edges: FixedEdges): void {
  const px = (value: number | null): string => (value === null ? "" : `${value}px`);
  element.style.position = "fixed";
  element.style.left = px(edges.left);
  element.style.right = px(edges.right);
  element.style.top = px(edges.top);
  element.style.bottom = px(edges.bottom);
}

export function viewport(): Viewport {
  return { width: window.innerWidth, height: window.innerHeight };
}
