import { APPLIERS, applyHistoryOp, applyHistoryStep, applyOrderImagesOp, historyApplier } from ".";
import { NOT_IMPLEMENTED } from "./lookups";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ConstraintGroup } from "../constraints";
import { setCurrentProject } from "../current-project";
import { insertFloor, removeFloor } from "../floors";
import type { ProjectEditor } from "../project-editor";
import { renderHeatmap } from "../heatmap";
import { fitHandles } from "../selection-choice";
import { insertImage, redrawImage } from "../images";
import { insertLocator, redrawLocator, removeLocator } from "../locators";
import { AppEvents, eventBus } from "../../platform/events";
import type { Dimension, Floor, Locator, PlanImage } from "../../project/document";
import { writeFields } from "../../project/fields";
import { FLOOR_FIELDS, flattenFloor, type FloorFields } from "../../project/floor-fields";
import { createHistory } from "../../project/history";
import { emptyFloor } from "../../project/samples";
import {
  addConstraintOp,
  addConstraintPointOp,
  addDimensionOp,
  addFloorOp,
  addImageOp,
  addLocatorOp,
  constraintPointOp,
  dimensionOp,
  floorOp,
  imageOp,
  locatorOp,
  orderImagesOp,
  rmConstraintOp,
  rmConstraintPointOp,
  rmFloorOp,
  rmLocatorOp,
  OP_TYPES,
  type FloorChange,
  type HistoryOp,
  type HistoryStep,
  type ImageOrderDirection,
} from "../../project/ops";
import { editState } from "../../platform/edit-state";

// The drawing needs a real canvas: the operations that touch nodes are
// stand-ins that only keep the floor's lists, as the real ones do.
function without<T extends { id: string }>(list: T[], element: { id: string }): void {
  const at = list.findIndex((candidate) => candidate.id === element.id);
  if (at >= 0) list.splice(at, 1);
}
vi.mock("../locators", async (importOriginal) => {
  const real = await importOriginal<typeof import("../locators")>();
  return {
    ...real,
    redrawLocator: vi.fn(),
    insertLocator: vi.fn((floor: Floor, locator: Locator, index: number) => {
      floor.locators.splice(index, 0, locator);
    }),
    removeLocator: vi.fn((floor: Floor, locator: Locator) => without(floor.locators, locator)),
  };
});
vi.mock("../images", async (importOriginal) => {
  const real = await importOriginal<typeof import("../images")>();
  return {
    ...real,
    redrawImage: vi.fn(),
    insertImage: vi.fn((floor: Floor, image: PlanImage, index: number) => {
      floor.images.splice(index, 0, image);
      return Promise.resolve(null);
    }),
    removeImage: vi.fn((floor: Floor, image: PlanImage) => without(floor.images, image)),
  };
});
vi.mock("../dimensions", async (importOriginal) => {
  const real = await importOriginal<typeof import("../dimensions")>();
  return {
    ...real,
    redrawDimension: vi.fn(),
    insertDimension: vi.fn((floor: Floor, dimension: Dimension, index: number) => {
      floor.dimensions.splice(index, 0, dimension);
      return undefined;
    }),
    removeDimension: vi.fn((floor: Floor, dimension: Dimension) => without(floor.dimensions, dimension)),
  };
});
// The floors panel's operations, on the fake editor's list only.
vi.mock("../floors", () => ({
  insertFloor: vi.fn((editor: ProjectEditor, inserted: Floor, index: number) => {
    editor.twData.floors.splice(index, 0, inserted);
    return Promise.resolve();
  }),
  removeFloor: vi.fn((editor: ProjectEditor, floorId: string) => {
    without(editor.twData.floors, { id: floorId });
    return Promise.resolve();
  }),
}));
vi.mock("../heatmap", () => ({ renderHeatmap: vi.fn() }));
// The handles the selection offers need a real transformer.
vi.mock("../selection-choice", () => ({ fitHandles: vi.fn() }));

// ---- a fake editor ------------------------------------------------------------------

