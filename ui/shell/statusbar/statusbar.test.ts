import { afterEach, describe, expect, it, vi } from "vitest";
import { formatPointerValue } from "./statusbar";

afterEach(() => document.body.replaceChildren());

describe("pointer read-out", () => {
  it.each([
    [-0.0004, "0"],
    [-0.0005, "-0.001"],
    [0.0004, "0"],
    [-0, "0"],
    [0, "0"],
    [1.5, "1.5"],
    [2.34567, "2.346"],
    [-12.3456, "-12.346"],
    [10, "10"],
    [1.1 + 2.2, "3.3"],
  ])("shows %s as %s", (value, text) => {
    expect(formatPointerValue(value)).toBe(text);
  });
});

describe("status bar", () => {
  async function load() {
    vi.resetModules();
    const events = await import("../../platform/events");
    const statusbar = await import("./index");
    statusbar.initStatusbar();
    return events;
  }

  it("starts at 0, 0 and follows the pointer", async () => {
    const events = await load();
    const bar = document.querySelector(".statusbar")!;
    expect(bar.textContent).toBe("X:0Y:0");
    events.emitAppEvent(events.AppEvents.STAGE_CHANGE_MOUSE_POSITION, { x: -0.0004, y: 2.34567 });
    expect(document.getElementById("statusbar-x-value")!.textContent).toBe("0");
    expect(document.getElementById("statusbar-y-value")!.textContent).toBe("2.346");
  });

  it("suppresses the browser's context menu", async () => {
    await load();
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.getElementById("statusbar-x-value")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe("axes widget", () => {
  it("builds its three buttons for the click dispatch", async () => {
    vi.resetModules();
    const statusbar = await import("./index");
    statusbar.initAxes();
    const buttons = Array.from(document.querySelectorAll(".axes > button"));
    expect(buttons.map((button) => [button.id, button.className, button.textContent])).toEqual([
      ["axes-x-axis", "axis x-axis", "X"],
      ["axes-y-axis", "axis y-axis", "Y"],
      ["axes-origin", "axis origin", ""],
    ]);
  });
});
