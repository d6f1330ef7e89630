import { onDocumentLoaded, startPage, startupPlatform } from "./startup";
import { WIDGETS } from "../widgets";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LANG_STORAGE_KEY, QzI18n } from "../i18n/qz-i18n";
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";

// Each step of the start is a stand-in that records its name; a case may put
// its own stand-in in place of one.
const fake = vi.hoisted(() => {
  const state = { calls: [] as string[], instead: new Map<string, () => unknown>() };
  const step = (name: string) => (): unknown => {
    const instead = state.instead.get(name);
    if (instead) return instead();
    state.calls.push(name);
    return undefined;
  };
  // A widget class whose registration is the step `name`.
  const widget = (name: string) => ({ register: step(name) });
  return { state, step, widget };
});

vi.mock("../widgets/dropdown", () => ({ QzDropdown: fake.widget("registerQzDropdown") }));
vi.mock("../widgets/context-menu", () => ({ QzContextMenu: fake.widget("registerQzContextMenu") }));
vi.mock("../widgets/editable", () => ({ QzEditable: fake.widget("registerQzEditable") }));
vi.mock("../widgets/table", () => ({ QzTable: fake.widget("registerQzTable") }));
vi.mock("../widgets/modal", () => ({ QzModal: fake.widget("registerQzModal") }));
vi.mock("../widgets/toggle", () => ({ QzToggle: fake.widget("registerQzToggle") }));
vi.mock("../widgets/checkbox", () => ({ QzCheckbox: fake.widget("registerQzCheckbox") }));
vi.mock("../editor", () => ({ registerEditorHooks: fake.step("registerEditorHooks") }));
vi.mock("./titlebar", () => ({ initTitlebar: fake.step("initTitlebar"), setCursorMode: () => {} }));
vi.mock("./sidebar", () => ({ initSidebar: fake.step("initSidebar"), initSidebarMenu: fake.step("initSidebarMenu") }));
vi.mock("./statusbar", () => ({ initStatusbar: fake.step("initStatusbar"), initAxes: fake.step("initAxes") }));
vi.mock("./edit-controller", () => ({ initEditController: fake.step("initEditController") }));
vi.mock("./commands", () => ({ initCommands: fake.step("initCommands") }));
vi.mock("./shortcuts", () => ({ initShortcuts: fake.step("initShortcuts") }));
vi.mock("./editors", () => ({ commitPendingEdit: () => {} }));
vi.mock("./files", () => ({
  installProjectFiles: fake.step("installProjectFiles"),
  createProject: async () => fake.step("createProject")(),
}));
vi.mock("../devices", () => ({
  initLocatorTable: fake.step("initLocatorTable"),
  initTagTable: fake.step("initTagTable"),
}));
vi.mock("../deploy", () => ({ initDeployPanel: fake.step("initDeployPanel") }));

// The wiring of the modules, before anything else.
const WIRING = ["installProjectFiles", "registerEditorHooks"] as const;

const SCRIPT_LOAD = [
  "registerQzDropdown",
  "registerQzContextMenu",
  "registerQzEditable",
  "registerQzTable",
  "registerQzModal",
  "registerQzToggle",
  "registerQzCheckbox",
  "initTitlebar",
  "initSidebar",
  "initStatusbar",
  "initSidebarMenu",
  "initEditController",
  "initCommands",
  "initShortcuts",
  "initAxes",
] as const;

// The start-up project comes with its history.
const DOCUMENT_LOADED = ["createProject", "initLocatorTable", "initTagTable", "initDeployPanel"] as const;

type Step = (typeof WIRING)[number] | (typeof SCRIPT_LOAD)[number] | (typeof DOCUMENT_LOADED)[number];

let calls: string[] = [];

// Every step recorded, but those `overrides` stand in for.
function fakeAll(overrides: Partial<Record<Step, () => unknown>> = {}): void {
  for (const [name, instead] of Object.entries(overrides)) fake.state.instead.set(name, instead);
}

let consoleLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  calls = [];
  fake.state.calls = calls;
  fake.state.instead.clear();
  localStorage.clear();
  window.__tarnwick = { platform: "macos", invoke: vi.fn(), invokeWithText: vi.fn(), listen: vi.fn() };
  consoleLog = vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  delete window.__tarnwick;
  vi.restoreAllMocks();
});

