// The title bar's state, one per page: the built elements and the kind of the
// last `TITLEBAR_EDIT`.
import type { TitlebarEditKind } from "../../platform/events";
import type { TitlebarElements } from "./layout";

export interface TitlebarState {
  parts: TitlebarElements | undefined;
  kind: TitlebarEditKind;
}

export const state: TitlebarState = {
  parts: undefined,
  kind: "none",
};

// Back to the start: no kind yet.
export function resetState(parts: TitlebarElements): void {
  state.parts = parts;
  state.kind = "none";
}

export function report(what: string): (error: unknown) => void {
  return (error) => console.error(what, error);
}
