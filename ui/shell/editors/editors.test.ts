import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { QzI18n } from "../../i18n/qz-i18n";
import type { Floor, Locator, PlanImage } from "../../project/document";
import { registerWidgets } from "../../widgets";
import { AppEvents, emitAppEvent, eventBus } from "../../platform/events";
import { initTitlebar, titlebarElements } from "../titlebar";
import {
  commonLocatorValues,
  fieldAccepts,
  FLOOR_EDITOR_FIELDS,
  IMAGE_EDITOR_FIELDS,
  LOCATOR_EDITOR_FIELDS,
  LOCATORS_EDITOR_FIELDS,
  type FieldDef,
} from "./fields";
import {
  commitPendingEdit,
  showFloorEditor,
  showImageEditor,
  showImagesEditor,
  showLocatorEditor,
  showLocatorsEditor,
  clearEditor,
} from "./index";
import { editState } from "../../platform/edit-state";
import { FLOOR_FIELDS } from "../../project/floor-fields";
import { IMAGE_FIELDS } from "../../project/image-fields";
import { LOCATOR_FIELDS } from "../../project/locator-fields";
import { emptyFloor } from "../../project/samples";

// The open project: only its `reselect` is used here.
const open = vi.hoisted(() => ({ project: undefined as unknown }));
vi.mock("../../editor/current-project", () => ({ getProject: () => open.project }));

vi.mock("../files", () => ({
  confirmDiscardChanges: vi.fn(async () => true),
  openProject: vi.fn(async () => true),
  readRecentProjects: vi.fn(async () => []),
}));

