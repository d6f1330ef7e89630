// The delete key on a selection of many elements: the selection lets go of
// them once (not once per removal), the removals are one history step whose
// ops stand in selection order with each index taken just before its own
// removal, and one undo brings every element back where it was.
import Konva from "konva";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { historyApplier } from "../../editor/apply";
import { setCurrentProject } from "../../editor/current-project";
import { LocatorGroup } from "../../editor/locator-symbols";
import type { ProjectEditor } from "../../editor/project-editor";
import { AppEvents, emitAppEvent, eventBus } from "../../platform/events";
import type { Dimension, Floor, Locator, PlanImage } from "../../project/document";
import { createHistory } from "../../project/history";
import { initEditController } from ".";

// Putting elements back builds canvas symbols; here the lists are enough.
vi.mock("../../editor/locators", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../editor/locators")>()),
  insertLocator: (floor: Floor, locator: Locator, index: number) => void floor.locators.splice(index, 0, locator),
}));
vi.mock("../../editor/images", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../editor/images")>()),
  insertImage: (floor: Floor, image: PlanImage, index: number) => {
    floor.images.splice(index, 0, image);
    return Promise.resolve(null);
  },
}));
vi.mock("../../editor/dimensions", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../editor/dimensions")>()),
  insertDimension: (floor: Floor, dimension: Dimension, index: number) =>
    void floor.dimensions.splice(index, 0, dimension),
}));
vi.mock("../../editor/heatmap", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../editor/heatmap")>()),
  renderHeatmap: () => {},
}));

const locator = (n: number): Locator => ({
  id: `locator-${n}`,
  name: `L${n}`,
  model: "LX320-M2",
  mac: "",
  locked: false,
  position: { x: n, y: 0, z: 3 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
});
const picture: PlanImage = {
  id: "picture-0",
  name: "plan",
  dataUrl: "data:,",
  locked: false,
  x: 0,
  y: 0,
  width: 10,
  height: 10,
  scaleX: 1,
  scaleY: 1,
  rotation: 0,
};
const dimension: Dimension = { id: "dimension-0", name: "", points: [0, 0, 1, 1], locked: false };

const COUNT = 50;

describe("the delete key on many selected elements", () => {
  const floor: Floor = {
    id: "floor-0",
    name: "Floor",
    width: 30,
    height: 20,
    origin: { x: 0, y: 0 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: Array.from({ length: COUNT }, (_, n) => locator(n)),
    images: [picture],
    dimensions: [dimension],
  };
  const before = JSON.stringify(floor);
  const locatorLayer = new Konva.Group();
  for (const record of floor.locators) locatorLayer.add(new LocatorGroup({ id: record.id, editType: "locator" }));
  const node = (kind: string, id: string) => new Konva.Group({ id, editType: kind });

  // A selection that keeps its nodes and counts how often it is chosen.
  let selected: Konva.Node[] = [];
  const select = vi.fn((nodes: Konva.Node[]) => void (selected = [...nodes]));
  const layers = {
    locatorLayer,
    accessoryLayer: new Konva.Group(),
    dimensionLayer: new Konva.Group(),
    transformer: { nodes: () => selected },
    select,
    unselectAll: () => void (selected = []),
    removeTransformer: () => {},
  };
  const container = document.createElement("div");
  const editor = { twData: { floors: [floor] }, floor, layers: new Map([[floor.id, layers]]), container };
  const edits: string[] = [];

  beforeAll(() => {
    vi.useFakeTimers();
    container.tabIndex = 0;
    document.body.append(container);
    setCurrentProject(editor as unknown as ProjectEditor);
    initEditController();
    eventBus.on(AppEvents.TITLEBAR_EDIT, (...[kind]) => void edits.push(kind));
  });

  afterAll(() => {
    vi.useRealTimers();
    setCurrentProject(undefined);
    container.remove();
  });

  it("chooses the selection once, records one step in selection order, and undoes it whole", async () => {
    const history = createHistory({ apply: historyApplier, log: { log() {}, error() {} } });
    // Every other locator from the back, then the picture, the dimension and
    // the front locator.
    const chosen = locatorLayer.getChildren().filter((_, n) => n % 2 === 1);
    chosen.reverse();
    selected = [...chosen, node("image", picture.id), node("dimension", dimension.id), locatorLayer.getChildren()[0]!];
    const order = selected.map((one) => one.id());
    container.focus();
    emitAppEvent(AppEvents.SHORTCUT_DELETE);

    expect(select.mock.calls).toEqual([[[]]]);
    expect(edits.at(-1)).toBe("floor");
    expect(floor.locators.map((one) => one.id)).toEqual(
      Array.from({ length: COUNT }, (_, n) => `locator-${n}`).filter((_, n) => n % 2 === 0 && n > 0),
    );
    expect([floor.images.length, floor.dimensions.length, locatorLayer.getChildren().length]).toEqual([0, 0, 24]);
    await vi.runAllTimersAsync();
    expect(history.items.length).toBe(1);
    const [step] = history.items;
    expect(step!.map((op) => op.id)).toEqual(order);
    expect(step!.map((op) => op.type)).toEqual([
      ...chosen.map(() => "rm-locator"),
      "rm-image",
      "rm-dimension",
      "rm-locator",
    ]);
    // From the back, each locator's index is still its own; the front one
    // comes last, at 0.
    expect(step!.map((op) => (op.data as { index: number }).index)).toEqual([
      ...chosen.map((one) => Number(one.id().split("-")[1])),
      0,
      0,
      0,
    ]);

    expect(await history.undo()).toBe(true);
    expect(JSON.stringify(floor)).toBe(before);
    expect(await history.redo()).toBe(true);
    expect(floor.locators.length).toBe(24);
  });
});
