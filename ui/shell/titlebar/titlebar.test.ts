import {
  initTitlebar,
  refreshRecentProjects,
  requestWindowClose,
  setCursorMode,
  shiftTitlebar,
  titlebarElements,
  unshiftTitlebar,
} from "./index";
import { bindEditableLabel, getTitlebarEditType, setLockIcon } from "./edit-tools";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { languages } from "../../i18n/languages";
import { QzI18n } from "../../i18n/qz-i18n";
import { createDefaultProject } from "../../project/document";
import { createHistory, getHistory } from "../../project/history";
import { floorOp } from "../../project/ops";
import { registerWidgets } from "../../widgets";
import { AppEvents, emitAppEvent, eventBus } from "../../platform/events";
import { editState } from "../../platform/edit-state";

const files = vi.hoisted(() => ({
  confirmDiscardChanges: vi.fn<() => Promise<boolean>>(),
  openProject: vi.fn<(path?: string) => Promise<boolean>>(),
  readRecentProjects: vi.fn<() => Promise<string[]>>(),
}));
vi.mock("../files", () => files);

// Native events the page subscribed to, by name.
const nativeListeners = new Map<string, (payload: unknown) => void>();

// The window operations the page asked the shell for, and the answer to
// is_maximized.
let windowCalls: string[];
let maximized: boolean;

async function fakeInvoke(name: string): Promise<unknown> {
  const prefix = "shell:window|";
  if (!name.startsWith(prefix)) throw `Command ${name} not found`;
  const operation = name.slice(prefix.length);
  windowCalls.push(operation);
  return operation === "is_maximized" ? maximized : null;
}

const windowOps = (operation: string) => windowCalls.filter((call) => call === operation).length;

// The property editors, the device mode, the scan channel, the open project
// and its heat map belong to other modules; the tests put recorders and
// settable answers in their place.
const page = vi.hoisted(() => {
  const editorCalls: [string, unknown][] = [];
  // What the lock and order buttons asked of the shown editor.
  const buttonCalls: string[] = [];
  const state = {
    deviceMode: "locators" as "locators" | "beacons",
    scanChannel: 0,
    project: undefined as unknown,
    renders: [] as unknown[],
    // Where an editor shows: the title bar's edit area.
    editArea: (): Element | undefined => undefined,
  };
  const editor =
    (name: string) =>
    (payload?: unknown): void => {
      editorCalls.push([name, payload]);
      state.editArea()?.replaceChildren(Object.assign(document.createElement("span"), { textContent: name }));
    };
  return { editorCalls, buttonCalls, state, editor };
});
const editorCalls = page.editorCalls;
vi.mock("../editors", () => ({
  subscribePropertyEditors: () => {},
  showFloorEditor: page.editor("showFloorEditor"),
  showLocatorEditor: page.editor("showLocatorEditor"),
  showLocatorsEditor: page.editor("showLocatorsEditor"),
  showImageEditor: page.editor("showImageEditor"),
  showImagesEditor: page.editor("showImagesEditor"),
  clearEditor: page.editor("clearEditor"),
  emptyEditArea: () => page.state.editArea()?.replaceChildren(),
  lockShownElements: () => void page.buttonCalls.push("lock"),
  moveShownPicture: (direction: string) => void page.buttonCalls.push(direction),
}));
vi.mock("../../devices/device-mode", () => ({ getDeviceMode: () => page.state.deviceMode }));
vi.mock("../../devices/tag-view", async (importOriginal) => ({
  scanChannelOptions: (await importOriginal<typeof import("../../devices/tag-view")>()).scanChannelOptions,
  getScanChannel: () => page.state.scanChannel,
}));
vi.mock("../../editor/current-project", () => ({ getProject: () => page.state.project }));
vi.mock("../../editor/heatmap", () => ({ renderHeatmap: (editor: unknown) => void page.state.renders.push(editor) }));

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

beforeAll(() => {
  registerWidgets();
  QzI18n.register();
  window.__tarnwick = {
    platform: "linux",
    invoke: vi.fn(fakeInvoke),
    invokeWithText: vi.fn(),
    listen: vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      nativeListeners.set(event, handler);
      return () => {};
    }),
  };
});

