import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { dictionary } from "../../i18n/dictionary";
import { languages } from "../../i18n/languages";
import { QzI18n } from "../../i18n/qz-i18n";
import type { Floor } from "../../project/document";
import type { HistoryOp } from "../../project/ops";
import { FakeEditor, makeDimension, makeFloor, makeImage, makeLocator, makeProject } from "./testing";
import { freshModules } from "../../testing/fresh-modules";

// What the panel reaches of the rest of the page: the open editor, the title
// bar's kind and its slide-out, and the floor removal (which records the
// floors it was asked to remove).
const page = vi.hoisted(() => ({
  editor: undefined as FakeEditor | undefined,
  kind: "floor",
  titlebar: undefined as HTMLElement | undefined,
  removed: [] as string[],
}));
vi.mock("../../editor/current-project", () => ({ getProject: () => page.editor }));
vi.mock("../titlebar/edit-tools", () => ({ getTitlebarEditType: () => page.kind }));
vi.mock("../titlebar", () => ({
  shiftTitlebar: () => page.titlebar?.classList.add("open"),
  unshiftTitlebar: () => page.titlebar?.classList.remove("open"),
}));
vi.mock("../../editor/floors", () => ({
  removeFloor: async (target: FakeEditor, floorId: string) => {
    page.removed.push(floorId);
    target.removeFloor(floorId);
  },
}));

interface Options {
  // Give the page a history (undo, the saved mark) as at start-up.
  history?: boolean;
  titlebarKind?: string;
}

// Fresh modules per test: the bus keeps its listeners for the life of a page.
const loadModules = freshModules(async () => ({
  events: await import("../../platform/events"),
  history: await import("../../project/history"),
  sidebar: await import("./index"),
}));

async function load(editor: FakeEditor | undefined, options: Options = {}) {
  const { events, history, sidebar } = await loadModules();
  const { AppEvents, emitAppEvent, eventBus } = events;

  page.kind = options.titlebarKind ?? "floor";
  page.editor = editor;
  const edits: unknown[][] = [];
  const heard: string[] = [];
  const titlebar = document.createElement("div");
  titlebar.className = "titlebar";
  document.body.append(titlebar);
  page.titlebar = titlebar;
  const removed: string[] = [];
  page.removed = removed;
  eventBus.on(AppEvents.TITLEBAR_EDIT, (...args) => {
    page.kind = args[0];
    edits.push(args);
  });
  for (const name of ["HISTORY_CHANGE", "SIDEBAR_REFRESH_COUNTERS", "SIDEBAR_MENU_FLOORS_CHANGE"] as const) {
    eventBus.on(AppEvents[name], () => heard.push(name));
  }
  sidebar.initSidebar();
  sidebar.initSidebarMenu();

  if (options.history && editor) {
    history.configureHistory({
      emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
      log: { log: () => {}, error: (...args) => console.error(...args) },
      // What undo and redo of a floor deletion (a step of its own) do to the
      // document.
      apply: ([op, ...more]: HistoryOp[], direction) => {
        if (op?.type !== "rm-floor" || more.length > 0) throw new Error(`unexpected step at ${op?.type}`);
        if (direction === "undo") editor.twData.floors.splice(op.data.index, 0, floorFromOp(op));
        else editor.removeFloor(op.id);
        emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
      },
    });
    editor.filePath = "/tmp/p.tw";
    history.createHistory({ project: editor });
  }
  heard.length = 0;

  // The page's click dispatch for a sidebar item.
  const clickItem = (id: string): void => {
    emitAppEvent(AppEvents.SIDEBAR_SELECT, id);
    sidebar.selectSidebarItem(id);
    sidebar.openSidebarMenu(id);
  };
  const setKind = (next: string): void => {
    page.kind = next;
  };
  return { events, history, sidebar, titlebar, edits, heard, removed, clickItem, setKind };
}

