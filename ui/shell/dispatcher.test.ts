import { dispatchTable, onButtonClick, SIDEBAR_ITEM_IDS, wireButtons } from "./dispatcher";
import { runFileCommand } from "./file-commands";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import { AppEvents, eventBus, type AppEventName } from "../platform/events";

// Everything the dispatcher does, in order: calls into the page's modules,
// method calls on the project and history, and raised events. What the
// modules answer (the open project and history, the scan channel) and
// stand-ins for single cases are set here.
const fake = vi.hoisted(() => {
  const log: string[] = [];
  const state = {
    scanChannel: 0,
    project: undefined as unknown,
    history: undefined as unknown,
    // A case's own stand-in for one call, by the call's name.
    instead: new Map<string, (...args: unknown[]) => unknown>(),
  };
  const record =
    (name: string) =>
    (...args: unknown[]): unknown => {
      const instead = state.instead.get(name);
      if (instead) return instead(...args);
      log.push([name, ...args.map((a) => JSON.stringify(a))].join(" "));
      return undefined;
    };
  return { log, state, record };
});
const log = fake.log;

vi.mock("./files", () => ({ newProject: fake.record("newProject"), openProject: fake.record("openProject") }));
vi.mock("./titlebar", () => ({ setCursorMode: fake.record("setCursorMode") }));
vi.mock("./editors", () => ({ commitPendingEdit: fake.record("commitPendingEdit") }));
vi.mock("./sidebar", () => ({
  clearSidebarSelection: fake.record("clearSidebarSelection"),
  selectSidebarItem: fake.record("selectSidebarItem"),
  openSidebarMenu: fake.record("openSidebarMenu"),
  foldSidebarMenu: fake.record("foldSidebarMenu"),
}));
vi.mock("../editor/heatmap", () => ({ toggleHeatmap: fake.record("toggleHeatmap") }));
vi.mock("../devices", () => ({
  setDeviceMode: fake.record("setDeviceMode"),
  getScanChannel: () => fake.state.scanChannel,
  setScanChannel: fake.record("setScanChannel"),
}));
vi.mock("../editor/current-project", () => ({ getProject: () => fake.state.project }));
vi.mock("../project/history", () => ({ getHistory: () => fake.state.history }));

const record = fake.record;

const editor = {
  centerStage: record("editor.centerStage"),
  gotoXAxis: record("editor.gotoXAxis"),
  gotoYAxis: record("editor.gotoYAxis"),
  zoomIn: record("editor.zoomIn"),
  zoomOut: record("editor.zoomOut"),
  zoomTo: record("editor.zoomTo"),
};

const history = {
  save: record("history.save"),
  saveAs: record("history.saveAs"),
  undo: record("history.undo"),
  redo: record("history.redo"),
};

beforeAll(() => {
  QzI18n.register();
  // The bus keeps its listeners; one recording listener per event serves all cases.
  for (const name of Object.keys(AppEvents) as AppEventName[]) {
    eventBus.on(AppEvents[name] as typeof AppEvents.SIDEBAR_SELECT, (...args: unknown[]) => {
      const extra = name === "LANG_CHANGE" ? [`current=${QzI18n.current}`] : args.map((a) => JSON.stringify(a));
      log.push([`emit ${name}`, ...extra].join(" "));
    });
  }
});

let consoleLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  log.length = 0;
  fake.state.scanChannel = 0;
  fake.state.instead.clear();
  localStorage.clear();
  QzI18n.init(languages, dictionary);
  fake.state.project = editor;
  fake.state.history = history;
  consoleLog = vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

interface Case {
  name: string;
  // The button's markup; its first element is the button.
  html: string;
  // Clicks on this element inside the button instead of the button itself.
  inner?: string;
  setup?: () => void;
  want: string[];
  // Checked on the button after the click.
  after?: (button: HTMLElement) => void;
}

const sidebarCases: Case[] = SIDEBAR_ITEM_IDS.map((id) => ({
  name: `sidebar item ${id}`,
  html: `<button id="${id}"><svg></svg><qz-i18n key="${id}"></qz-i18n></button>`,
  want: [`emit SIDEBAR_SELECT "${id}"`, `selectSidebarItem "${id}"`, `openSidebarMenu "${id}"`],
}));

const noProject = () => {
  fake.state.project = undefined;
  fake.state.history = undefined;
};

