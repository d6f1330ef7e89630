import { insertFloor, removeFloor, type FloorHost } from "./floors";

import { afterEach, describe, expect, it } from "vitest";
import type { Floor } from "../project/document";
import { emptyFloor } from "../project/samples";
import { AppEvents, eventBus } from "../platform/events";

const floor = (id: string): Floor => emptyFloor(id);

// An editor that records what the operations asked of it.
function editor(ids: string[], open: string | null): FloorHost & { calls: string[] } {
  const floors = ids.map(floor);
  const host = {
    calls: [] as string[],
    twData: { floors },
    floor: floors.find((f) => f.id === open) ?? null,
    async openFloor(f: Floor) {
      host.calls.push(`open ${f.id}`);
      host.floor = f;
    },
    closeFloor(id: string) {
      host.calls.push(`close ${id}`);
      if (host.floor?.id === id) host.floor = null;
    },
  };
  return host;
}

const heard: string[] = [];
eventBus.on(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE, () => heard.push("floors"));
eventBus.on(AppEvents.TITLEBAR_EDIT, (...args) => heard.push(`edit ${String(args[0])}`));
afterEach(() => {
  heard.length = 0;
});

const ids = (host: FloorHost) => host.twData.floors.map((f) => f.id);

describe("removeFloor", () => {
  it.each([
    {
      what: "the open first floor",
      floors: ["a", "b", "c"],
      open: "a",
      remove: "a",
      left: ["b", "c"],
      calls: ["close a", "open b"],
      events: ["floors"],
    },
    {
      what: "another floor than the open one",
      floors: ["a", "b", "c"],
      open: "a",
      remove: "c",
      left: ["a", "b"],
      calls: ["close c", "open a"],
      events: ["edit none"],
    },
    {
      what: "the last floor",
      floors: ["a"],
      open: "a",
      remove: "a",
      left: [],
      calls: ["close a"],
      events: ["edit none"],
    },
    { what: "an id not in the document", floors: ["a"], open: "a", remove: "x", left: ["a"], calls: [], events: [] },
  ])("$what", async ({ floors, open, remove, left, calls, events }) => {
    const host = editor(floors, open);
    await removeFloor(host, remove);
    expect(ids(host)).toEqual(left);
    expect(host.calls).toEqual(calls);
    expect(heard).toEqual(events);
  });
});

describe("insertFloor", () => {
  it("puts the floor at its place, shows it, then tells the panel", async () => {
    const host = editor(["a", "c"], "a");
    await insertFloor(host, floor("b"), 1);
    expect(ids(host)).toEqual(["a", "b", "c"]);
    expect(host.calls).toEqual(["open b"]);
    expect(heard).toEqual(["floors"]);
  });

  it("undoes a removal back into place", async () => {
    const host = editor(["a", "b", "c"], "b");
    const removed = host.twData.floors[1]!;
    await removeFloor(host, "b");
    await insertFloor(host, removed, 1);
    expect(ids(host)).toEqual(["a", "b", "c"]);
    expect(host.floor?.id).toBe("b");
  });
});