const iconOf = (element: Element) => element.querySelector("svg")?.dataset.icon;

beforeEach(() => {
  vi.clearAllMocks();
  document.body.innerHTML = `<div id="titlebar" class="titlebar no-select" data-tarnwick-drag-region></div><div class="titlebar-controls"></div>`;
  files.confirmDiscardChanges.mockResolvedValue(true);
  files.openProject.mockResolvedValue(true);
  files.readRecentProjects.mockResolvedValue([]);
  windowCalls = [];
  maximized = false;
  editorCalls.length = 0;
  page.state.deviceMode = "locators";
  page.state.scanChannel = 0;
  page.state.project = undefined;
  page.state.renders = [];
  page.state.editArea = () => titlebarElements()?.editArea;
  initTitlebar();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const bar = () => document.getElementById("titlebar")!;
const byId = <T extends HTMLElement = HTMLButtonElement>(id: string) => document.getElementById(id) as T;
const visible = (element: Element) => !element.classList.contains("hidden");

describe("layout", () => {
  it("puts the window controls in their group, close first", () => {
    const controls = document.querySelector(".titlebar-controls")!;
    expect([...controls.children].map((c) => [c.id, c.getAttribute("title")])).toEqual([
      ["titlebar-controls-close", "close"],
      ["titlebar-controls-minimize", "minimize"],
      ["titlebar-controls-maximize", "maximize"],
    ]);
  });

  it("lays the bar's children out in order", () => {
    const summary = [...bar().children].map((c) => (c.id ? `${c.className}#${c.id}` : c.className));
    expect(summary).toEqual([
      "titlebar-app-menu qz-dropdown",
      "titlebar-separator",
      "titlebar-left-area#project",
      "titlebar-left-area#devices",
      "titlebar-separator",
      "titlebar-gap grow",
      "titlebar-edit-area",
      "titlebar-separator",
      "titlebar-right-area#project",
      "titlebar-right-area#devices",
    ]);
  });

  it("fills the application menu in order, with shortcuts from the platform", () => {
    const menu = bar().querySelector(".titlebar-app-menu > .qz-dropdown-menu")!;
    const rows = [...menu.children].map((row) => {
      if (row.classList.contains("qz-dropdown-menu-divider")) return "-";
      if (row.classList.contains("has-submenu")) {
        const sub = row.querySelector(":scope > .qz-dropdown-menu")!;
        return `submenu ${row.firstElementChild!.getAttribute("key") ?? row.firstElementChild!.id} ${sub.id}`;
      }
      return `${row.id} ${row.querySelector("kbd")!.textContent}`;
    });
    expect(rows).toEqual([
      "titlebar-new-project CTRL + N",
      "titlebar-open-project CTRL + O",
      "submenu titlebar-open-recent titlebar-recent-projects",
      "-",
      "submenu current-language ",
      "-",
      "titlebar-save CTRL + S",
      "titlebar-save-as SHIFT + CTRL + S",
    ]);
  });

  it("shows each icon on the button of its role", () => {
    const roles: [string, string][] = [
      [".titlebar-app-menu > button", "app-menu"],
      ["#titlebar-button-undo", "undo"],
      ["#titlebar-button-redo", "redo"],
      ["#titlebar-button-zoom-out", "zoom-out"],
      ["#titlebar-button-zoom-in", "zoom-in"],
      ["#selected-device-type", "chevron-down"],
      ["#selected-scan-channel", "chevron-down"],
      ["#device-management-refresh", "refresh"],
      ["#titlebar-button-move", "move"],
      ["#titlebar-button-select", "select"],
      ["#titlebar-controls-close", "close"],
      ["#titlebar-controls-minimize", "minimize"],
      ["#titlebar-controls-maximize", "maximize"],
      ["#titlebar-button-move-top", "move-top"],
      ["#titlebar-button-move-up", "move-up"],
      ["#titlebar-button-move-down", "move-down"],
      ["#titlebar-button-move-bottom", "move-bottom"],
      ["#titlebar-button-lock", "unlocked"],
      ["#titlebar-button-heatmap", "heatmap"],
    ];
    expect(roles.map(([css]) => [css, iconOf(document.querySelector(css)!)])).toEqual(roles);
    const submenuArrows = [...document.querySelectorAll(".has-submenu > svg")].map((svg) =>
      svg.getAttribute("data-icon"),
    );
    expect(submenuArrows).toEqual(["chevron-right", "chevron-right"]);
  });

  it("lists every language in order with its key", () => {
    const entries = [...document.querySelectorAll<HTMLElement>("#titlebar-language")];
    expect(entries.map((e) => e.dataset.id)).toEqual(languages.map((l) => l.key));
    expect(entries.every((e) => e.classList.contains("lang"))).toBe(true);
  });

  it("lists the zoom presets and the scan channels", () => {
    const zoom = [...document.querySelectorAll<HTMLElement>("#titlebar-button-zoom-to")];
    expect(zoom.map((z) => [z.dataset.id, z.textContent])).toEqual(
      [1, 10, 30, 50, 100, 200, 300, 500, 1000].map((p) => [String(p), `${p}%`]),
    );
    const channels = [...document.querySelectorAll<HTMLElement>("#select-device-management-scan-channel")];
    expect(channels.map((c) => [c.dataset.id, c.textContent])).toEqual([
      ["0", "All Channels"],
      ["1", "Channel 2401"],
      ["2", "Channel 2402"],
      ["3", "Channel 2426"],
      ["4", "Channel 2480"],
      ["5", "Channel 2481"],
    ]);
  });

  it("starts with undo and redo off, move mode, the heat map on, 100 % and the locator list", () => {
    expect(byId("titlebar-button-undo").disabled).toBe(true);
    expect(byId("titlebar-button-redo").disabled).toBe(true);
    expect(byId("titlebar-button-move").classList.contains("selected")).toBe(true);
    expect(byId("titlebar-button-select").classList.contains("selected")).toBe(false);
    expect(byId("titlebar-button-heatmap").classList.contains("enabled")).toBe(true);
    expect(document.querySelector(".zoom-value")!.textContent).toBe("100%");
    expect(byId("selected-device-type").querySelector("qz-i18n")!.getAttribute("key")).toBe("sidebar-item-locators");
    expect(byId("selected-scan-channel").textContent).toBe("All Channels");
    expect(byId("titlebar-recent-projects").classList.contains("hidden")).toBe(true);
    expect(getTitlebarEditType()).toBe("none");
  });

  it("shows the language in use, or the first one for an unknown key", () => {
    const row = byId<HTMLElement>("current-language");
    QzI18n.setLang("de-DE");
    emitAppEvent(AppEvents.LANG_CHANGE);
    expect(row.textContent).toContain("Deutsch");
    QzI18n.setLang("xx-XX");
    emitAppEvent(AppEvents.LANG_CHANGE);
    expect(row.textContent).toContain(languages[0]!.html.replace(/<[^>]*>/g, "").trim());
  });
});

describe("TITLEBAR_EDIT", () => {
  const floor = { id: "F" };
  const cases: { args: [string, unknown?]; areas: string; order: boolean; lock: boolean; editor?: string }[] = [
    { args: ["floor", floor], areas: "project", order: false, lock: false, editor: "showFloorEditor" },
    { args: ["locator", { id: "L" }], areas: "project", order: false, lock: true, editor: "showLocatorEditor" },
    { args: ["locators", [{ id: "L" }]], areas: "project", order: false, lock: true, editor: "showLocatorsEditor" },
    { args: ["image", { id: "I" }], areas: "project", order: true, lock: true, editor: "showImageEditor" },
    { args: ["images", [{ id: "I" }]], areas: "project", order: false, lock: true, editor: "showImagesEditor" },
    { args: ["devices"], areas: "devices", order: false, lock: false, editor: "clearEditor" },
    { args: ["dimension", { id: "D" }], areas: "project", order: false, lock: false },
    { args: ["multiTypes"], areas: "project", order: false, lock: false },
    { args: ["none"], areas: "project", order: false, lock: false },
    { args: ["deploy"], areas: "project", order: false, lock: false },
  ];

  it.each(cases)("$args.0 shows the $areas areas", ({ args, areas, order, lock, editor }) => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    // Leave something in the edit area and every group shown first.
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "image", { id: "before" });
    editorCalls.length = 0;
    (emitAppEvent as (...a: unknown[]) => void)(AppEvents.TITLEBAR_EDIT, ...args);
    const parts = titlebarElements()!;
    expect(getTitlebarEditType()).toBe(args[0]);
    expect([visible(parts.projectLeft), visible(parts.projectRight)]).toEqual([
      areas === "project",
      areas === "project",
    ]);
    expect([visible(parts.devicesLeft), visible(parts.devicesRight)]).toEqual([
      areas === "devices",
      areas === "devices",
    ]);
    expect(visible(parts.orderGroup)).toBe(order);
    expect(visible(parts.lockGroup)).toBe(lock);
    if (editor) {
      expect(editorCalls).toEqual([[editor, args[1]]]);
      expect(log).not.toHaveBeenCalledWith("Edit type not found:", args[0]);
    } else {
      expect(editorCalls).toEqual([]);
      expect(parts.editArea.childElementCount).toBe(0);
      expect(log).toHaveBeenCalledWith("Edit type not found:", args[0]);
    }
  });

  it("leaves the edit state alone for a kind without an editor", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    editState.editType = "locator";
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "dimension", { id: "D" });
    expect(editState.editType).toBe("locator");
  });

  it("relabels the device type and shows the tag tools only for the tag list", () => {
    page.state.deviceMode = "beacons";
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
    const parts = titlebarElements()!;
    expect(parts.deviceType.querySelector("qz-i18n")!.getAttribute("key")).toBe("sidebar-item-beacons");
    expect(parts.deviceType.querySelector("svg")).not.toBeNull();
    expect(visible(parts.beaconTools)).toBe(true);
    page.state.deviceMode = "locators";
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "devices");
    expect(parts.deviceType.querySelector("qz-i18n")!.getAttribute("key")).toBe("sidebar-item-locators");
    expect(visible(parts.beaconTools)).toBe(false);
  });

  it("empties the edit area for a kind without an editor", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    titlebarElements()!.editArea.append(document.createElement("span"));
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "dimension", { id: "D" });
    expect(titlebarElements()!.editArea.childElementCount).toBe(0);
  });
});

