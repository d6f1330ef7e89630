import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { createHistory } from "../project/history";
import { AppEvents, emitAppEvent } from "../platform/events";
import { commandTable, initCommands } from "./commands";
import { commitPendingEdit } from "./editors";
import { newProject, openProject } from "./files";
import { runFileFlow } from "./file-commands";

vi.mock("./editors", () => ({ commitPendingEdit: vi.fn() }));
vi.mock("./files", () => ({ newProject: vi.fn(async () => true), openProject: vi.fn(async () => true) }));

beforeAll(() => initCommands());
afterEach(() => vi.clearAllMocks());

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe("the file commands", () => {
  it("commit the field being typed in before a save", async () => {
    const order: string[] = [];
    const history = createHistory();
    vi.spyOn(history, "save").mockImplementation(async () => (order.push("save"), true));
    vi.spyOn(history, "saveAs").mockImplementation(async () => (order.push("saveAs"), true));
    vi.mocked(commitPendingEdit).mockImplementation(() => void order.push("commit"));
    emitAppEvent(AppEvents.SHORTCUT_SAVE);
    await flush();
    emitAppEvent(AppEvents.SHORTCUT_SAVE_AS);
    await flush();
    expect(order).toEqual(["commit", "save", "commit", "saveAs"]);
  });

  it("ignore a repeated key while the previous command still runs", async () => {
    let finish: (value: boolean) => void = () => {};
    vi.mocked(newProject).mockImplementation(() => new Promise<boolean>((resolve) => (finish = resolve)));
    for (let i = 0; i < 5; i++) emitAppEvent(AppEvents.SHORTCUT_NEW);
    emitAppEvent(AppEvents.SHORTCUT_OPEN);
    await flush();
    expect(newProject).toHaveBeenCalledTimes(1);
    expect(openProject).not.toHaveBeenCalled();
    finish(true);
    await flush();
    await flush();
    emitAppEvent(AppEvents.SHORTCUT_OPEN);
    await flush();
    expect(openProject).toHaveBeenCalledTimes(1);
  });

  it("run again after a command failed", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await runFileFlow(() => Promise.reject(new Error("disk full")));
    const flow = vi.fn();
    await runFileFlow(flow);
    expect(flow).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });
});

describe("the command table", () => {
  it("lists each event once", () => {
    const events = commandTable.map((entry) => entry.event);
    expect(new Set(events).size).toBe(events.length);
  });
});
