import { hooks, resetHooks, setHooks, type PageHooks } from "./registry";
import { afterEach, describe, expect, it } from "vitest";

afterEach(() => resetHooks());

describe("page hooks", () => {
  it("do nothing harmful before any module plugged in", () => {
    for (const name of Object.keys(hooks) as (keyof PageHooks)[]) {
      const hook = hooks[name];
      if (hook === null) continue; // an operation no module provides yet
      expect(() => (hook as (...args: unknown[]) => unknown)("x")).not.toThrow();
    }
    expect(hooks.removeFloor).toBeNull();
    for (const name of [
      "showFloorEditor",
      "showLocatorEditor",
      "showLocatorsEditor",
      "showImageEditor",
      "showImagesEditor",
      "clearEditor",
    ] as const) {
      expect(hooks[name]).toBeNull();
    }
    expect(hooks.getDeviceMode()).toBe("locators");
    expect(hooks.getProject()).toBeUndefined();
    expect(hooks.getHistory()).toBeUndefined();
    expect(hooks.getScanChannel()).toBe(0);
    expect(hooks.getTitlebarEditType()).toBe("none");
  });

  it("take the functions plugged in, read at call time, and leave the others", () => {
    const before = hooks.initSidebar;
    setHooks({ getScanChannel: () => 7 });
    expect(hooks.getScanChannel()).toBe(7);
    expect(hooks.initSidebar).toBe(before);
    resetHooks();
    expect(hooks.getScanChannel()).toBe(0);
  });

  it("refuse a name that is no hook or a value that is no function", () => {
    expect(() => setHooks({ initSidbar: () => {} } as Partial<PageHooks>)).toThrow("unknown page hook: initSidbar");
    expect(() => setHooks({ initSidebar: 1 } as unknown as Partial<PageHooks>)).toThrow("not a function");
    expect(() => setHooks({ showFloorEditor: () => {}, getDeviceMode: () => "beacons" })).not.toThrow();
  });
});
