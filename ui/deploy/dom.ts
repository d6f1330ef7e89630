// Lookups of the panel's own elements, and the number test on inputs.
import { FIELD_BOUNDS, passesNumberTest, type NumberField } from "./numbers";

let root: HTMLElement | null = null;

export function setPanelRoot(element: HTMLElement | null): void {
  root = element;
}

// The panel's element with `id`; throws when the markup lacks it (a bug).
export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const found = root?.querySelector<T>(`#${id}`);
  if (!found) throw new Error(`deployment panel: no element #${id}`);
  return found;
}

export const inputById = (id: string) => byId<HTMLInputElement>(id);
export const buttonById = (id: string) => byId<HTMLButtonElement>(id);

// Tests the input's text against its field's bounds and marks it.
export function testNumberInput(input: HTMLInputElement, field: NumberField): boolean {
  const ok = passesNumberTest(input.value, FIELD_BOUNDS[field]);
  input.classList.toggle("is-invalid", !ok);
  return ok;
}

// Every listed input is tested (and marked), not only up to the first failure.
export function testAll(entries: readonly (readonly [HTMLInputElement, NumberField])[]): boolean {
  return entries.map(([input, field]) => testNumberInput(input, field)).every(Boolean);
}

export function setShown(element: Element, shown: boolean): void {
  element.classList.toggle("hidden", !shown);
}

export function setToggle(toggle: Element, on: boolean): void {
  toggle.setAttribute("checked", on ? "true" : "false");
}

export function toggleIsOn(toggle: Element): boolean {
  return toggle.getAttribute("checked") === "true";
}