function floorFromOp(op: Extract<HistoryOp, { type: "rm-floor" }>): Floor {
  const d = op.data;
  return {
    id: op.id,
    name: d.name,
    width: d.width,
    height: d.height,
    origin: { x: d.originX, y: d.originY },
    default_locator_height: d.defaultLocatorHeight,
    default_locator_angles: {
      yaw: d.defaultLocatorAnglesYaw,
      pitch: d.defaultLocatorAnglesPitch,
      roll: d.defaultLocatorAnglesRoll,
    },
    locators: d.locators ?? [],
    images: d.images ?? [],
    dimensions: d.dimensions ?? [],
  };
}

// One qz-i18n element class serves every fresh page of this file: a custom
// element name is defined once per window.
beforeAll(() => QzI18n.register());

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
  // Back to a page without texts, where every label shows its key.
  localStorage.clear();
  QzI18n.init([], {});
});

const settle = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));
const panel = () => document.querySelector(".sidebar-menu") as HTMLElement;
const content = () => document.getElementById("sidebar-menu-content")!;
const folded = () => panel().classList.contains("folded");
const marked = () => Array.from(document.querySelectorAll(".sidebar-item.selected")).map((item) => item.id);
const entries = (selector = ".element") => Array.from(content().querySelectorAll<HTMLElement>(selector));
const entryNames = () => entries(".floor-item").map((entry) => entry.querySelector(".entry-header")!.textContent);
const names = (editor: FakeEditor) => editor.twData.floors.map((floor) => floor.name);
const entryOf = (floor: { id: string }) => entries().find((entry) => entry.dataset.id === floor.id)!;

function threeFloors(): FakeEditor {
  return new FakeEditor(
    makeProject([
      makeFloor("A", { locators: 1 }),
      makeFloor("B", { images: 2 }),
      makeFloor("C", { locators: 3, images: 1, dimensions: 2 }),
    ]),
  );
}