// A document still being parsed, as the page's is when its script loads.
function freshDocument(body = ""): Document {
  const doc = document.implementation.createHTMLDocument("page");
  doc.body.innerHTML = body;
  Object.defineProperty(doc, "readyState", { value: "loading", configurable: true });
  return doc;
}

describe("startPage", () => {
  it("runs the loaded steps at once when the document has already loaded", () => {
    fakeAll();
    const doc = freshDocument();
    Object.defineProperty(doc, "readyState", { value: "complete" });
    startPage(doc);
    expect(calls).toEqual([...WIRING, ...SCRIPT_LOAD, ...DOCUMENT_LOADED]);
  });

  it("runs the script-load steps in order and the rest only when the document has loaded", () => {
    fakeAll();
    const doc = freshDocument();
    startPage(doc);
    expect(calls).toEqual([...WIRING, ...SCRIPT_LOAD]);
    expect(consoleLog.mock.calls[0]).toEqual(["macos"]);
    expect(startupPlatform()).toBe("macos");
    calls.length = 0;
    doc.dispatchEvent(new Event("DOMContentLoaded"));
    expect(calls).toEqual(DOCUMENT_LOADED);
    expect(consoleLog.mock.calls[1]).toEqual(["DOMContentLoaded"]);
    calls.length = 0;
    doc.dispatchEvent(new Event("DOMContentLoaded"));
    expect(calls).toEqual([]);
  });

  it("starts the translations before any widget, in the stored language or else the first", () => {
    let langAtFirstWidget = "";
    fakeAll({ registerQzDropdown: () => (langAtFirstWidget = QzI18n.current) });
    startPage(freshDocument());
    expect(langAtFirstWidget).toBe("zh-CN");
    expect(QzI18n.langs).toHaveLength(10);
    expect(customElements.get("qz-i18n")).toBe(QzI18n);

    localStorage.setItem(LANG_STORAGE_KEY, "ko-KR");
    startPage(freshDocument());
    expect(QzI18n.current).toBe("ko-KR");
  });

  it("skips a widget whose element is already defined", () => {
    fakeAll();
    const [name] = WIDGETS[3]!;
    customElements.define(name, class extends HTMLElement {});
    startPage(freshDocument());
    expect(calls).toEqual([...WIRING, ...SCRIPT_LOAD.filter((step) => step !== "registerQzModal")]);
  });

  it("works with no platform name and with nothing open", () => {
    delete window.__tarnwick;
    const doc = freshDocument('<button id="titlebar-save"></button>');
    startPage(doc);
    expect(startupPlatform()).toBe("");
    expect(() => doc.dispatchEvent(new Event("DOMContentLoaded"))).not.toThrow();
    expect(() => doc.querySelector("button")!.click()).not.toThrow();
  });
});

describe("onDocumentLoaded", () => {
  it("wires the buttons present before the project is made, and none made later", () => {
    const refreshes: string[] = [];
    eventBus.on(AppEvents.TITLEBAR_DEVICE_MANAGEMENT_REFRESH, () => refreshes.push(calls.at(-1) ?? "start"));
    const doc = freshDocument('<div><button id="device-management-refresh"><svg></svg></button></div>');
    fakeAll({
      createProject: () => {
        calls.push("createProject");
        doc.querySelector("button")!.click();
        const later = doc.createElement("button");
        later.id = "device-management-refresh";
        doc.body.append(later);
      },
    });
    onDocumentLoaded(doc);
    for (const button of doc.querySelectorAll("button")) button.click();
    expect(refreshes).toEqual(["createProject", "initDeployPanel"]);
  });

  it("lets the events of the start reach the frame subscribed at script load", () => {
    const heard: string[] = [];
    fakeAll({
      initTitlebar: () => {
        eventBus.on(AppEvents.STAGE_CHANGE_ZOOM, (zoom) => heard.push(`zoom ${zoom}`));
        eventBus.on(AppEvents.TITLEBAR_EDIT, (...[kind]) => heard.push(`edit ${kind}`));
        eventBus.on(AppEvents.HISTORY_CHANGE, () => heard.push("history"));
      },
      createProject: () => {
        emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, 1);
        emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", {});
        emitAppEvent(AppEvents.HISTORY_CHANGE);
      },
    });
    const doc = freshDocument();
    startPage(doc);
    doc.dispatchEvent(new Event("DOMContentLoaded"));
    expect(heard).toEqual(["zoom 1", "edit floor", "history"]);
  });
});