// A picture node in a picture group whose stacking order is `children`.
class FakeNode {
  moves = 0;
  constructor(
    private readonly nodeId: string,
    private readonly children: FakeNode[],
  ) {}
  id(): string {
    return this.nodeId;
  }
  private place(to: number): void {
    this.moves += 1;
    const from = this.children.indexOf(this);
    this.children.splice(from, 1);
    this.children.splice(Math.max(0, Math.min(to, this.children.length)), 0, this);
  }
  moveUp(): void {
    this.place(this.children.indexOf(this) + 1);
  }
  moveDown(): void {
    this.place(this.children.indexOf(this) - 1);
  }
  moveToTop(): void {
    this.place(this.children.length);
  }
  moveToBottom(): void {
    this.place(0);
  }
}

interface FakeLayers {
  pictures: FakeNode[];
  accessoryLayer: { getChildren(): FakeNode[] };
  // The selection: the nodes it holds, and each `select` it was given (and,
  // where a case records them, each fitting of its handles).
  selected: { id(): string }[];
  selections: string[][];
  transformer: { nodes(): { id(): string }[] };
  select(nodes: { id(): string }[]): void;
}

function fakeLayers(floor: Floor): FakeLayers {
  const pictures: FakeNode[] = [];
  for (const image of floor.images) pictures.push(new FakeNode(image.id, pictures));
  const layers: FakeLayers = {
    pictures,
    accessoryLayer: { getChildren: () => pictures },
    selected: [],
    selections: [],
    transformer: { nodes: () => layers.selected },
    select: (nodes) => {
      layers.selected = [...nodes];
      layers.selections.push(nodes.map((node) => node.id()));
    },
  };
  return layers;
}

interface Fake {
  project: ProjectEditor;
  floors: Floor[];
  layers: Map<string, FakeLayers>;
  updateFloor: ReturnType<typeof vi.fn>;
}

// An editor on `floors`, the first one open; `drawn` names the floors whose
// layers exist (all of them by default).
function fakeEditor(floors: Floor[], drawn: string[] = floors.map((floor) => floor.id)): Fake {
  const layers = new Map(
    floors.filter((floor) => drawn.includes(floor.id)).map((floor) => [floor.id, fakeLayers(floor)]),
  );
  const updateFloor = vi.fn();
  const project = {
    filePath: "",
    twData: { id: "P", name: "Project", floors },
    floor: floors[0],
    layers,
    updateFloor,
  } as unknown as ProjectEditor;
  return { project, floors, layers, updateFloor };
}

function locator(id: string, fields: Partial<Locator> = {}): Locator {
  return {
    id,
    name: `locator ${id}`,
    model: "LX320-V",
    mac: "",
    locked: false,
    position: { x: 1, y: 2, z: 3 },
    angles: { yaw: 10, pitch: 20, roll: 30 },
    ...fields,
  };
}

function picture(id: string): PlanImage {
  return {
    id,
    name: `picture ${id}`,
    dataUrl: "data:image/png;base64,AAAA",
    locked: false,
    x: 0,
    y: 0,
    width: 10,
    height: 10,
  };
}

function dimension(id: string): Dimension {
  return { id, name: "Untitled Dimension", points: [0, 0, 5, 0], locked: false };
}

function floor(id: string, fields: Partial<Floor> = {}): Floor {
  return emptyFloor(id, { name: `floor ${id}`, origin: { x: 10, y: 10 }, ...fields });
}

const square = () => [
  { x: -3, y: -3 },
  { x: -3, y: 3 },
  { x: 3, y: 3 },
  { x: 3, y: -3 },
];

// Floor "F" with the given flattened fields.
function floorWith(fields: Partial<FloorFields>): Floor {
  const f = floor("F");
  writeFields(FLOOR_FIELDS, f, fields);
  return f;
}

const ids = (list: readonly { id: string }[]) => list.map((element) => element.id);

// What the title bar was told, in order.
const titlebarEdits: unknown[][] = [];
eventBus.on(AppEvents.TITLEBAR_EDIT, (...args) => titlebarEdits.push(args));
let floorsChanged = 0;
eventBus.on(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE, () => (floorsChanged += 1));

beforeEach(() => {
  vi.clearAllMocks();
  for (const name of ["refresh", "addPoint", "rmPoint"] as const) vi.spyOn(ConstraintGroup, name).mockReturnValue();
  editState.editType = "none";
  editState.editId = "";
  titlebarEdits.length = 0;
  floorsChanged = 0;
});

afterEach(() => {
  vi.restoreAllMocks();
  setCurrentProject(undefined);
});

// ---- steps ------------------------------------------------------------------------

