// The status bar along the bottom edge: the floor coordinates under the pointer.
import "../../styles/statusbar.css";
import { roundDecimals } from "../../widgets/round-decimals";
import { AppEvents, eventBus, type PointerPosition } from "../../platform/events";

export const STATUSBAR_X_ID = "statusbar-x-value";
export const STATUSBAR_Y_ID = "statusbar-y-value";

// Three decimals at most, no trailing zeros, and never "-0".
export function formatPointerValue(value: number): string {
  const rounded = roundDecimals(value, 3);
  return String(rounded === 0 ? 0 : rounded);
}

function part(tag: string, className: string, text: string, id?: string): HTMLElement {
  const element = document.createElement(tag);
  element.className = className;
  element.textContent = text;
  if (id !== undefined) element.id = id;
  return element;
}

export function showPointerPosition(position: PointerPosition): void {
  const x = document.getElementById(STATUSBAR_X_ID);
  const y = document.getElementById(STATUSBAR_Y_ID);
  if (x) x.textContent = formatPointerValue(position.x);
  if (y) y.textContent = formatPointerValue(position.y);
}

export function initStatusbar(): void {
  const bar = document.createElement("div");
  bar.className = "statusbar no-select";
  bar.append(
    part("span", "statusbar-label", "X:"),
    part("span", "statusbar-value", "0", STATUSBAR_X_ID),
    part("span", "statusbar-label", "Y:"),
    part("span", "statusbar-value", "0", STATUSBAR_Y_ID),
  );
  bar.addEventListener("contextmenu", (event) => event.preventDefault());
  document.body.append(bar);
  eventBus.on(AppEvents.STAGE_CHANGE_MOUSE_POSITION, showPointerPosition);
}
