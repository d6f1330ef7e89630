// The title bar's state, one per page: the built elements, the kind of the
// last `TITLEBAR_EDIT`, and the actions the property editors install.
import type { TitlebarEditKind } from "../../platform/events";
import type { OrderDirection, TitlebarElements } from "./layout";

export type Action = () => void;

const nothing: Action = () => {};

export interface TitlebarState {
  parts: TitlebarElements | undefined;
  kind: TitlebarEditKind;
  lockAction: Action;
  orderActions: Record<OrderDirection, Action>;
}

export const state: TitlebarState = {
  parts: undefined,
  kind: "none",
  lockAction: nothing,
  orderActions: { top: nothing, up: nothing, down: nothing, bottom: nothing },
};

// Back to the start: no kind yet, actions that do nothing.
export function resetState(parts: TitlebarElements): void {
  state.parts = parts;
  state.kind = "none";
  state.lockAction = nothing;
  state.orderActions = { top: nothing, up: nothing, down: nothing, bottom: nothing };
}

export function report(what: string): (error: unknown) => void {
  return (error) => console.error(what, error);
}
