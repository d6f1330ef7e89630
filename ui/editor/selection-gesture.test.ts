import { describe, expect, it } from "vitest";
import { IDLE, gestureStep, type GestureEffect, type GestureInput, type GestureState } from "./selection-gesture";

type Target = "stage" | "locator" | "other";
type Input = GestureInput<Target>;

const at = (x: number, y: number) => ({ x, y });
const bandPress = (x = 0, y = 0): Input => ({ type: "press", target: "stage", primary: true, band: at(x, y) });
const press = (target: Target, primary = true): Input => ({ type: "press", target, primary });
const drag = (x: number, y: number): Input => ({ type: "move", held: true, at: at(x, y) });
const buttonless: Input = { type: "move", held: false };
const release = (target: Target): Input => ({ type: "release", target });
const windowRelease: Input = { type: "window-release" };
const cancel: Input = { type: "cancel" };
const dragStart: Input = { type: "drag-start" };

// An effect written short: its type, and what it carries.
function short(effect: GestureEffect<Target>): string {
  switch (effect.type) {
    case "start-band":
      return `start ${effect.at.x},${effect.at.y}`;
    case "stretch-band":
      return `stretch ${effect.from.x},${effect.from.y} ${effect.to.x},${effect.to.y}`;
    case "end-band":
      return "end";
    case "click":
      return `click ${effect.target}${effect.primary ? "" : " secondary"}`;
  }
}

function run(inputs: Input[]): { effects: string[]; state: GestureState<Target>["kind"] } {
  let state: GestureState<Target> = IDLE;
  const effects: string[] = [];
  for (const input of inputs) {
    const next = gestureStep(state, input);
    state = next.state;
    effects.push(...next.effects.map(short));
  }
  return { effects, state: state.kind };
}

describe("the selection's gestures", () => {
  it.each<[string, Input[], string[], GestureState<Target>["kind"]]>([
    [
      "a band released over the drawing ends, then its release is a click (which sees the band)",
      [bandPress(1, 2), drag(3, 4), drag(0, 5), windowRelease, windowRelease, release("stage")],
      ["start 1,2", "stretch 1,2 3,4", "stretch 1,2 0,5", "end", "click stage"],
      "idle",
    ],
    [
      "a band released over an element ends, and no click follows",
      [bandPress(), drag(3, 4), windowRelease, release("locator")],
      ["start 0,0", "stretch 0,0 3,4", "end"],
      "idle",
    ],
    [
      "the drawing's release alone ends a band too",
      [bandPress(), drag(1, 1), release("stage")],
      ["start 0,0", "stretch 0,0 1,1", "end", "click stage"],
      "idle",
    ],
    [
      "a band released outside the window ends there; a move back without the button draws nothing",
      [bandPress(), drag(2, 2), windowRelease, buttonless, drag(5, 5), release("stage")],
      ["start 0,0", "stretch 0,0 2,2", "end"],
      "idle",
    ],
    [
      "a move without the button ends a band whose release was never heard",
      [bandPress(), drag(2, 2), buttonless, drag(4, 4), release("stage")],
      ["start 0,0", "stretch 0,0 2,2", "end"],
      "idle",
    ],
    [
      "a cancelled pointer or a blur ends a band",
      [bandPress(), drag(2, 2), cancel],
      ["start 0,0", "stretch 0,0 2,2", "end"],
      "idle",
    ],
    [
      "a press while a band is drawn ends it and starts afresh",
      [bandPress(), drag(2, 2), bandPress(7, 7), drag(8, 9)],
      ["start 0,0", "stretch 0,0 2,2", "end", "start 7,7", "stretch 7,7 8,9"],
      "banding",
    ],
    [
      "a press on an element during a band ends the band and points at the element",
      [bandPress(), drag(2, 2), press("locator"), release("locator")],
      ["start 0,0", "stretch 0,0 2,2", "end", "click locator"],
      "idle",
    ],
    [
      "a move whose place is not known leaves the band as it is",
      [bandPress(), { type: "move", held: true }],
      ["start 0,0"],
      "banding",
    ],
    ["a drag does not end a band", [bandPress(), dragStart, drag(1, 1)], ["start 0,0", "stretch 0,0 1,1"], "banding"],
    [
      "the floor taken down drops a band without selecting",
      [bandPress(), drag(1, 1), { type: "reset" }],
      ["start 0,0", "stretch 0,0 1,1"],
      "idle",
    ],
    [
      "a press and release on one element is a click",
      [press("locator"), release("locator")],
      ["click locator"],
      "idle",
    ],
    [
      "a press and release on the empty drawing is a click",
      [press("stage"), release("stage")],
      ["click stage"],
      "idle",
    ],
    ["a release on another shape is no click", [press("locator"), release("stage")], [], "idle"],
    ["a drag between press and release is no click", [press("locator"), dragStart, release("locator")], [], "idle"],
    [
      "a right press and release is a secondary click",
      [press("locator", false), release("locator")],
      ["click locator secondary"],
      "idle",
    ],
    [
      "a right press is not ended by a move without the primary button",
      [press("locator", false), buttonless, release("locator")],
      ["click locator secondary"],
      "idle",
    ],
    [
      "a primary press whose release was not heard is no click after a move without the button",
      [press("locator"), buttonless, release("locator")],
      [],
      "idle",
    ],
    [
      "a release heard by the window leaves a press for the drawing's release",
      [press("locator"), windowRelease, release("locator")],
      ["click locator"],
      "idle",
    ],
    ["a release with nothing pressed does nothing", [release("stage"), windowRelease, buttonless, cancel], [], "idle"],
    ["a cancelled press is no click", [press("locator"), cancel, release("locator")], [], "idle"],
    ["only the last of two presses counts", [press("locator"), press("other"), release("locator")], [], "idle"],
    ["a drag of the view is no click", [press("stage"), dragStart, drag(3, 3), release("stage")], [], "idle"],
  ])("%s", (_, inputs, effects, state) => {
    expect(run(inputs)).toEqual({ effects, state });
  });
});
