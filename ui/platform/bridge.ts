// The page's side of the command bridge. The native shell injects
// `window.__tarnwick` before any page script runs; everything here goes
// through it, so tests can put a fake in its place. The global's type is in
// shell-api.d.ts beside it.
import type { NativeBridge, Unlisten } from "./shell-api";

export type { NativeBridge, Unlisten };

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

function bridge(): NativeBridge {
  const native = window.__tarnwick;
  if (!native) throw new Error("native bridge missing");
  return native;
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(name, args) as Promise<T>;
}

// `invoke` with the argument `key` given as the text that `parts` make
// together, sent ahead of the call in slices (for a long text: the project
// text of a save).
export function invokeWithText<T = unknown>(
  name: string,
  args: Record<string, unknown>,
  key: string,
  parts: readonly string[],
): Promise<T> {
  return bridge().invokeWithText(name, args, key, parts) as Promise<T>;
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return bridge().listen(event, handler as (payload: unknown) => void);
}

export function platformName(): string {
  return window.__tarnwick?.platform ?? "";
}
