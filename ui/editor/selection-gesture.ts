// The selection's pointer gestures on one floor as a small set of states:
//
//   idle      nothing pressed (or the press is over);
//   pointing  pressed on `target`: a release on the same target, with no drag
//             in between, is a click (the canvas library's own rule, followed
//             here from the press and the release);
//   banding   the primary button pressed on the empty drawing in select mode:
//             the band is drawn from `start` while the button is held;
//   dragging  something is being dragged (an element, a handle, the view):
//             its release is no click.
//
// The band ends on any release, wherever the pointer is: over the drawing
// (the stage's release) or anywhere else in the window (the window's
// release, heard before anything in the page can stop it). It is also cut
// short, as the interrupt path, by a cancelled or lost pointer, the window
// losing the focus, a move that comes with the button no longer held (a
// release the page never heard) and a press that comes without a release
// before it. However it ends, it selects what it covers.
//
// `gestureStep` is the whole of the transition logic: it gives the next
// state and what the drawing is to do. No canvas here; `T` is whatever the
// drawing calls a pointer target.

export interface GesturePoint {
  x: number;
  y: number;
}

export type GestureState<T> =
  | { kind: "idle" }
  | { kind: "pointing"; target: T; primary: boolean }
  | { kind: "banding"; target: T; start: GesturePoint }
  | { kind: "dragging" };

export type GestureInput<T> =
  // A press over the drawing; `band` is where the band starts when the press
  // draws one (primary button, select mode, nothing of its own under it).
  | { type: "press"; target: T; primary: boolean; band?: GesturePoint | undefined }
  // A move over the drawing; `held`: the primary button is still held (a
  // touch always is); `at` is the pointer's place on the floor, if known.
  | { type: "move"; held: boolean; at?: GesturePoint | undefined }
  // The drawing's own release, on `target`.
  | { type: "release"; target: T }
  // A release heard by the window, wherever it happened: the drawing's own
  // release follows when it was over the drawing.
  | { type: "window-release" }
  // The pointer is cancelled, or the window lost the focus: no release and no
  // click will come.
  | { type: "cancel" }
  // A drag of anything began.
  | { type: "drag-start" }
  // The floor's selection is taken down.
  | { type: "reset" };

export type GestureEffect<T> =
  | { type: "start-band"; at: GesturePoint }
  | { type: "stretch-band"; from: GesturePoint; to: GesturePoint }
  // Select what the band covers; the band is hidden on the next turn, so that
  // the click that follows still sees it.
  | { type: "end-band" }
  | { type: "click"; target: T; primary: boolean };

export interface GestureStep<T> {
  state: GestureState<T>;
  effects: GestureEffect<T>[];
}

export const IDLE: GestureState<never> = { kind: "idle" };

const stay = <T>(state: GestureState<T>): GestureStep<T> => ({ state, effects: [] });

function press<T>(input: Extract<GestureInput<T>, { type: "press" }>): GestureStep<T> {
  if (input.band) {
    return {
      state: { kind: "banding", target: input.target, start: input.band },
      effects: [{ type: "start-band", at: input.band }],
    };
  }
  return stay({ kind: "pointing", target: input.target, primary: input.primary });
}

function fromBanding<T>(state: Extract<GestureState<T>, { kind: "banding" }>, input: GestureInput<T>): GestureStep<T> {
  const end: GestureEffect<T> = { type: "end-band" };
  switch (input.type) {
    case "press": {
      // The band's release was never heard.
      const next = press(input);
      return { state: next.state, effects: [end, ...next.effects] };
    }
    case "move":
      if (!input.held) return { state: IDLE, effects: [end] };
      return input.at ? { state, effects: [{ type: "stretch-band", from: state.start, to: input.at }] } : stay(state);
    case "window-release":
      // A click may still follow, from the drawing's own release.
      return { state: { kind: "pointing", target: state.target, primary: true }, effects: [end] };
    case "release":
      return {
        state: IDLE,
        effects: input.target === state.target ? [end, { type: "click", target: input.target, primary: true }] : [end],
      };
    case "cancel":
      return { state: IDLE, effects: [end] };
    case "drag-start":
      return stay(state);
    case "reset":
      return stay(IDLE);
  }
}

export function gestureStep<T>(state: GestureState<T>, input: GestureInput<T>): GestureStep<T> {
  if (state.kind === "banding") return fromBanding(state, input);
  switch (input.type) {
    case "press":
      return press(input);
    case "release":
      if (state.kind === "pointing" && input.target === state.target) {
        return { state: IDLE, effects: [{ type: "click", target: input.target, primary: state.primary }] };
      }
      return stay(IDLE);
    case "move":
      // A primary press whose button is no longer held was released unheard.
      return state.kind === "pointing" && state.primary && !input.held ? stay(IDLE) : stay(state);
    case "drag-start":
      return stay({ kind: "dragging" });
    case "cancel":
    case "reset":
      return stay(IDLE);
    case "window-release":
      return stay(state);
  }
}