describe("HISTORY_CHANGE", () => {
  it("follows the history: undo and redo, the unsaved mark, then the heat map", async () => {
    const renders = page.state.renders;
    const editor = { filePath: "", twData: createDefaultProject() };
    page.state.project = editor;
    const history = createHistory({
      project: editor,
      apply: () => {},
      emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
    });
    const close = byId("titlebar-controls-close");
    expect(close.classList.contains("dirty")).toBe(false);
    expect(iconOf(close)).toBe("close");
    expect(renders).toEqual([editor]);

    history.push(floorOp("F", { name: "a" }, { name: "b" }));
    history.flush();
    expect(byId("titlebar-button-undo").disabled).toBe(false);
    expect(byId("titlebar-button-redo").disabled).toBe(true);
    expect(close.classList.contains("dirty")).toBe(true);
    expect(iconOf(close)).toBe("unsaved");

    await history.undo();
    expect(byId("titlebar-button-undo").disabled).toBe(true);
    expect(byId("titlebar-button-redo").disabled).toBe(false);
    expect(close.classList.contains("dirty")).toBe(false);
    expect(iconOf(close)).toBe("close");
    expect(renders.length).toBe(3);
  });
});

describe("undo and redo shortcuts", () => {
  function historyWithSteps(steps: number) {
    const history = createHistory({
      project: { filePath: "", twData: createDefaultProject() },
      apply: () => {},
      emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
    });
    for (let i = 0; i < steps; i++) {
      history.push(floorOp("F", { name: `${i}` }, { name: `${i + 1}` }));
      history.flush();
    }
    return history;
  }

  it("flash the button for 100 ms after the last press and undo", async () => {
    vi.useFakeTimers();
    const history = historyWithSteps(3);
    const undo = vi.spyOn(history, "undo");
    const button = byId("titlebar-button-undo");
    emitAppEvent(AppEvents.SHORTCUT_UNDO);
    expect(button.classList.contains("active")).toBe(true);
    expect(undo).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60);
    emitAppEvent(AppEvents.SHORTCUT_UNDO);
    await vi.advanceTimersByTimeAsync(60);
    expect(button.classList.contains("active")).toBe(true);
    // 100 ms after the last press: 60 ms have passed, 39 more keep it lit.
    await vi.advanceTimersByTimeAsync(39);
    expect(button.classList.contains("active")).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(button.classList.contains("active")).toBe(false);
    expect(undo).toHaveBeenCalledTimes(2);
  });

  it("do nothing, and do not flash, while the button is disabled", () => {
    const history = historyWithSteps(0);
    const redo = vi.spyOn(history, "redo");
    emitAppEvent(AppEvents.SHORTCUT_REDO);
    expect(redo).not.toHaveBeenCalled();
    expect(byId("titlebar-button-redo").classList.contains("active")).toBe(false);
  });

  it("redo a step that was undone", async () => {
    const history = historyWithSteps(1);
    await history.undo();
    emitAppEvent(AppEvents.SHORTCUT_REDO);
    await flush();
    expect(getHistory()!.index).toBe(0);
  });
});