const cases: Case[] = [
  {
    name: "folder",
    html: '<button id="sidebar-menu-folder"></button>',
    want: ["clearSidebarSelection", "foldSidebarMenu"],
  },
  ...sidebarCases,
  {
    name: "sidebar item clicked on its icon",
    html: '<button id="sidebar-item-images"><span><svg><path d="M0 0"></path></svg></span></button>',
    inner: "path",
    want: [
      'emit SIDEBAR_SELECT "sidebar-item-images"',
      'selectSidebarItem "sidebar-item-images"',
      'openSidebarMenu "sidebar-item-images"',
    ],
  },
  { name: "new project", html: '<button id="titlebar-new-project"></button>', want: ["newProject"] },
  { name: "open project, without a path", html: '<button id="titlebar-open-project"></button>', want: ["openProject"] },
  // A field still holding typed text is committed before the save.
  { name: "save", html: '<button id="titlebar-save"></button>', want: ["commitPendingEdit", "history.save"] },
  { name: "save as", html: '<button id="titlebar-save-as"></button>', want: ["commitPendingEdit", "history.saveAs"] },
  {
    name: "save without history",
    html: '<button id="titlebar-save"></button>',
    setup: noProject,
    want: ["commitPendingEdit"],
  },
  { name: "origin", html: '<button id="axes-origin"></button>', want: ["editor.centerStage"] },
  { name: "x axis", html: '<button id="axes-x-axis"></button>', want: ["editor.gotoXAxis"] },
  { name: "y axis", html: '<button id="axes-y-axis"></button>', want: ["editor.gotoYAxis"] },
  { name: "origin without project", html: '<button id="axes-origin"></button>', setup: noProject, want: [] },
  {
    name: "undo",
    html: '<button id="titlebar-button-undo"><svg></svg></button>',
    inner: "svg",
    want: ["history.undo"],
  },
  { name: "redo", html: '<button id="titlebar-button-redo"></button>', want: ["history.redo"] },
  { name: "undo without history", html: '<button id="titlebar-button-undo"></button>', setup: noProject, want: [] },
  { name: "move", html: '<button id="titlebar-button-move"></button>', want: ['setCursorMode "move"'] },
  { name: "select", html: '<button id="titlebar-button-select"></button>', want: ['setCursorMode "select"'] },
  {
    name: "heat map on to off",
    html: '<button id="titlebar-button-heatmap" class="titlebar-button enabled"></button>',
    want: ["toggleHeatmap"],
    after: (button) => expect(button.className).toBe("titlebar-button"),
  },
  {
    name: "heat map off to on",
    html: '<button id="titlebar-button-heatmap"></button>',
    setup: () =>
      fake.state.instead.set("toggleHeatmap", () =>
        log.push(`toggleHeatmap after class=${document.querySelector("button")!.className}`),
      ),
    want: ["toggleHeatmap after class=enabled"],
  },
  {
    name: "language entry: switch first, then LANG_CHANGE",
    html: '<button id="titlebar-language" class="lang" data-id="de-DE"><svg></svg> Deutsch</button>',
    want: ["emit LANG_CHANGE current=de-DE"],
    after: () => expect(localStorage.getItem("__QzI18n__")).toBe("de-DE"),
  },
  { name: "language entry without a key", html: '<button id="titlebar-language" class="lang"></button>', want: [] },
  {
    name: "locators device type",
    html: '<button id="select-device-management-locators"></button>',
    want: ['setDeviceMode "locators"', 'emit TITLEBAR_EDIT "devices"', 'emit SIDEBAR_SELECT "sidebar-item-devices"'],
  },
  {
    name: "tags device type",
    html: '<button id="select-device-management-beacons"></button>',
    want: ['setDeviceMode "beacons"', 'emit TITLEBAR_EDIT "devices"', 'emit SIDEBAR_SELECT "sidebar-item-devices"'],
  },
  {
    name: "another scan channel",
    html: '<button id="select-device-management-scan-channel" data-id="3"></button>',
    want: ["setScanChannel 3", "emit TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL"],
  },
  {
    name: "back to all channels",
    html: '<button id="select-device-management-scan-channel" data-id="0"></button>',
    setup: () => {
      fake.state.scanChannel = 5;
    },
    want: ["setScanChannel 0", "emit TITLEBAR_DEVICE_MANAGEMENT_SELECT_SCAN_CHANNEL"],
  },
  {
    name: "the scan channel already current",
    html: '<button id="select-device-management-scan-channel" data-id="2"></button>',
    setup: () => {
      fake.state.scanChannel = 2;
    },
    want: [],
  },
  {
    name: "a scan channel entry without an index",
    html: '<button id="select-device-management-scan-channel"></button>',
    setup: () => {
      fake.state.scanChannel = 2;
    },
    want: [],
  },
  {
    name: "refresh",
    html: '<button id="device-management-refresh"></button>',
    want: ["emit TITLEBAR_DEVICE_MANAGEMENT_REFRESH"],
  },
  { name: "zoom out", html: '<button id="titlebar-button-zoom-out"></button>', want: ["editor.zoomOut"] },
  { name: "zoom in", html: '<button id="titlebar-button-zoom-in"></button>', want: ["editor.zoomIn"] },
  {
    name: "zoom preset",
    html: '<button id="titlebar-button-zoom-to" data-id="250">250%</button>',
    want: ["editor.zoomTo 250"],
  },
  {
    name: "zoom preset without a number",
    html: '<button id="titlebar-button-zoom-to" data-id="abc"></button>',
    want: [],
  },
  {
    name: "zoom preset without project",
    html: '<button id="titlebar-button-zoom-to" data-id="100"></button>',
    setup: noProject,
    want: [],
  },
  { name: "a window control", html: '<button id="titlebar-controls-close"></button>', want: [] },
  { name: "a button without id", html: "<button></button>", want: [] },
];

