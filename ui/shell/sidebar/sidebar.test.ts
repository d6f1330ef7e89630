import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeEditor, makeDimension, makeFloor, makeProject } from "./testing";
import { freshModules } from "../../testing/fresh-modules";

// The open editor and the title bar's kind, as the sidebar reaches them.
const page = vi.hoisted(() => ({ editor: undefined as unknown, kind: "floor" }));
vi.mock("../../editor/current-project", () => ({ getProject: () => page.editor }));
vi.mock("../titlebar/edit-tools", () => ({ getTitlebarEditType: () => page.kind }));

// Fresh modules per test: the bus keeps its listeners for the life of a page.
const loadModules = freshModules(async () => ({
  events: await import("../../platform/events"),
  sidebar: await import("./sidebar"),
}));

async function load(editor?: FakeEditor, titlebarKind = "floor") {
  const { events, sidebar } = await loadModules();
  page.editor = editor;
  page.kind = titlebarKind;
  sidebar.initSidebar();
  return { events, sidebar };
}

afterEach(() => document.body.replaceChildren());

const badge = (name: string) => document.getElementById(`counter-${name}`)!;
const shown = (name: string) => (badge(name).classList.contains("hidden") ? null : badge(name).textContent);

describe("sidebar", () => {
  it("builds the six items in order with four badges, hidden at start", async () => {
    await load();
    const items = Array.from(document.querySelectorAll(".sidebar > *"));
    expect(items.map((item) => item.id || item.className)).toEqual([
      "sidebar-item-floors",
      "sidebar-item-locators",
      "sidebar-item-images",
      "sidebar-item-dimensions",
      "sidebar-gap",
      "sidebar-item-devices",
      "sidebar-item-deploy",
    ]);
    expect(items.filter((item) => item.tagName === "BUTTON").every((item) => item.classList.contains("sidebar-item")));
    expect(document.querySelector("#sidebar-item-images qz-i18n")?.getAttribute("key")).toBe("sidebar-item-images");
    for (const name of ["floors", "locators", "images", "dimensions"]) {
      expect(badge(name).classList.contains("counter")).toBe(true);
      expect(shown(name)).toBeNull();
    }
    expect(document.querySelectorAll(".sidebar .counter")).toHaveLength(4);
  });

  it.each([
    ["no project", undefined, { floors: null, locators: null, images: null, dimensions: null }],
    [
      "a project with an open floor",
      () =>
        new FakeEditor(makeProject([makeFloor("A", { locators: 4, dimensions: 1 }), makeFloor("B", { images: 3 })])),
      { floors: "2", locators: "4", images: null, dimensions: "1" },
    ],
    [
      "a project without floors",
      () => new FakeEditor(makeProject([])),
      { floors: null, locators: null, images: null, dimensions: null },
    ],
    [
      "a project whose open floor is the second",
      () => {
        const editor = new FakeEditor(makeProject([makeFloor("A"), makeFloor("B", { images: 12 })]));
        editor.show(editor.twData.floors[1]!);
        return editor;
      },
      { floors: "2", locators: null, images: "12", dimensions: null },
    ],
  ])("counts for %s", async (_name, make, expected) => {
    const { events } = await load(make?.());
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect({
      floors: shown("floors"),
      locators: shown("locators"),
      images: shown("images"),
      dimensions: shown("dimensions"),
    }).toEqual(expected);
  });

  it("follows the open floor on every HISTORY_CHANGE and SIDEBAR_REFRESH_COUNTERS", async () => {
    const editor = new FakeEditor(makeProject([makeFloor("A"), makeFloor("B", { locators: 2 })]));
    const { events } = await load(editor);
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect(shown("dimensions")).toBeNull();
    editor.floor!.dimensions.push(makeDimension());
    expect(shown("dimensions")).toBeNull();
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect(shown("dimensions")).toBe("1");
    editor.show(editor.twData.floors[1]!);
    events.emitAppEvent(events.AppEvents.SIDEBAR_REFRESH_COUNTERS);
    expect([shown("floors"), shown("locators"), shown("dimensions")]).toEqual(["2", "2", null]);
  });

  it("marks one item at a time", async () => {
    const { sidebar } = await load();
    sidebar.selectSidebarItem("sidebar-item-floors");
    sidebar.selectSidebarItem("sidebar-item-images");
    expect(Array.from(document.querySelectorAll(".sidebar-item.selected")).map((item) => item.id)).toEqual([
      "sidebar-item-images",
    ]);
    sidebar.clearSidebarSelection();
    expect(document.querySelectorAll(".selected")).toHaveLength(0);
  });

  it.each([
    ["devices", "sidebar-item-floors", []],
    ["deploy", "sidebar-item-dimensions", []],
    ["devices", "sidebar-item-devices", ["sidebar-item-devices"]],
    ["deploy", "sidebar-item-deploy", ["sidebar-item-deploy"]],
    ["floor", "sidebar-item-floors", ["sidebar-item-floors"]],
    ["none", "sidebar-item-locators", ["sidebar-item-locators"]],
  ])("with the title bar showing %s, selecting %s marks %o", async (kind, id, marked) => {
    const { sidebar } = await load(undefined, kind);
    sidebar.selectSidebarItem("sidebar-item-deploy");
    sidebar.selectSidebarItem(id);
    expect(Array.from(document.querySelectorAll(".sidebar-item.selected")).map((item) => item.id)).toEqual(marked);
  });

  it("suppresses the browser's context menu", async () => {
    await load();
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    document.querySelector("#sidebar-item-floors qz-i18n")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});