const locator = (id: string, over: Partial<Locator> = {}): Locator => ({
  id,
  name: id,
  model: "LX320-M2",
  mac: "",
  locked: false,
  position: { x: 1.23456, y: 2, z: 3 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
  ...over,
});

const floor: Floor = emptyFloor("F", { name: "Ground" });

const picture: PlanImage = {
  id: "P",
  name: "Plan",
  dataUrl: "data:,",
  locked: false,
  x: 0,
  y: 0,
  width: 800,
  height: 400,
  scaleX: 0.02,
  scaleY: 0.02,
  rotation: 0,
};

const commits: unknown[][] = [];
eventBus.on(AppEvents.TITLEBAR_EDIT_CHANGE, (...args) => commits.push(args));

beforeAll(() => {
  registerWidgets();
  QzI18n.register();
  window.__tarnwick = {
    platform: "linux",
    invoke: vi.fn(async () => null),
    invokeWithText: vi.fn(async () => null),
    listen: vi.fn(async () => () => {}),
  };
});

let reselect: ReturnType<typeof vi.fn>;

beforeEach(() => {
  document.body.innerHTML = `<div id="titlebar" class="titlebar"></div><div class="titlebar-controls"></div>`;
  initTitlebar();
  commits.length = 0;
  reselect = vi.fn();
  open.project = { reselect };
});

const field = (id: string) => titlebarElements()!.editArea.querySelector<HTMLElement>(`#${id}`)!;
const ids = () => [...titlebarElements()!.editArea.querySelectorAll("qz-editable, #selected-model")].map((e) => e.id);

function type(id: string, text: string): void {
  const element = field(id);
  element.textContent = text;
  element.dispatchEvent(new Event("input", { bubbles: true }));
}

const leave = (id: string) => field(id).dispatchEvent(new CustomEvent("change"));

describe("field rules", () => {
  const def = <R>(list: readonly FieldDef<R>[], id: string) => list.find((s) => s.id === id)!;
  it.each([
    // A floor's size as the add-floor form takes it: whole metres, 1 to 1000.
    [
      "floor",
      "width",
      FLOOR_EDITOR_FIELDS,
      ["45", "1", "1000", "007"],
      ["0", "00", "1001", "10000000", "30.5", "-3", "", "4e1"],
    ],
    ["floor", "height", FLOOR_EDITOR_FIELDS, ["20", "1000"], ["0", "1001", "100000"]],
    // Positions and heights stay within 100 km of the origin, as opened files must.
    ["floor", "defaultLocatorHeight", FLOOR_EDITOR_FIELDS, ["2", "2.5", "100000"], ["2.", "-1", "", "100001"]],
    ["locator", "x", LOCATOR_EDITOR_FIELDS, ["3", "3.", "1.235", "100000"], ["-3", "", ".5", "100000.5", "1000000"]],
    ["locator", "z", LOCATOR_EDITOR_FIELDS, ["3"], ["100001"]],
    ["several locators", "z", LOCATORS_EDITOR_FIELDS, ["3"], ["100001"]],
    ["picture", "x", IMAGE_EDITOR_FIELDS, ["-4.5", "3", "0", "-100000"], ["--1", "", "a", "-100001"]],
    ["picture", "y", IMAGE_EDITOR_FIELDS, ["2"], ["200000"]],
    ["picture", "width", IMAGE_EDITOR_FIELDS, ["20", "0.5"], ["0", "0.0", "-1", ""]],
    ["picture", "rotation", IMAGE_EDITOR_FIELDS, ["-90", "45.5"], ["x"]],
  ] as const)("%s %s: accepts the first list, refuses the second", (_editor, id, list, good, bad) => {
    const rule = def(list as readonly FieldDef<unknown>[], id);
    for (const text of good) expect([text, fieldAccepts(rule, text)]).toEqual([text, true]);
    for (const text of bad) expect([text, fieldAccepts(rule, text)]).toEqual([text, false]);
  });

  it("takes each field's bound from its element's table", () => {
    const bounds = (list: readonly FieldDef<never>[], table: Record<string, { accepts?: unknown }>) =>
      list.map((d) => [d.id, d.accepts === (table[d.id]?.accepts ?? undefined)]);
    const all = (list: readonly FieldDef<never>[]) => list.map((d) => [d.id, true]);
    expect(bounds(FLOOR_EDITOR_FIELDS, FLOOR_FIELDS)).toEqual(all(FLOOR_EDITOR_FIELDS));
    expect(bounds(LOCATOR_EDITOR_FIELDS, LOCATOR_FIELDS)).toEqual(all(LOCATOR_EDITOR_FIELDS));
    expect(bounds(LOCATORS_EDITOR_FIELDS, LOCATOR_FIELDS)).toEqual(all(LOCATORS_EDITOR_FIELDS));
    // A picture's size is committed as its scale, and held by the scale's bound.
    const size = { width: IMAGE_FIELDS.scaleX, height: IMAGE_FIELDS.scaleY };
    expect(bounds(IMAGE_EDITOR_FIELDS, { ...IMAGE_FIELDS, ...size })).toEqual(all(IMAGE_EDITOR_FIELDS));
    expect(LOCATOR_FIELDS.mac.accepts).toBeDefined();
  });

  it("finds the common values of several locators from one locator's angles", () => {
    const list = [
      locator("a", { angles: { yaw: 0, pitch: 0, roll: 0 }, position: { x: 0, y: 0, z: 3 } }),
      locator("b", { angles: { yaw: 10, pitch: 0, roll: 0 }, position: { x: 0, y: 0, z: 3 }, model: "LX210-M2" }),
      locator("c", { angles: { yaw: 10, pitch: 0, roll: 0 }, position: { x: 0, y: 0, z: 2.5 }, model: "LX210-M2" }),
    ];
    expect(commonLocatorValues(list)).toEqual({ model: "LX210-M2", z: 3, angles: { yaw: 10, pitch: 0, roll: 0 } });
    expect(commonLocatorValues([locator("a"), locator("b", { model: "LX210-M2" })]).model).toBe("LX320-M2");
  });
});

describe("text fields", () => {
  // The longest texts an opened file may hold there: longer ones are refused
  // like a refused number, in the error colour and not sent.
  it.each([
    { editor: "floor", show: () => showFloorEditor(floor), id: "name", limit: 500, kind: "floor" },
    { editor: "locator", show: () => showLocatorEditor(locator("L")), id: "name", limit: 500, kind: "locators" },
    { editor: "locator", show: () => showLocatorEditor(locator("L")), id: "mac", limit: 64, kind: "locators" },
    { editor: "picture", show: () => showImageEditor(picture), id: "name", limit: 500, kind: "images" },
  ])("$editor $id: up to $limit characters are sent, more are refused", ({ show, id, limit, kind }) => {
    show();
    for (const length of [limit + 1, 10_000_000]) {
      type(id, "n".repeat(length));
      expect(field(id).classList.contains("error")).toBe(true);
      leave(id);
    }
    expect(commits).toEqual([]);
    // Spaces around the text are not part of what is sent.
    type(id, ` ${"n".repeat(limit)} `);
    expect(field(id).classList.contains("error")).toBe(false);
    leave(id);
    expect(commits).toHaveLength(1);
    expect(commits[0]![0]).toBe(kind);
    expect(JSON.stringify(commits[0])).toContain(`"${id}":"${"n".repeat(limit)}"`);
  });
});

describe("the floor editor", () => {
  it("shows the floor's fields as stored and writes the edit state", () => {
    showFloorEditor(floor);
    expect(ids()).toEqual([
      "name",
      "width",
      "height",
      "defaultLocatorHeight",
      "defaultLocatorAnglesYaw",
      "defaultLocatorAnglesPitch",
      "defaultLocatorAnglesRoll",
    ]);
    expect(field("width").textContent).toBe("30");
    expect(field("width").getAttribute("type")).toBe("number");
    expect(field("name").hasAttribute("type")).toBe(false);
    expect(editState).toMatchObject({ editType: "floor", editId: "F" });
  });

  it("sends a changed value, never an unchanged or refused one", () => {
    showFloorEditor(floor);
    leave("width");
    type("width", "30.5");
    expect(field("width").classList.contains("error")).toBe(true);
    leave("width");
    type("width", " 45 ");
    expect(field("width").classList.contains("error")).toBe(false);
    leave("width");
    // Leaving it again without typing sends nothing more.
    leave("width");
    expect(commits).toEqual([["floor", { id: "F", width: 45 }]]);
  });

  it.each(["0", "1001", "10000000"])("marks a size of %s as an error and sends nothing", (text) => {
    showFloorEditor(floor);
    for (const id of ["width", "height"]) {
      type(id, text);
      expect(field(id).classList.contains("error")).toBe(true);
      leave(id);
    }
    expect(commits).toEqual([]);
  });

  it("leaves everything as it was without a floor", () => {
    showLocatorEditor(locator("L"));
    showFloorEditor(undefined);
    expect(titlebarElements()!.editArea.childElementCount).toBe(0);
    expect(editState).toMatchObject({ editType: "locator", editId: "L" });
  });
});

describe("the locator editors", () => {
  it("shows one locator rounded to three decimals and sends only what changed", () => {
    showLocatorEditor(locator("L"));
    expect(ids()).toEqual(["name", "selected-model", "mac", "x", "y", "z", "yaw", "pitch", "roll"]);
    expect(field("x").textContent).toBe("1.235");
    leave("x");
    leave("name");
    type("x", "-3");
    leave("x");
    type("x", "3.");
    leave("x");
    type("name", "  Hall ");
    leave("name");
    // Typed back to what it showed: nothing to send.
    type("y", "2");
    leave("y");
    expect(commits).toEqual([
      ["locators", "L", { x: 3 }],
      ["locators", "L", { name: "Hall" }],
    ]);
  });

  it("sends nothing for a name left as shown, spaces and all", () => {
    showLocatorEditor(locator("L", { name: " Hall " }));
    leave("name");
    type("name", " Hall ");
    leave("name");
    type("name", "Hall");
    leave("name");
    expect(commits).toEqual([["locators", "L", { name: "Hall" }]]);
  });

  it("labels fixed texts plainly and binds every label to its field", () => {
    showLocatorEditor(locator("L"));
    const labels = [...titlebarElements()!.editArea.querySelectorAll(".editable-label")];
    expect(labels.map((l) => (l.tagName === "QZ-I18N" ? l.getAttribute("key") : l.textContent))).toEqual([
      "titlebar-edit-locator-name",
      "MAC",
      "X",
      "Y",
      "Z",
      "titlebar-edit-yaw",
      "titlebar-edit-pitch",
      "titlebar-edit-roll",
    ]);
  });

  it("sends a model chosen from the dropdown and shows it", () => {
    showLocatorEditor(locator("L"));
    const entries = [...titlebarElements()!.editArea.querySelectorAll<HTMLButtonElement>("#model")];
    expect(entries.map((e) => e.dataset.id)).toEqual(["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"]);
    entries[0]!.click();
    expect(commits).toEqual([["locators", "L", { model: "LX430-TOP-M2" }]]);
    expect(field("selected-model").textContent).toBe("LX430-TOP-M2");
  });

  it("edits several locators through their common values", () => {
    const list = [locator("A"), locator("B"), locator("C", { position: { x: 0, y: 0, z: 2.5 } })];
    showLocatorsEditor(list);
    expect(ids()).toEqual(["selected-model", "z", "yaw", "pitch", "roll"]);
    expect(field("z").textContent).toBe("3");
    expect(editState).toMatchObject({ editType: "locators", editId: "A-B-C" });
    leave("z");
    type("z", "4");
    leave("z");
    // The common value typed over again is meant for every locator listed.
    type("z", "4");
    leave("z");
    leave("z");
    expect(commits).toEqual([
      ["locators", "A-B-C", { z: 4 }],
      ["locators", "A-B-C", { z: 4 }],
    ]);
  });

  it("locks one locator, or a mix of locked and unlocked ones all at once", () => {
    showLocatorEditor(locator("L", { locked: true }));
    titlebarElements()!.lock.click();
    showLocatorsEditor([locator("A", { locked: true }), locator("B")]);
    titlebarElements()!.lock.click();
    titlebarElements()!.lock.click();
    expect(commits).toEqual([
      ["locators", "L", { locked: false }],
      ["locators", "A-B", { locked: true }],
      ["locators", "A-B", { locked: false }],
    ]);
    expect(reselect).toHaveBeenCalledTimes(3);
  });
});

describe("after a history change", () => {
  const lockIcon = () => titlebarElements()!.lock.querySelector("svg")?.dataset.icon;
  const text = (id: string) => () => field(id).textContent;

  // Each editor shown for fresh records, then the records changed as an undo
  // changes them: the editor shows what they hold at the history change.
  it.each<[string, () => () => void, () => unknown, unknown, unknown]>([
    [
      "floor",
      () => {
        const f = { ...floor };
        showFloorEditor(f);
        return () => (f.width = 40);
      },
      text("width"),
      "30",
      "40",
    ],
    [
      "locator",
      () => {
        const l = locator("L");
        showLocatorEditor(l);
        return () => (l.position.x = 7);
      },
      text("x"),
      "1.235",
      "7",
    ],
    [
      "locator's lock",
      () => {
        const l = locator("L");
        showLocatorEditor(l);
        return () => (l.locked = true);
      },
      lockIcon,
      "unlocked",
      "locked",
    ],
    [
      "locators",
      () => {
        const list = [locator("A"), locator("B")];
        showLocatorsEditor(list);
        return () => list.forEach((l) => (l.position.z = 5));
      },
      text("z"),
      "3",
      "5",
    ],
    [
      "picture",
      () => {
        const p = { ...picture };
        showImageEditor(p);
        return () => (p.scaleX = 0.01);
      },
      text("width"),
      "16",
      "8",
    ],
    [
      "pictures' lock",
      () => {
        const list = [{ ...picture }, { ...picture, id: "Q", locked: true }];
        showImagesEditor(list);
        return () => (list[0]!.locked = true);
      },
      lockIcon,
      "unlocked",
      "locked",
    ],
  ])("shows the %s editor again from its changed records", (_kind, show, read, before, after) => {
    const change = show();
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(read()).toBe(before);
    change();
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(read()).toBe(after);
    expect(commits).toEqual([]);
  });

  it("leaves an editor as it stands after a step of its own commits", () => {
    // The controller's part: the commit is written into the record at once.
    const l = locator("L");
    const apply = (...args: unknown[]) => Object.assign(l.position, args[2] as object);
    eventBus.on(AppEvents.TITLEBAR_EDIT_CHANGE, apply);
    showLocatorEditor(l);
    const area = titlebarElements()!.editArea;
    const first = area.firstElementChild;
    type("x", "3.");
    leave("x");
    type("y", "9.5x");
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(area.firstElementChild).toBe(first);
    expect([field("x").textContent, field("y").textContent]).toEqual(["3.", "9.5x"]);
    expect(field("y").classList.contains("error")).toBe(true);
    expect(commits).toEqual([["locators", "L", { x: 3 }]]);
  });

  it("shows nothing again once the title bar shows a kind without an editor", () => {
    const l = locator("L");
    showLocatorEditor(l);
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "dimension", { id: "D" });
    l.position.x = 7;
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(titlebarElements()!.editArea.childElementCount).toBe(0);
    showLocatorEditor(l);
    clearEditor();
    l.position.x = 8;
    emitAppEvent(AppEvents.HISTORY_CHANGE);
    expect(titlebarElements()!.editArea.childElementCount).toBe(0);
    expect(editState.editType).toBe("none");
  });
});

