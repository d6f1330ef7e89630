// Widget flags are attribute texts: on only when the value is exactly "true".

export function flagOn(element: Element, name: string): boolean {
  return element.getAttribute(name) === "true";
}

export function flagText(on: boolean): "true" | "false" {
  return on ? "true" : "false";
}

// Splits a white-space separated class list attribute.
export function classList(text: string | null): string[] {
  return (text ?? "").split(/\s+/).filter((name) => name !== "");
}
