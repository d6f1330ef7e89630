// Defines a custom element unless an element of that name already exists, so
// that registering twice is harmless.
export function defineOnce(name: string, element: CustomElementConstructor): void {
  if (customElements.get(name) === undefined) customElements.define(name, element);
}