describe("the picture editors", () => {
  it("shows the size in metres and refuses a size of 0", () => {
    showImageEditor(picture);
    expect(ids()).toEqual(["name", "x", "y", "width", "height", "rotation"]);
    expect([field("width").textContent, field("height").textContent]).toEqual(["16", "8"]);
    type("width", "0");
    expect(field("width").classList.contains("error")).toBe(true);
    leave("width");
    type("width", "20");
    leave("width");
    type("x", "-4.5");
    leave("x");
    expect(commits).toEqual([
      ["images", "P", { width: 20 }],
      ["images", "P", { x: -4.5 }],
    ]);
  });

  it("installs the order buttons of the picture", () => {
    showImageEditor(picture);
    titlebarElements()!.order.up.click();
    titlebarElements()!.order.bottom.click();
    expect(commits).toEqual([
      ["order-images", "P", { direction: "up" }],
      ["order-images", "P", { direction: "bottom" }],
    ]);
  });

  it("shows no fields for several pictures but locks them", () => {
    showImagesEditor([picture, { ...picture, id: "Q" }]);
    expect(titlebarElements()!.editArea.childElementCount).toBe(0);
    titlebarElements()!.lock.click();
    expect(commits).toEqual([["images", "P-Q", { locked: true }]]);
    clearEditor();
    expect(editState.editType).toBe("none");
    expect(editState.editId).toBe("P-Q");
  });
});

describe("a save while a field holds typed text", () => {
  it("commits the focused field first, once", () => {
    showLocatorEditor(locator("L"));
    const x = field("x");
    x.focus();
    x.dispatchEvent(new FocusEvent("focus"));
    type("x", "7");
    expect(document.activeElement).toBe(x);
    commitPendingEdit();
    commitPendingEdit();
    leave("x");
    expect(commits).toEqual([["locators", "L", { x: 7 }]]);
  });
});
