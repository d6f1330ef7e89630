// The page's side of the command bridge. The native shell injects
// `window.__tarnwick` before any page script runs; everything here goes
// through it, so tests can put a fake in its place.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export type Unlisten = () => void;

export interface NativeBridge {
  // Calls a named native command or shell operation. Resolves with its JSON
  // result, rejects with its error text (a string).
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  // Subscribes to a native event; the handler gets the event's payload.
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  // The platform's name ("linux", "windows", "macos"), known before the page runs.
  readonly platform: string;
}

declare global {
  interface Window {
    __tarnwick?: NativeBridge;
  }
}

function bridge(): NativeBridge {
  const native = window.__tarnwick;
  if (!native) throw new Error("native bridge missing");
  return native;
}

export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(name, args) as Promise<T>;
}

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return bridge().listen(event, handler as (payload: unknown) => void);
}

export function platformName(): string {
  return window.__tarnwick?.platform ?? "";
}