function fire(target: Element, type: string, init: MouseEventInit = {}): Event {
  const event = new MouseEvent(type, { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

// Drags one entry onto another the way the browser reports it.
function dragOnto(source: Element, target: Element): void {
  fire(source.firstElementChild ?? source, "dragstart");
  fire(target.firstElementChild ?? target, "dragover");
  expect(target.classList.contains("dragover")).toBe(true);
  fire(target, "drop");
  fire(source, "dragend");
}

describe("the slide-out panel", () => {
  it("starts folded and empty", async () => {
    const { sidebar, titlebar } = await load(threeFloors());
    expect(folded()).toBe(true);
    expect(content().children).toHaveLength(0);
    expect(sidebar.currentSidebarMenu).toBeNull();
    expect(titlebar.classList.contains("open")).toBe(false);
    expect(document.getElementById("sidebar-menu-folder")?.className).toBe("folder");
  });

  it("opens, switches, stays open on a second click and folds from the tab, Devices or Deploy", async () => {
    const editor = threeFloors();
    const { sidebar, titlebar, clickItem } = await load(editor);
    clickItem("sidebar-item-floors");
    expect([folded(), titlebar.classList.contains("open"), marked()]).toEqual([false, true, ["sidebar-item-floors"]]);
    expect(entryNames()).toEqual(["A", "B", "C"]);
    expect(sidebar.currentSidebarMenu).toBe("sidebar-item-floors");

    clickItem("sidebar-item-locators");
    expect(entries().map((entry) => entry.className)).toEqual(["element locator-item"]);
    clickItem("sidebar-item-locators");
    expect([folded(), entries()]).toEqual([false, [expect.any(HTMLElement)]]);

    sidebar.clearSidebarSelection();
    sidebar.foldSidebarMenu();
    expect([folded(), titlebar.classList.contains("open"), marked()]).toEqual([true, false, []]);
    expect(sidebar.currentSidebarMenu).toBe("sidebar-item-locators");
    expect(entries()).toHaveLength(1);

    for (const id of ["sidebar-item-devices", "sidebar-item-deploy"]) {
      clickItem("sidebar-item-images");
      clickItem(id);
      expect([folded(), content().children.length, sidebar.currentSidebarMenu, marked()]).toEqual([true, 0, id, [id]]);
    }
  });

  it.each(["devices", "deploy"])("returns from the %s view in two clicks", async (view) => {
    const editor = threeFloors();
    const { sidebar, clickItem, edits } = await load(editor, { titlebarKind: view });
    clickItem("sidebar-item-floors");
    expect(edits).toEqual([["floor", editor.floor]]);
    // The floor editor shows with nothing selected.
    expect(editor.selections).toEqual([[]]);
    expect([folded(), marked(), sidebar.currentSidebarMenu]).toEqual([true, [], ""]);
    expect(content().children).toHaveLength(0);

    clickItem("sidebar-item-floors");
    expect(edits).toHaveLength(1);
    expect([folded(), marked(), sidebar.currentSidebarMenu]).toEqual([
      false,
      ["sidebar-item-floors"],
      "sidebar-item-floors",
    ]);
    expect(entryNames()).toEqual(["A", "B", "C"]);
  });

  it("rebuilds the shown panel on HISTORY_CHANGE, but not while folded", async () => {
    const editor = threeFloors();
    const { events, clickItem, sidebar } = await load(editor);
    clickItem("sidebar-item-locators");
    editor.floor!.locators[0]!.name = "Renamed";
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect(entries(".entry-header").map((e) => e.textContent)).toEqual(["Renamed"]);
    sidebar.foldSidebarMenu();
    editor.floor!.locators[0]!.name = "Again";
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect([folded(), entries(".entry-header").map((e) => e.textContent)]).toEqual([true, ["Renamed"]]);
  });

  it("rebuilds and reopens the floors panel on SIDEBAR_MENU_FLOORS_CHANGE", async () => {
    const editor = threeFloors();
    const { events, clickItem, sidebar } = await load(editor);
    clickItem("sidebar-item-floors");
    sidebar.foldSidebarMenu();
    editor.twData.floors.push(makeFloor("D"));
    events.emitAppEvent(events.AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
    expect([folded(), entryNames()]).toEqual([false, ["A", "B", "C", "D"]]);

    clickItem("sidebar-item-images");
    sidebar.foldSidebarMenu();
    events.emitAppEvent(events.AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
    expect(folded()).toBe(true);
  });
});

describe("fixed texts of the panel", () => {
  const text = (key: "Not set" | "Delete", lang: string) => (dictionary[key] as Record<string, string>)[lang];

  it("follow a language switch without a rebuild", async () => {
    QzI18n.init(languages, dictionary);
    QzI18n.setLang("zh-CN");
    const floor = makeFloor("A");
    floor.locators.push(makeLocator({ mac: "" }), makeLocator({ mac: "aa:bb:cc:dd:ee:ff" }));
    const editor = new FakeEditor(makeProject([floor, makeFloor("B")]));
    const { clickItem, sidebar } = await load(editor);

    clickItem("sidebar-item-locators");
    const macs = () => entries(".entry-line").map((line) => line.textContent);
    expect(macs()).toEqual([`MAC: ${text("Not set", "zh-CN")}`, "MAC: aa:bb:cc:dd:ee:ff"]);
    const built = entries();
    QzI18n.setLang("de-DE");
    expect(entries()).toEqual(built);
    expect(macs()).toEqual([`MAC: ${text("Not set", "de-DE")}`, "MAC: aa:bb:cc:dd:ee:ff"]);
    expect(text("Not set", "de-DE")).not.toBe(text("Not set", "zh-CN"));

    clickItem("sidebar-item-floors");
    // "Size" has no dictionary entry: every language shows the key.
    expect(entries(".entry-line").map((line) => line.textContent)).toEqual(["Size: 30x20", "Size: 30x20"]);
    const event = fire(entries()[1]!.querySelector(".entry-header")!, "contextmenu", { clientX: 40, clientY: 50 });
    expect(event.defaultPrevented).toBe(true);
    const menu = document.querySelector("qz-context-menu")!;
    expect(menu.textContent).toBe(text("Delete", "de-DE"));
    QzI18n.setLang("ko-KR");
    expect(menu.textContent).toBe(text("Delete", "ko-KR"));
    expect(sidebar.currentSidebarMenu).toBe("sidebar-item-floors");
  });
});

describe("panel entry clicks", () => {
  it("opens a floor, marks its entry and then refreshes the badges", async () => {
    const editor = threeFloors();
    const { events, clickItem, heard } = await load(editor);
    events.emitAppEvent(events.AppEvents.SIDEBAR_REFRESH_COUNTERS);
    expect(document.getElementById("counter-images")!.classList.contains("hidden")).toBe(true);
    clickItem("sidebar-item-floors");
    heard.length = 0;
    const [, , c] = editor.twData.floors;
    fire(entryOf(c!).querySelector(".entry-line")!, "click");
    expect(entries(".selected").map((entry) => entry.dataset.id)).toEqual([c!.id]);
    await settle();
    expect(editor.floor).toBe(c);
    expect(heard).toEqual(["SIDEBAR_REFRESH_COUNTERS"]);
    expect(
      ["floors", "locators", "images", "dimensions"].map((n) => document.getElementById(`counter-${n}`)!.textContent),
    ).toEqual(["3", "3", "1", "2"]);
  });

  it("shows the failure of a floor that cannot be drawn", async () => {
    const editor = threeFloors();
    const { clickItem, heard } = await load(editor);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    editor.openFloorById = async () => {
      throw new Error("cannot draw this floor");
    };
    clickItem("sidebar-item-floors");
    heard.length = 0;
    fire(entries()[2]!, "click");
    await settle();
    const box = document.querySelector("qz-modal");
    expect(box?.querySelector(".content")?.textContent).toBe("Failed to open project");
    expect(errors).toHaveBeenCalled();
    (box!.querySelector("#OK") as HTMLElement).click();
    expect(box!.querySelector(".content")).toBeNull();
    expect(heard).toEqual([]);
  });

  it("centres on a locator and selects it", async () => {
    const floor = makeFloor("A");
    const locator = makeLocator({ position: { x: -4.5, y: 7, z: 2 } });
    floor.locators.push(makeLocator(), locator);
    const editor = new FakeEditor(makeProject([floor]));
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-locators");
    fire(entryOf(locator).querySelector(".danger")!, "click");
    expect(editor.centred).toEqual([[-4.5, 7]]);
    expect(editor.selections).toEqual([[locator.id]]);
  });

  it("centres on a picture's middle and selects it", async () => {
    const floor = makeFloor("A");
    const image = makeImage({ x: 2, y: 3, width: 1000, height: 500, scaleX: 0.02, scaleY: 0.02 });
    floor.images.push(image);
    const editor = new FakeEditor(makeProject([floor]));
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-images");
    fire(entryOf(image).querySelector("img")!, "click");
    expect(editor.centred).toEqual([[12, 8]]);
    expect(editor.selections).toEqual([[image.id]]);
  });

  it("centres on a dimension's midpoint and selects it", async () => {
    const floor = makeFloor("A");
    const dimension = makeDimension({ points: [1, 2, 5, 8] });
    floor.dimensions.push(dimension);
    const editor = new FakeEditor(makeProject([floor]));
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-dimensions");
    fire(entryOf(dimension), "click");
    expect(editor.centred).toEqual([[3, 5]]);
    expect(editor.selections).toEqual([[dimension.id]]);
  });

  it("does nothing for an entry whose element is gone", async () => {
    const editor = threeFloors();
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-locators");
    editor.floor!.locators.length = 0;
    fire(entries()[0]!, "click");
    clickItem("sidebar-item-floors");
    const entry = entries()[1]!;
    editor.twData.floors.splice(1, 1);
    fire(entry, "click");
    await settle();
    expect([editor.centred, editor.selections, editor.opened]).toEqual([[], [], []]);
    expect(entries(".selected").map((e) => e.dataset.id)).toEqual([editor.twData.floors[0]!.id]);
  });
});

describe("reordering floors", () => {
  it.each([
    ["the third onto the first", 2, 0, ["C", "A", "B"]],
    ["the first onto the third", 0, 2, ["B", "C", "A"]],
    ["the second onto the first", 1, 0, ["B", "A", "C"]],
    ["the second onto the third", 1, 2, ["A", "C", "B"]],
  ])("moves %s", async (_name, from, to, order) => {
    const editor = threeFloors();
    const { clickItem, heard } = await load(editor);
    clickItem("sidebar-item-floors");
    const [source, target] = [entries()[from]!, entries()[to]!];
    dragOnto(source, target);
    expect(names(editor)).toEqual(order);
    expect(entryNames()).toEqual(order);
    expect(entries(".dragover")).toEqual([]);
    expect(heard).toEqual([]);
  });

  it("keeps finding the floors by id for a second drag after the first", async () => {
    const editor = threeFloors();
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-floors");
    const [a, b, c] = editor.twData.floors;
    dragOnto(entryOf(c!), entryOf(a!));
    expect(names(editor)).toEqual(["C", "A", "B"]);
    dragOnto(entryOf(a!), entryOf(b!));
    expect(names(editor)).toEqual(["C", "B", "A"]);
    expect(entryNames()).toEqual(["C", "B", "A"]);
    dragOnto(entryOf(a!), entryOf(c!));
    expect(names(editor)).toEqual(["A", "C", "B"]);
    expect(entryNames()).toEqual(["A", "C", "B"]);
  });

  it("ignores drags that did not start on a floor entry, and drops on the dragged entry", async () => {
    const editor = threeFloors();
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-floors");
    const [first, , third] = entries();
    const over = fire(first!, "dragover");
    expect(over.defaultPrevented).toBe(false);
    expect(first!.classList.contains("dragover")).toBe(false);
    fire(first!, "drop");
    fire(third!, "dragstart");
    const self = fire(third!, "dragover");
    expect(self.defaultPrevented).toBe(false);
    fire(third!, "drop");
    fire(third!, "dragend");
    expect(names(editor)).toEqual(["A", "B", "C"]);
  });

  it("takes the drop mark off an entry the drag leaves", async () => {
    const { clickItem } = await load(threeFloors());
    clickItem("sidebar-item-floors");
    const [first, second] = entries();
    fire(first!, "dragstart");
    fire(second!, "dragover");
    fire(second!, "dragleave", { relatedTarget: second!.firstElementChild });
    expect(second!.classList.contains("dragover")).toBe(true);
    fire(second!, "dragleave", { relatedTarget: content() });
    expect(second!.classList.contains("dragover")).toBe(false);
  });

  it("marks the project as changed, so closing asks to save the new order", async () => {
    const editor = threeFloors();
    const { clickItem, history, heard } = await load(editor, { history: true });
    const current = history.getHistory()!;
    clickItem("sidebar-item-floors");
    expect(current.dirty()).toBe(false);
    dragOnto(entries()[2]!, entries()[0]!);
    expect(current.dirty()).toBe(true);
    expect(heard).toEqual(["HISTORY_CHANGE"]);
    // Undo cannot bring the saved state back: the order stays as it is now.
    expect(current.canUndo()).toBe(false);
    current.markSaved();
    expect(current.dirty()).toBe(false);
    expect(entryNames()).toEqual(["C", "A", "B"]);
  });
});

describe("deleting a floor", () => {
  function openMenuOn(entry: Element): HTMLElement | null {
    const event = fire(entry.querySelector(".entry-header")!, "contextmenu", { clientX: 40, clientY: 50 });
    expect(event.defaultPrevented).toBe(true);
    return document.querySelector("qz-context-menu");
  }

  function chooseDelete(entry: Element): void {
    const menu = openMenuOn(entry)!;
    expect(menu.style.zIndex).toBe("10000");
    expect(Array.from(menu.children).map((item) => item.textContent)).toEqual(["Delete"]);
    fire(menu.firstElementChild!, "click");
    expect(menu.isConnected).toBe(false);
  }

  it("removes the floor, records rm-floor and undoes it back into place", async () => {
    const editor = threeFloors();
    const { clickItem, history, removed } = await load(editor, { history: true });
    const [, b] = editor.twData.floors;
    const lists = [b!.locators, b!.images, b!.dimensions];
    clickItem("sidebar-item-floors");
    chooseDelete(entryOf(b!));
    expect(removed).toEqual([b!.id]);
    expect(names(editor)).toEqual(["A", "C"]);
    expect(entryNames()).toEqual(["A", "C"]);

    const current = history.getHistory()!;
    const [op] = current.buffer;
    expect(op).toMatchObject({ type: "rm-floor", id: b!.id, data: { index: 1, name: "B", width: 30, height: 20 } });

    await current.undo();
    expect(names(editor)).toEqual(["A", "B", "C"]);
    const back = editor.twData.floors[1]!;
    expect([back.locators, back.images, back.dimensions]).toEqual(lists);
    expect(entryNames()).toEqual(["A", "B", "C"]);
    await current.redo();
    expect(names(editor)).toEqual(["A", "C"]);
  });

  it("deletes the floor of the entry, not of the entry's first position, after a reorder", async () => {
    const editor = threeFloors();
    const { clickItem, history, sidebar } = await load(editor, { history: true });
    clickItem("sidebar-item-floors");
    // Folded, the panel keeps the entries it had: nothing rebuilds them after
    // the reorder, so only their ids still tell which floor they show.
    sidebar.foldSidebarMenu();
    const [a, , c] = editor.twData.floors;
    dragOnto(entryOf(c!), entryOf(a!));
    expect(entryNames()).toEqual(["C", "A", "B"]);
    chooseDelete(entryOf(a!));
    expect(names(editor)).toEqual(["C", "B"]);
    const current = history.getHistory()!;
    expect(current.buffer.map((op) => [op.id, (op.data as { index: number }).index])).toEqual([[a!.id, 1]]);
    await current.undo();
    expect(names(editor)).toEqual(["C", "A", "B"]);
  });

  it("leaves a project without floors when the only floor goes", async () => {
    const editor = new FakeEditor(makeProject([makeFloor("Only", { locators: 2, dimensions: 1 })]));
    const { clickItem, history, events } = await load(editor, { history: true });
    events.emitAppEvent(events.AppEvents.SIDEBAR_REFRESH_COUNTERS);
    clickItem("sidebar-item-floors");
    chooseDelete(entries()[0]!);
    history.getHistory()!.flush();
    expect(editor.twData.floors).toEqual([]);
    expect(document.querySelectorAll(".counter:not(.hidden)")).toHaveLength(0);
    expect(entries()).toEqual([]);
  });

  it("opens no menu in the other panels or outside the entries", async () => {
    const editor = threeFloors();
    const { clickItem } = await load(editor);
    clickItem("sidebar-item-locators");
    expect(openMenuOn(entries()[0]!)).toBeNull();
    clickItem("sidebar-item-floors");
    const event = fire(content().firstElementChild!, "contextmenu");
    expect(event.defaultPrevented).toBe(true);
    expect(document.querySelector("qz-context-menu")).toBeNull();
  });

  it("does nothing when the floor is gone already", async () => {
    const editor = threeFloors();
    const { clickItem, history, sidebar, removed } = await load(editor, { history: true });
    clickItem("sidebar-item-floors");
    const gone = editor.twData.floors.pop()!;
    expect(sidebar.deleteFloor(gone.id)).toBe(false);
    expect([removed, history.getHistory()!.buffer]).toEqual([[], []]);
  });
});