describe("a step that deleted the first and the third of three locators", () => {
  // The delete key records each position just before its removal (C at 1);
  // positions taken before either removal (C at 2) still give both back.
  it.each([
    ["positions after each removal", 1],
    ["positions before the removals", 2],
  ])("undo puts both back and redo removes the same two (%s)", async (_how, indexOfC) => {
    const a = locator("A");
    const b = locator("B");
    const c = locator("C", { constraint: square() });
    const before = [structuredClone(a), structuredClone(b), structuredClone(c)];
    const f = floor("F", { locators: [a, b, c] });
    const { project } = fakeEditor([f]);
    const step: HistoryStep = [rmLocatorOp("F", 0, a), rmLocatorOp("F", indexOfC, c)];
    f.locators.splice(0, 1);
    f.locators.splice(f.locators.indexOf(c), 1);

    await applyHistoryStep(project, step, true);
    expect(f.locators).toEqual(before);
    expect(vi.mocked(insertLocator).mock.calls.map(([, inserted]) => inserted.id)).toEqual(["C", "A"]);
    // The polygon came from the op as a copy.
    const restored = f.locators[2]!.constraint!;
    restored[0]!.x = 99;
    expect((step[1]!.data as { constraint: { x: number }[] }).constraint[0]!.x).toBe(-3);

    await applyHistoryStep(project, step, false);
    expect(ids(f.locators)).toEqual(["B"]);
    expect(vi.mocked(removeLocator).mock.calls.map(([, removed]) => removed.id)).toEqual(["A", "C"]);
  });

  it("is undone through the history on the current editor", async () => {
    vi.useFakeTimers();
    try {
      const [a, b, c] = [locator("A"), locator("B"), locator("C")];
      const f = floor("F", { locators: [b] });
      const { project } = fakeEditor([f]);
      setCurrentProject(project);
      const history = createHistory({ project, apply: historyApplier, log: { log: () => {}, error: () => {} } });
      history.push([rmLocatorOp("F", 0, a), rmLocatorOp("F", 1, c)]);
      history.flush();
      expect(await history.undo()).toBe(true);
      expect(ids(f.locators)).toEqual(["A", "B", "C"]);
      expect(await history.redo()).toBe(true);
      expect(ids(f.locators)).toEqual(["B"]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("applyHistoryStep", () => {
  it("skips an op of an unknown type and goes on with the rest", async () => {
    const l = locator("L");
    const { project } = fakeEditor([floor("F", { locators: [l] })]);
    const strange = { type: "paint-wall", id: "W", data: {} } as unknown as HistoryOp;
    const step = [
      strange,
      locatorOp("L", { floorId: "F", index: 0, name: "old" }, { floorId: "F", index: 0, name: "new" }),
    ];
    await applyHistoryStep(project, step, false);
    expect(l.name).toBe("new");
    await applyHistoryStep(project, step, true);
    expect(l.name).toBe("old");
  });

  it("waits for a picture's bitmap before the next op", async () => {
    const l = locator("L");
    const f = floor("F", { locators: [l] });
    const { project } = fakeEditor([f]);
    let drawn!: () => void;
    vi.mocked(insertImage).mockImplementationOnce(
      (target, image, index) =>
        new Promise((resolve) => {
          target.images.splice(index, 0, image);
          drawn = () => resolve(null);
        }),
    );
    const step = [
      addImageOp("F", 0, picture("P")),
      locatorOp("L", { floorId: "F", index: 0, name: "old" }, { floorId: "F", index: 0, name: "new" }),
    ];
    const applying = applyHistoryStep(project, step, false);
    await Promise.resolve();
    await Promise.resolve();
    expect(ids(f.images)).toEqual(["P"]);
    expect(l.name).toBe("locator L");
    drawn();
    await applying;
    expect(l.name).toBe("new");
  });
});

// ---- floors --------------------------------------------------------------------------

describe("floor ops", () => {
  it.each<[string, Partial<FloorFields>, FloorChange, FloorChange, boolean, boolean]>([
    ["name only, undone", { name: "Hall" }, { name: "Ground" }, { name: "Hall" }, true, false],
    ["width, undone", { width: 40 }, { width: 30 }, { width: 40 }, true, true],
    ["height, redone", { height: 20 }, { height: 20 }, { height: 25 }, false, true],
    ["origin x, redone", {}, { originX: 10 }, { originX: 12 }, false, true],
    ["origin y, undone", { originY: 3 }, { originY: 10 }, { originY: 3 }, true, true],
    ["default height, redone", {}, { defaultLocatorHeight: 3 }, { defaultLocatorHeight: 2.5 }, false, false],
    [
      "default angles, redone",
      {},
      { defaultLocatorAnglesYaw: 0, defaultLocatorAnglesRoll: 0 },
      { defaultLocatorAnglesYaw: 90, defaultLocatorAnglesRoll: -5 },
      false,
      false,
    ],
    ["a width the floor has already, redone", { width: 30 }, { width: 20 }, { width: 30 }, false, false],
  ])("%s: the grid is redrawn only when size or origin changed", (_what, start, prev, curr, undo, redraws) => {
    const f = floorWith(start);
    const { project, updateFloor } = fakeEditor([f]);
    const untouched = flattenFloor(f);
    applyHistoryOp(project, floorOp("F", prev, { ...curr, id: "F" }), undo);
    expect(flattenFloor(f)).toEqual({ ...untouched, ...(undo ? prev : curr) });
    expect(f.id).toBe("F");
    expect(updateFloor).toHaveBeenCalledTimes(redraws ? 1 : 0);
    if (redraws) expect(updateFloor).toHaveBeenCalledWith(f);
  });

  it("skips a floor op for a floor that is not there", () => {
    const { project, updateFloor } = fakeEditor([floor("F")]);
    applyHistoryOp(project, floorOp("G", { width: 1 }, { width: 2 }), true);
    expect(updateFloor).not.toHaveBeenCalled();
  });

  it("takes an added floor out on undo and puts a copy of it back at its place on redo", async () => {
    const added = floor("N", {
      name: "Upper",
      origin: { x: 4, y: 5 },
      default_locator_height: 2,
      default_locator_angles: { yaw: 1, pitch: 2, roll: 3 },
      locators: [locator("L", { constraint: square() })],
      images: [picture("P")],
      dimensions: [dimension("D")],
    });
    const snapshot = structuredClone(added);
    const { project, floors } = fakeEditor([floor("A"), added, floor("B")]);
    const op = addFloorOp(added, 1);

    await applyHistoryOp(project, op, true);
    expect(removeFloor).toHaveBeenCalledWith(project, "N");
    expect(ids(floors)).toEqual(["A", "B"]);
    expect(floorsChanged).toBe(1);

    await applyHistoryOp(project, op, false);
    expect(ids(floors)).toEqual(["A", "N", "B"]);
    expect(insertFloor).toHaveBeenCalledTimes(1);
    const back = floors[1]!;
    expect(back).toEqual(snapshot);
    expect(back.locators).not.toBe(op.data.locators);
    expect(back.locators[0]!.constraint).not.toBe(op.data.locators[0]!.constraint);
    expect(back.dimensions[0]!.points).not.toBe(op.data.dimensions[0]!.points);
    expect(floorsChanged).toBe(2);

    // A floor that is there already is not inserted twice.
    await applyHistoryOp(project, op, false);
    expect(ids(floors)).toEqual(["A", "N", "B"]);
  });

  it("runs rm-floor the other way round, and builds empty lists for an op without them", async () => {
    const removed = floor("R");
    const op = rmFloorOp(removed, 0);
    const bare = { ...op, data: { ...op.data } } as typeof op;
    delete (bare.data as Partial<typeof op.data>).locators;
    const { project, floors } = fakeEditor([floor("A")]);
    await applyHistoryOp(project, bare, true);
    expect(ids(floors)).toEqual(["R", "A"]);
    expect(floors[0]!.locators).toEqual([]);
    expect(floorsChanged).toBe(1);
  });

  it("copies a record's key such as __proto__ (from a crafted file) as a key of its own", async () => {
    const removed = floor("R");
    removed.locators = [JSON.parse('{"id":"l1","__proto__":{"constraint":[{"x":1,"y":1}]}}') as Locator];
    const { project, floors } = fakeEditor([]);
    await applyHistoryOp(project, rmFloorOp(removed, 0), true);
    const copy = floors[0]!.locators[0]!;
    expect(Object.getPrototypeOf(copy)).toBe(Object.prototype);
    expect(copy.constraint).toBeUndefined();
    expect(JSON.stringify(copy)).toBe(JSON.stringify(removed.locators[0]));
  });
});

// ---- the constraint polygon ------------------------------------------------------------

describe("constraint ops", () => {
  it("undo of rm-constraint gives the locator a copy of its polygon and redraws the heat map", () => {
    const l = locator("L");
    const { project } = fakeEditor([floor("F", { locators: [l] })]);
    const op = rmConstraintOp("L", "F", square());
    applyHistoryOp(project, op, true);
    expect(l.constraint).toEqual(square());
    expect(l.constraint).not.toBe(op.data.constraint);
    expect(renderHeatmap).toHaveBeenCalledWith(project);
    l.constraint![1]!.y = 50;
    expect(op.data.constraint).toEqual(square());

    applyHistoryOp(project, op, false);
    expect(l.constraint).toBeUndefined();
    expect(renderHeatmap).toHaveBeenCalledTimes(2);
  });

  it("undo of add-constraint removes the polygon", () => {
    const l = locator("L", { constraint: square() });
    const { project } = fakeEditor([floor("F", { locators: [l] })]);
    applyHistoryOp(project, addConstraintOp("L", "F", square()), true);
    expect(l.constraint).toBeUndefined();
    expect(renderHeatmap).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a floor that is not drawn", [], "L"],
    ["a locator that is not there", ["F"], "X"],
  ])("skips a constraint op on %s", (_what, drawn, id) => {
    const l = locator("L");
    const { project } = fakeEditor([floor("F", { locators: [l] })], drawn);
    applyHistoryOp(project, rmConstraintOp(id, "F", square()), true);
    expect(l.constraint).toBeUndefined();
    expect(renderHeatmap).not.toHaveBeenCalled();
  });

  it.each([
    [
      "vertex move undone",
      constraintPointOp("L", { floorId: "F", index: 2, x: 3, y: 3 }, { floorId: "F", index: 2, x: 4, y: 5 }),
      true,
      square(),
      ["refresh", "L", 2],
    ],
    [
      "vertex move redone",
      constraintPointOp("L", { floorId: "F", index: 2, x: 3, y: 3 }, { floorId: "F", index: 2, x: 4, y: 5 }),
      false,
      [
        { x: -3, y: -3 },
        { x: -3, y: 3 },
        { x: 4, y: 5 },
        { x: 3, y: -3 },
      ],
      ["refresh", "L", 2],
    ],
    [
      "added vertex undone",
      addConstraintPointOp("L", "F", 1, { x: -3, y: 3 }),
      true,
      [
        { x: -3, y: -3 },
        { x: 3, y: 3 },
        { x: 3, y: -3 },
      ],
      ["rmPoint", "L", 1],
    ],
    [
      "removed vertex undone",
      rmConstraintPointOp("L", "F", 4, { x: 0, y: -4 }),
      true,
      [...square(), { x: 0, y: -4 }],
      ["addPoint", "L", 4, 0, -4],
    ],
    [
      "removed vertex redone",
      rmConstraintPointOp("L", "F", 0, { x: -3, y: -3 }),
      false,
      square().slice(1),
      ["rmPoint", "L", 0],
    ],
  ])("%s: the polygon changes and the constraint editor is told", (_what, op, undo, polygon, call) => {
    const drawnCalls: unknown[][] = [];
    vi.mocked(ConstraintGroup.refresh).mockImplementation((...args) => void drawnCalls.push(["refresh", ...args]));
    vi.mocked(ConstraintGroup.addPoint).mockImplementation((...args) => void drawnCalls.push(["addPoint", ...args]));
    vi.mocked(ConstraintGroup.rmPoint).mockImplementation((...args) => void drawnCalls.push(["rmPoint", ...args]));
    const l = locator("L", { constraint: square() });
    if (op.type === "constraint-point" && undo) l.constraint![2] = { x: 4, y: 5 };
    const { project } = fakeEditor([floor("F", { locators: [l] })]);
    applyHistoryOp(project, op, undo);
    expect(l.constraint).toEqual(polygon);
    expect(drawnCalls).toEqual([call]);
  });

  it.each([
    [
      "a vertex past the end",
      constraintPointOp("L", { floorId: "F", index: 4, x: 0, y: 0 }, { floorId: "F", index: 4, x: 1, y: 1 }),
    ],
    ["removing a vertex past the end", addConstraintPointOp("L", "F", 4, { x: 0, y: 0 })],
    ["inserting beyond the end", rmConstraintPointOp("L", "F", 6, { x: 0, y: 0 })],
  ])("skips %s", (_what, op) => {
    const l = locator("L", { constraint: square() });
    const { project } = fakeEditor([floor("F", { locators: [l] })]);
    applyHistoryOp(project, op, true);
    expect(l.constraint).toEqual(square());
  });
});

// ---- picture order --------------------------------------------------------------------------

describe("order-images", () => {
  // Four pictures, back to front.
  const start = ["p0", "p1", "p2", "p3"];
  it.each<[ImageOrderDirection, number, string[]]>([
    ["top", 1, ["p0", "p2", "p3", "p1"]],
    ["top", 0, ["p1", "p2", "p3", "p0"]],
    ["up", 1, ["p0", "p2", "p1", "p3"]],
    ["down", 1, ["p1", "p0", "p2", "p3"]],
    ["down", 3, ["p0", "p1", "p3", "p2"]],
    ["bottom", 1, ["p1", "p0", "p2", "p3"]],
    ["bottom", 3, ["p3", "p0", "p1", "p2"]],
    ["up", 3, start],
    ["down", 0, start],
    ["top", 3, start],
    ["bottom", 0, start],
  ])("%s of picture %i: redo moves list and stacking alike, undo restores both", (direction, i, after) => {
    const f = floor("F", { images: start.map(picture) });
    const { project, layers } = fakeEditor([f]);
    const stacking = layers.get("F")!.pictures;
    const op = orderImagesOp(start[i]!, "F", i, direction);

    applyOrderImagesOp(project, op, false);
    expect(ids(f.images)).toEqual(after);
    expect(stacking.map((node) => node.id())).toEqual(after);

    applyOrderImagesOp(project, op, true);
    expect(ids(f.images)).toEqual(start);
    expect(stacking.map((node) => node.id())).toEqual(start);

    if (after.join() === start.join()) {
      // Undo without the redo before it changes nothing either.
      applyOrderImagesOp(project, op, true);
      expect(ids(f.images)).toEqual(start);
      expect(stacking.map((node) => node.moves)).toEqual([0, 0, 0, 0]);
    }
  });

  it.each([
    ["a floor that is not drawn", orderImagesOp("p1", "F", 1, "top"), []],
    ["an index past the end", orderImagesOp("p1", "F", 4, "down"), ["F"]],
    ["another picture at the index", orderImagesOp("p2", "F", 1, "top"), ["F"]],
    ["an unknown direction", orderImagesOp("p1", "F", 1, "sideways" as ImageOrderDirection), ["F"]],
  ])("skips an op for %s", (_what, op, drawn) => {
    const f = floor("F", { images: start.map(picture) });
    const { project } = fakeEditor([f], drawn);
    applyOrderImagesOp(project, op, false);
    expect(ids(f.images)).toEqual(start);
  });

  it("moves the list even when the picture has no node yet", () => {
    const f = floor("F", { images: start.map(picture) });
    const { project, layers } = fakeEditor([f]);
    layers.get("F")!.pictures.splice(0);
    applyOrderImagesOp(project, orderImagesOp("p0", "F", 0, "up"), false);
    expect(ids(f.images)).toEqual(["p1", "p0", "p2", "p3"]);
  });
});

// ---- change ops that move an element -------------------------------------------------------------

describe("change ops naming two floors or two positions", () => {
  const two = () => {
    const l = locator("L", { constraint: square() });
    return fakeEditor([
      floor("F", { locators: [l, locator("M")], images: [picture("I")], dimensions: [dimension("D")] }),
      floor("G"),
    ]);
  };
  it.each<[string, HistoryOp]>([
    ["locator, index", locatorOp("L", { floorId: "F", index: 0, x: 1 }, { floorId: "F", index: 1, x: 2 })],
    ["locator, floor", locatorOp("L", { floorId: "F", index: 0, x: 1 }, { floorId: "G", index: 0, x: 2 })],
    ["image, floor", imageOp("I", { floorId: "G", index: 0, x: 1 }, { floorId: "F", index: 0, x: 2 })],
    [
      "dimension, index",
      dimensionOp(
        "D",
        { floorId: "F", index: 0, points: [0, 0, 1, 1] },
        { floorId: "F", index: 1, points: [0, 0, 2, 2] },
      ),
    ],
    [
      "constraint-point, floor",
      constraintPointOp("L", { floorId: "F", index: 0, x: 0, y: 0 }, { floorId: "G", index: 0, x: 1, y: 1 }),
    ],
  ])('%s: fail with "not implemented"', (_what, op) => {
    const { project } = two();
    expect(() => applyHistoryOp(project, op, true)).toThrow(NOT_IMPLEMENTED);
  });

  it("are skipped, not failed, when one of the floors is missing", () => {
    const { project } = two();
    const op = locatorOp("L", { floorId: "F", index: 0, x: 1 }, { floorId: "X", index: 0, x: 2 });
    expect(() => applyHistoryOp(project, op, true)).not.toThrow();
  });

  it("end the step: the ops after it are not applied", async () => {
    const { project, floors } = two();
    const l = floors[0]!.locators[0]!;
    const step = [
      locatorOp("L", { floorId: "F", index: 0, name: "a" }, { floorId: "F", index: 0, name: "b" }),
      locatorOp("L", { floorId: "F", index: 0, x: 1 }, { floorId: "F", index: 1, x: 2 }),
      locatorOp("L", { floorId: "F", index: 0, name: "b" }, { floorId: "F", index: 0, name: "c" }),
    ];
    await expect(applyHistoryStep(project, step, false)).rejects.toThrow(NOT_IMPLEMENTED);
    expect(l.name).toBe("b");
  });
});

// ---- every op type ---------------------------------------------------------------------------------------

describe("the appliers", () => {
  it("have one entry for every op type and none besides", () => {
    expect(Object.keys(APPLIERS).sort()).toEqual([...OP_TYPES].sort());
  });
});

describe("pictures and dimensions", () => {
  it("patch and redraw a picture from the op's side", () => {
    const image = picture("I");
    const { project, layers } = fakeEditor([floor("F", { images: [image] })]);
    applyHistoryOp(project, imageOp("I", { floorId: "F", index: 0, x: 0 }, { floorId: "F", index: 0, x: 7 }), false);
    expect(image.x).toBe(7);
    expect(redrawImage).toHaveBeenCalledWith(layers.get("F"), image);
  });

  it("give the dimension patch and the rebuilt dimension their own point lists", () => {
    const d = dimension("D");
    const f = floor("F", { dimensions: [d] });
    const { project } = fakeEditor([f]);
    const change = dimensionOp(
      "D",
      { floorId: "F", index: 0, points: [0, 0, 5, 0] },
      { floorId: "F", index: 0, points: [1, 1, 6, 1] },
    );
    applyHistoryOp(project, change, false);
    expect(d.points).toEqual([1, 1, 6, 1]);
    expect(d.points).not.toBe(change.data.curr.points);

    const add = addDimensionOp("F", 1, dimension("E"));
    applyHistoryOp(project, add, false);
    expect(ids(f.dimensions)).toEqual(["D", "E"]);
    expect(f.dimensions[1]!.points).not.toBe(add.data.points);
  });
});

// ---- preconditions --------------------------------------------------------------------------------------

describe("locator ops without their floor's layers", () => {
  it.each<[string, HistoryOp, boolean]>([
    ["added locator redone", addLocatorOp("F", 0, locator("N")), false],
    ["removed locator redone", rmLocatorOp("F", 0, locator("L")), false],
    [
      "locator change",
      locatorOp("L", { floorId: "F", index: 0, name: "a" }, { floorId: "F", index: 0, name: "b" }),
      false,
    ],
  ])("%s is skipped", (_what, op, undo) => {
    const f = floor("F", { locators: [locator("L")] });
    const { project } = fakeEditor([f], []);
    applyHistoryOp(project, op, undo);
    expect(ids(f.locators)).toEqual(["L"]);
    expect(f.locators[0]!.name).toBe("locator L");
    expect(redrawLocator).not.toHaveBeenCalled();
  });

  it("a locator change restores the old MAC and redraws the node", () => {
    const l = locator("L", { mac: "AA:BB:CC:DD:EE:02" });
    const { project, layers } = fakeEditor([floor("F", { locators: [l] })]);
    const op = locatorOp(
      "L",
      { floorId: "F", index: 0, mac: "AA:BB:CC:DD:EE:01" },
      { floorId: "F", index: 0, mac: "AA:BB:CC:DD:EE:02" },
    );
    applyHistoryOp(project, op, true);
    expect(l.mac).toBe("AA:BB:CC:DD:EE:01");
    expect(redrawLocator).toHaveBeenCalledWith(layers.get("F"), l);
  });

  it("removing never takes out another locator than the op's", () => {
    const f = floor("F", { locators: [locator("B"), locator("C")] });
    const { project } = fakeEditor([f]);
    applyHistoryOp(project, addLocatorOp("F", 0, locator("A")), true);
    expect(ids(f.locators)).toEqual(["B", "C"]);
  });
});

// ---- the property editor ---------------------------------------------------------------------------------

describe("the property editor", () => {
  // It follows the records itself on HISTORY_CHANGE; no applier reaches for it.
  it.each<[string, (f: Floor) => HistoryOp, boolean]>([
    ["floor op", () => floorOp("F", { name: "a" }, { name: "b" }), false],
    ["locator op", () => locatorOp("L", { floorId: "F", index: 0, x: 0 }, { floorId: "F", index: 0, x: 1 }), true],
    ["picture op", () => imageOp("I", { floorId: "F", index: 0, x: 0 }, { floorId: "F", index: 0, x: 1 }), true],
    ["deleted locator redone", (f) => rmLocatorOp("F", 0, f.locators[0]!), false],
    ["added picture undone", (f) => addImageOp("F", 0, f.images[0]!), true],
    ["deleted locator undone", () => rmLocatorOp("F", 1, locator("N")), true],
  ])("is not told of a %s", (_what, make, undo) => {
    const f = floor("F", { locators: [locator("L")], images: [picture("I")], dimensions: [dimension("D")] });
    const { project } = fakeEditor([f]);
    const op = make(f);
    for (const [type, id] of [
      ["locator", "L"],
      ["locators", "L-N"],
      ["image", "I"],
      ["floor", "F"],
    ] as const) {
      editState.editType = type;
      editState.editId = id;
      applyHistoryOp(project, op, undo);
      undo = !undo;
    }
    expect(titlebarEdits).toEqual([]);
  });
});

describe("an undone or redone lock of a selected element", () => {
  const node = (id: string) => ({ id: () => id });
  // `selections`: the selection each time the handles were fitted to it.
  it.each<[string, () => HistoryOp, boolean, string[], string[][]]>([
    [
      "locator locked on redo: the handles follow",
      () => locatorOp("L", { floorId: "F", index: 0, locked: false }, { floorId: "F", index: 0, locked: true }),
      false,
      ["L"],
      [["L"]],
    ],
    [
      "locator unlocked on undo, selected with a picture",
      () => locatorOp("L", { floorId: "F", index: 0, locked: false }, { floorId: "F", index: 0, locked: true }),
      true,
      ["I", "L"],
      [["I", "L"]],
    ],
    [
      "picture locked on redo",
      () => imageOp("I", { floorId: "F", index: 0, locked: false }, { floorId: "F", index: 0, locked: true }),
      false,
      ["I"],
      [["I"]],
    ],
    [
      "lock of an element that is not selected",
      () => locatorOp("L", { floorId: "F", index: 0, locked: false }, { floorId: "F", index: 0, locked: true }),
      false,
      ["I"],
      [],
    ],
    [
      "another field of a selected locator",
      () => locatorOp("L", { floorId: "F", index: 0, x: 0 }, { floorId: "F", index: 0, x: 1 }),
      false,
      ["L"],
      [],
    ],
  ])("%s", (_what, make, undo, selected, selections) => {
    const f = floor("F", { locators: [locator("L")], images: [picture("I")] });
    const { project, layers } = fakeEditor([f]);
    const drawn = layers.get("F")!;
    drawn.selected = selected.map(node);
    vi.mocked(fitHandles).mockImplementation((_layer, transformer) => {
      drawn.selections.push(transformer.nodes().map((one) => one.id()));
      return undefined as never;
    });
    applyHistoryOp(project, make(), undo);
    expect(drawn.selections).toEqual(selections);
    expect(titlebarEdits).toEqual([]);
  });
});

describe("the history's applier", () => {
  it("fails when there is no open project", () => {
    expect(() => historyApplier([floorOp("F", { name: "a" }, { name: "b" })], "undo")).toThrow();
  });

  it("applies a step to the current editor in the direction given", async () => {
    const { project } = fakeEditor([floor("A")]);
    setCurrentProject(project);
    await historyApplier([rmFloorOp(floor("R"), 1)], "undo");
    expect(insertFloor).toHaveBeenCalledWith(project, expect.objectContaining({ id: "R" }), 1);
  });
});