describe("the click dispatcher", () => {
  it.each(cases)("$name", ({ html, inner, setup, want, after }) => {
    document.body.innerHTML = html;
    const button = document.body.firstElementChild as HTMLElement;
    setup?.();
    expect(wireButtons(document)).toBe(1);
    const target = inner === undefined ? button : button.querySelector(inner)!;
    target.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(log).toEqual(want);
    expect(consoleLog).toHaveBeenCalledExactlyOnceWith("click", button.id);
    after?.(button);
  });

  it("names every id once", () => {
    const ids = dispatchTable.flatMap((entry) => entry.ids);
    expect(new Set(ids).size).toBe(ids.length);
    expect(ids).toHaveLength(27);
  });

  it("wires each button once, and only those present", () => {
    document.body.innerHTML =
      '<button id="titlebar-button-redo"></button><div><button id="titlebar-button-undo"></button></div>';
    expect(wireButtons(document)).toBe(2);
    wireButtons(document);
    const later = document.createElement("button");
    later.id = "titlebar-new-project";
    document.body.append(later);
    for (const button of document.querySelectorAll("button")) button.click();
    expect(log).toEqual(["history.redo", "history.undo"]);
  });

  it("keeps every button working after a language switch re-rendered its label", () => {
    document.body.innerHTML =
      '<button id="device-management-refresh"><qz-i18n key="Refresh"></qz-i18n></button>' +
      '<button id="titlebar-language" data-id="fr-FR"></button>';
    wireButtons(document);
    const [refresh, language] = document.querySelectorAll("button");
    QzI18n.setLang("en-US");
    expect(refresh!.textContent).toBe("Refresh");
    language!.click();
    expect(refresh!.textContent).toBe("Actualiser");
    refresh!.querySelector("qz-i18n")!.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(log).toEqual(["emit LANG_CHANGE current=fr-FR", "emit TITLEBAR_DEVICE_MANAGEMENT_REFRESH"]);
  });

  it("lets a listener's error reach the click and stop the rest of the action", () => {
    let failing = true;
    eventBus.on(AppEvents.SIDEBAR_SELECT, () => {
      if (failing) throw new Error("view failed");
    });
    document.body.innerHTML = '<button id="sidebar-item-deploy"></button>';
    const event = new MouseEvent("click");
    Object.defineProperty(event, "currentTarget", { value: document.querySelector("button") });
    try {
      expect(() => onButtonClick(event)).toThrow("view failed");
    } finally {
      failing = false;
    }
    expect(log).toEqual(['emit SIDEBAR_SELECT "sidebar-item-deploy"']);
  });

  it("takes no Save click while a save from the shortcut still runs, and takes one after", async () => {
    let finish: (saved: boolean) => void = () => {};
    fake.state.instead.set("history.save", () => {
      log.push("history.save");
      return new Promise<boolean>((resolve) => (finish = resolve));
    });
    document.body.innerHTML = '<button id="titlebar-save"></button><button id="titlebar-open-project"></button>';
    wireButtons(document);
    const [save, open] = document.querySelectorAll("button");
    const shortcut = runFileCommand("save");
    save!.click();
    open!.click();
    expect(log).toEqual(["commitPendingEdit", "history.save"]);
    finish(true);
    await shortcut;
    save!.click();
    expect(log).toEqual(["commitPendingEdit", "history.save", "commitPendingEdit", "history.save"]);
    finish(true);
  });

  it("reports a failed asynchronous action on the console", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.state.history = { ...history, save: () => Promise.reject(new Error("disk full")) };
    document.body.innerHTML = '<button id="titlebar-save"></button>';
    wireButtons(document);
    document.querySelector("button")!.click();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(consoleError).toHaveBeenCalledWith("save", expect.objectContaining({ message: "disk full" }));
  });
});
