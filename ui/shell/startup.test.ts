import { onDocumentLoaded, startPage, startupPlatform, WIDGET_HOOKS } from "./startup";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LANG_STORAGE_KEY, QzI18n } from "../i18n/qz-i18n";
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";
import { resetHooks, setHooks, type PageHooks } from "./registry";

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
  "initShortcuts",
  "initAxes",
] as const;

const DOCUMENT_LOADED = [
  "createProject",
  "createHistory",
  "initLocatorTable",
  "initTagTable",
  "initDeployPanel",
] as const;

let calls: string[] = [];

function fakeAll(overrides: Partial<PageHooks> = {}): void {
  const fakes: Partial<PageHooks> = {};
  for (const name of [...SCRIPT_LOAD, ...DOCUMENT_LOADED]) fakes[name] = () => void calls.push(name);
  setHooks({ ...fakes, ...overrides });
}

let consoleLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  calls = [];
  localStorage.clear();
  window.__tarnwick = { platform: "macos", invoke: vi.fn(), listen: vi.fn() };
  consoleLog = vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  delete window.__tarnwick;
  vi.restoreAllMocks();
  resetHooks();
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
    expect(calls).toEqual([...SCRIPT_LOAD, ...DOCUMENT_LOADED]);
  });

  it("runs the script-load steps in order and the rest only when the document has loaded", () => {
    fakeAll();
    const doc = freshDocument();
    startPage(doc);
    expect(calls).toEqual(SCRIPT_LOAD);
    expect(consoleLog.mock.calls[0]).toEqual(["macos"]);
    expect(startupPlatform()).toBe("macos");
    calls = [];
    doc.dispatchEvent(new Event("DOMContentLoaded"));
    expect(calls).toEqual(DOCUMENT_LOADED);
    expect(consoleLog.mock.calls[1]).toEqual(["DOMContentLoaded"]);
    calls = [];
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
    const [name, hook] = WIDGET_HOOKS[3]!;
    customElements.define(name, class extends HTMLElement {});
    startPage(freshDocument());
    expect(calls).toEqual(SCRIPT_LOAD.filter((step) => step !== hook));
  });

  it("works with no platform name and with every later module missing", () => {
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
        eventBus.on(AppEvents.TITLEBAR_EDIT, (kind) => heard.push(`edit ${kind}`));
        eventBus.on(AppEvents.HISTORY_CHANGE, () => heard.push("history"));
      },
      createProject: () => {
        emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, 1);
        emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", {});
      },
      createHistory: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
    });
    const doc = freshDocument();
    startPage(doc);
    doc.dispatchEvent(new Event("DOMContentLoaded"));
    expect(heard).toEqual(["zoom 1", "edit floor", "history"]);
  });
});