describe("zoom read-out", () => {
  it.each([
    [1, "100%"],
    [1.21, "121%"],
    [0.01, "1%"],
    [1.1 ** 10, "259%"],
    [10, "1000%"],
  ])("shows %s as %s", (zoom, text) => {
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, zoom);
    expect(document.querySelector(".zoom-value")!.textContent).toBe(text);
  });
});

describe("scan channel", () => {
  it("relabels the trigger from the chosen channel", () => {
    page.state.scanChannel = 3;
    emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL);
    const trigger = byId("selected-scan-channel");
    expect(trigger.textContent).toBe("Channel 2426");
    expect(trigger.querySelector("svg")).not.toBeNull();
    page.state.scanChannel = 0;
    emitAppEvent(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL);
    expect(trigger.textContent).toBe("All Channels");
  });
});

describe("cursor mode", () => {
  it("sets the edit state, the selected button and tells the drawing", () => {
    const modes: string[] = [];
    eventBus.on(AppEvents.CURSOR_MODE_CHANGE, (mode) => void modes.push(mode));
    setCursorMode("select");
    expect(editState.cursorMode).toBe("select");
    expect(byId("titlebar-button-select").classList.contains("selected")).toBe(true);
    expect(byId("titlebar-button-move").classList.contains("selected")).toBe(false);
    setCursorMode("move");
    expect(editState.cursorMode).toBe("move");
    expect(byId("titlebar-button-move").classList.contains("selected")).toBe(true);
    expect(modes).toEqual(["select", "move"]);
  });
});

