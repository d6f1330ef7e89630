import { AppEvents, type AppEventName } from "./events";
import { beforeEach, describe, expect, it, vi } from "vitest";

const EVENT_NAMES: readonly AppEventName[] = [
  "LANG_CHANGE",
  "STAGE_IN",
  "STAGE_CHANGE_ZOOM",
  "STAGE_CHANGE_MOUSE_POSITION",
  "CURSOR_MODE_CHANGE",
  "HISTORY_CHANGE",
  "SHORTCUT_UNDO",
  "SHORTCUT_REDO",
  "SHORTCUT_NEW",
  "SHORTCUT_OPEN",
  "SHORTCUT_SAVE",
  "SHORTCUT_SAVE_AS",
  "SHORTCUT_DELETE",
  "SHORTCUT_ZOOM_IN",
  "SHORTCUT_ZOOM_OUT",
  "TITLEBAR_EDIT",
  "TITLEBAR_EDIT_CHANGE",
  "TITLEBAR_DEVICE_MANAGEMENT_REFRESH",
  "TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL",
  "TITLEBAR_REFRESH_RECENT_PROJECTS",
  "SIDEBAR_SELECT",
  "SIDEBAR_MENU_FLOORS_CHANGE",
  "SIDEBAR_REFRESH_COUNTERS",
];

// The bus lives as long as the page and listeners are never removed, so each
// test takes a fresh copy of the module.
async function freshBus(): Promise<typeof import("./events")> {
  vi.resetModules();
  return import("./events");
}

describe("AppEvents", () => {
  it("holds the 23 events as distinct tokens described by their names", () => {
    expect(Object.keys(AppEvents)).toEqual(EVENT_NAMES);
    const tokens = Object.values(AppEvents);
    expect(new Set(tokens).size).toBe(23);
    for (const name of EVENT_NAMES) {
      expect(typeof AppEvents[name]).toBe("symbol");
      expect(AppEvents[name].description).toBe(name);
    }
  });

  it("cannot be subscribed by a text name", async () => {
    const { AppEvents, emitAppEvent, eventBus } = await freshBus();
    const listener = vi.fn();
    // @ts-expect-error events are raised and heard through their tokens only
    eventBus.on("HISTORY_CHANGE", listener);
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(listener).not.toHaveBeenCalled();
  });

  it("types each event's payload for emitters and listeners", async () => {
    const { AppEvents, emitAppEvent, eventBus } = await freshBus();
    const seen: unknown[] = [];
    eventBus.on(AppEvents.TITLEBAR_EDIT, (kind, data?) => {
      seen.push(kind, data);
    });
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "locators", []);
    // @ts-expect-error "devices" carries nothing
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices", {});
    // @ts-expect-error the zoom factor is a number
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, "100%");
    expect(seen.slice(0, 4)).toEqual(["devices", undefined, "locators", []]);
  });

  it("keeps its tokens when a part of the page writes to the table", async () => {
    const bus = await freshBus();
    const { AppEvents: E } = bus;
    const heard = vi.fn();
    bus.eventBus.on(E.HISTORY_CHANGE, heard);
    const table = E as Record<string, symbol>;
    expect(() => {
      table.HISTORY_CHANGE = Symbol("HISTORY_CHANGE");
    }).toThrow(TypeError);
    expect(() => {
      table.EXTRA = Symbol("EXTRA");
    }).toThrow(TypeError);
    bus.emitAppEvent(E.HISTORY_CHANGE);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(Object.keys(E)).toEqual(EVENT_NAMES);
  });
});

describe("emitAppEvent", () => {
  let bus: typeof import("./events");
  beforeEach(async () => {
    bus = await freshBus();
  });

  it("runs the listeners synchronously in subscription order, each with every argument", () => {
    const calls: string[] = [];
    const { AppEvents: E } = bus;
    bus.eventBus.on(E.TITLEBAR_EDIT_CHANGE, (...args) => calls.push(`first ${JSON.stringify(args)}`));
    bus.eventBus.on(E.TITLEBAR_EDIT_CHANGE, (...args) => calls.push(`second ${JSON.stringify(args)}`));
    bus.eventBus.on(E.TITLEBAR_EDIT_CHANGE, (...[kind]) => {
      calls.push(`third ${kind}`);
    });
    bus.emitAppEvent(E.TITLEBAR_EDIT_CHANGE, "locators", "a-b", { x: 1 });
    calls.push("returned");
    expect(calls).toEqual([
      'first ["locators","a-b",{"x":1}]',
      'second ["locators","a-b",{"x":1}]',
      "third locators",
      "returned",
    ]);
  });

  it("lets later listeners see what earlier ones did", () => {
    const { AppEvents: E } = bus;
    const seen: number[] = [];
    let counter = 0;
    bus.eventBus.on(E.HISTORY_CHANGE, () => {
      counter += 1;
    });
    bus.eventBus.on(E.HISTORY_CHANGE, () => seen.push(counter));
    bus.emitAppEvent(E.HISTORY_CHANGE);
    bus.emitAppEvent(E.HISTORY_CHANGE);
    expect(seen).toEqual([1, 2]);
  });

  it("stops at a throwing listener and hands its error to the emitter", () => {
    const { AppEvents: E } = bus;
    const calls: string[] = [];
    bus.eventBus.on(E.SIDEBAR_SELECT, (id) => calls.push(`before ${id}`));
    bus.eventBus.on(E.SIDEBAR_SELECT, () => {
      throw new Error("listener failed");
    });
    bus.eventBus.on(E.SIDEBAR_SELECT, (id) => calls.push(`after ${id}`));
    expect(() => bus.emitAppEvent(E.SIDEBAR_SELECT, "sidebar-item-floors")).toThrow("listener failed");
    expect(calls).toEqual(["before sidebar-item-floors"]);
  });

  it("drops an event that nobody heard, and reaches only the listeners of the event raised", () => {
    const { AppEvents: E } = bus;
    expect(() => bus.emitAppEvent(E.STAGE_IN)).not.toThrow();
    const zoom = vi.fn();
    const other = vi.fn();
    bus.eventBus.on(E.STAGE_CHANGE_ZOOM, zoom);
    bus.eventBus.on(E.STAGE_IN, other);
    bus.emitAppEvent(E.STAGE_CHANGE_ZOOM, 2.5);
    expect(zoom).toHaveBeenCalledExactlyOnceWith(2.5);
    expect(other).not.toHaveBeenCalled();
  });

  it("loses an event raised before anyone subscribed", () => {
    const { AppEvents: E } = bus;
    bus.emitAppEvent(E.LANG_CHANGE);
    const late = vi.fn();
    bus.eventBus.on(E.LANG_CHANGE, late);
    expect(late).not.toHaveBeenCalled();
    bus.emitAppEvent(E.LANG_CHANGE);
    expect(late).toHaveBeenCalledTimes(1);
  });
});