describe("recent projects", () => {
  it("hide the submenu while the list is empty", async () => {
    files.readRecentProjects.mockResolvedValue([]);
    await refreshRecentProjects();
    expect(byId("titlebar-recent-projects").classList.contains("hidden")).toBe(true);
  });

  it("list the paths as plain text, most recent first, and open the one clicked", async () => {
    const paths = ["/home/u/<b>bold</b>.tw", "/home/u/b.tw"];
    files.readRecentProjects.mockResolvedValue(paths);
    emitAppEvent(AppEvents.TITLEBAR_REFRESH_RECENT_PROJECTS);
    await flush();
    const menu = byId<HTMLElement>("titlebar-recent-projects");
    expect(menu.classList.contains("hidden")).toBe(false);
    const entries = [...menu.children] as HTMLElement[];
    expect(entries.map((e) => [e.dataset.id, e.textContent])).toEqual([
      ["0", paths[0]],
      ["1", paths[1]],
    ]);
    expect(menu.querySelector("b")).toBeNull();
    entries[1]!.click();
    expect(files.openProject).toHaveBeenCalledWith("/home/u/b.tw");
  });

  it("keep the submenu as it was when the store cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    files.readRecentProjects.mockResolvedValue(["/a.tw"]);
    await refreshRecentProjects();
    files.readRecentProjects.mockRejectedValue(new Error("store broken"));
    await refreshRecentProjects();
    expect(byId("titlebar-recent-projects").textContent).toBe("/a.tw");
  });
});

describe("window controls", () => {
  it("close only when the unsaved-changes prompt allows it", async () => {
    files.confirmDiscardChanges.mockResolvedValue(false);
    byId("titlebar-controls-close").click();
    await flush();
    expect(windowOps("close")).toBe(0);
    files.confirmDiscardChanges.mockResolvedValue(true);
    byId("titlebar-controls-close").click();
    await flush();
    expect(windowOps("close")).toBe(1);
  });

  it("answer a close requested by the system through the same prompt, once at a time", async () => {
    let answer: (value: boolean) => void = () => {};
    files.confirmDiscardChanges.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const request = nativeListeners.get("close-requested")!;
    request(null);
    request(null);
    byId("titlebar-controls-close").click();
    await flush();
    expect(files.confirmDiscardChanges).toHaveBeenCalledTimes(1);
    answer(true);
    await flush();
    expect(windowOps("close")).toBe(1);
    // A later request asks again.
    files.confirmDiscardChanges.mockResolvedValue(false);
    expect(await requestWindowClose()).toBe(false);
    expect(windowOps("close")).toBe(1);
  });

  it("minimize, and maximize or restore by the window's state", async () => {
    byId("titlebar-controls-minimize").click();
    byId("titlebar-controls-maximize").click();
    await flush();
    expect(windowOps("minimize")).toBe(1);
    expect(windowOps("maximize")).toBe(1);
    maximized = true;
    byId("titlebar-controls-maximize").click();
    await flush();
    expect(windowOps("unmaximize")).toBe(1);
    expect(windowOps("maximize")).toBe(1);
  });

  it("mark only the bare background as the shell's drag region", () => {
    const marked = (element: Element) => element.hasAttribute("data-tarnwick-drag-region");
    expect(marked(bar())).toBe(true);
    expect(marked(titlebarElements()!.gap)).toBe(true);
    expect(marked(byId("titlebar-button-undo"))).toBe(false);
    expect(marked(titlebarElements()!.editArea)).toBe(false);
  });

  it("suppress the browser's context menu on the bar and the controls", () => {
    for (const target of [bar(), document.querySelector(".titlebar-controls")!]) {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});

describe("editor support", () => {
  it("hands the lock and order buttons to the shown editor", () => {
    const ran = page.buttonCalls;
    ran.length = 0;
    for (const id of ["lock", "move-top", "move-up", "move-down", "move-bottom"]) byId(`titlebar-button-${id}`).click();
    expect(ran).toEqual(["lock", "top", "up", "down", "bottom"]);
    setLockIcon(true);
    expect(iconOf(byId("titlebar-button-lock"))).toBe("locked");
    setLockIcon(false);
    expect(iconOf(byId("titlebar-button-lock"))).toBe("unlocked");
  });

  it("binds a label to the field after it", () => {
    const item = document.createElement("div");
    item.innerHTML = `<span class="editable-label">X</span><qz-editable id="x" type="number">1.5</qz-editable>`;
    titlebarElements()!.editArea.append(item);
    const labelElement = item.firstElementChild as HTMLElement;
    bindEditableLabel(labelElement);
    labelElement.click();
    const field = item.querySelector("qz-editable")!;
    expect(document.activeElement).toBe(field);
    expect(window.getSelection()!.toString()).toBe("1.5");
  });

  it("shifts and unshifts for the slide-out panel", () => {
    shiftTitlebar();
    expect(bar().classList.contains("open")).toBe(true);
    unshiftTitlebar();
    expect(bar().classList.contains("open")).toBe(false);
  });
});
