// A seeded random walk of edits, undos and redos over every op type. Each
// state the history can return to is recorded when it is first reached (the
// document as JSON); every undo and redo must give exactly that document back.
//
// The edits go through the page's own code where it needs no canvas: the
// edit-change controller (property editors, picture order, the delete key),
// the add actions, the floors panel's Delete, the constraint toggle and the
// change of origin. The gestures that live on canvas nodes (handle and vertex
// drags, inserting and removing vertices, adding a floor or a picture) are
// done here as their handlers do them, with the same op builders.
//
// A failure names its seed and move; replay it with
//   TARNWICK_WALK_SEED=<seed> TARNWICK_WALK_MOVES=<moves> npx vitest run ui/editor/apply/undo-redo-walk.test.ts
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { historyApplier } from ".";
import { addDimension, addLocator } from "../add-actions";
import { newFloor } from "../add-floor";
import { ConstraintGroup } from "../constraints";
import { setCurrentProject } from "../current-project";
import type { FloorHost } from "../floors";
import { locatorModels } from "../locator-models";
import { toggleLocatorConstraint } from "../locators";
import { ProjectEditor } from "../project-editor";
import { initEditController } from "../../shell/edit-controller";
import { AppEvents, emitAppEvent } from "../../platform/events";
import { deleteFloor } from "../../shell/sidebar/menu";
import { createDefaultProject, type Floor, type PlanImage, type ProjectDocument } from "../../project/document";
import { createHistory, type ProjectHistory } from "../../project/history";
import { newId } from "../../project/ids";
import {
  OP_TYPES,
  addConstraintPointOp,
  addFloorOp,
  addImageOp,
  constraintPointOp,
  dimensionOp,
  rmConstraintPointOp,
  type HistoryOp,
  type OpType,
} from "../../project/ops";

const SEED = Number(process.env.TARNWICK_WALK_SEED ?? 20_240_611);
const MOVES = Number(process.env.TARNWICK_WALK_MOVES ?? 4000);

// The drawing's node operations need a canvas; these keep the floor's lists
// exactly as the real ones do, and draw nothing.
vi.mock("../locators", async (importOriginal) => {
  const real = await importOriginal<typeof import("../locators")>();
  return {
    ...real,
    redrawLocator: () => {},
    insertLocator: (floor: Floor, locator: Floor["locators"][number], index: number) => {
      floor.locators.splice(index, 0, locator);
    },
    removeLocator: (floor: Floor, locator: { id: string }) => {
      const at = floor.locators.findIndex((candidate) => candidate.id === locator.id);
      if (at >= 0) floor.locators.splice(at, 1);
    },
  };
});
vi.mock("../dimensions", async (importOriginal) => {
  const real = await importOriginal<typeof import("../dimensions")>();
  return {
    ...real,
    redrawDimension: () => {},
    insertDimension: (floor: Floor, dimension: Floor["dimensions"][number], index: number) => {
      floor.dimensions.splice(Math.max(0, Math.min(index, floor.dimensions.length)), 0, dimension);
      return undefined;
    },
    removeDimension: (floor: Floor, dimension: { id: string }) => {
      const at = floor.dimensions.findIndex((candidate) => candidate.id === dimension.id);
      if (at >= 0) floor.dimensions.splice(at, 1);
    },
  };
});
vi.mock("../images", async (importOriginal) => {
  const real = await importOriginal<typeof import("../images")>();
  return {
    ...real,
    redrawImage: () => {},
    insertImage: (floor: Floor, image: PlanImage, index: number) => {
      floor.images.splice(Math.max(0, Math.min(index, floor.images.length)), 0, image);
      return Promise.resolve(null);
    },
    removeImage: (floor: Floor, image: PlanImage) => {
      const at = floor.images.findIndex((candidate) => candidate.id === image.id);
      if (at >= 0) floor.images.splice(at, 1);
    },
  };
});
vi.mock("../heatmap", async (importOriginal) => {
  const real = await importOriginal<typeof import("../heatmap")>();
  return { ...real, renderHeatmap: () => {}, clearHeatmap: () => {} };
});

// ---- a drawing without a canvas ---------------------------------------------------

interface FakeNode {
  id(): string;
  getAttr(name: string): unknown;
  draggable(): boolean;
}

const noChildren = { getChildren: () => [] as FakeNode[] };

// One floor's layers: empty groups and a selection that only keeps its nodes.
function fakeLayers() {
  let selected: FakeNode[] = [];
  const transformer = { nodes: () => selected };
  return {
    layer: { findOne: () => undefined },
    accessoryLayer: noChildren,
    locatorLayer: noChildren,
    dimensionLayer: noChildren,
    constraintLayer: noChildren,
    transformer,
    select: (nodes: FakeNode[]) => (selected = [...nodes]),
    unselectAll: () => (selected = []),
    removeTransformer: () => {},
  };
}

class WalkEditor implements FloorHost {
  filePath = "";
  floor: Floor | undefined;
  layers = new Map<string, ReturnType<typeof fakeLayers>>();
  contextMenuPosition = { x: 0, y: 0 };
  readonly container = document.createElement("div");

  constructor(public twData: ProjectDocument) {
    this.container.tabIndex = 0;
    document.body.append(this.container);
  }

  async openFloor(floor: Floor): Promise<void> {
    await Promise.resolve();
    if (this.floor) this.layers.get(this.floor.id)?.unselectAll();
    this.floor = floor;
    if (!this.layers.has(floor.id)) this.layers.set(floor.id, fakeLayers());
  }

  async openFloorById(id: string): Promise<void> {
    const floor = this.twData.floors.find((candidate) => candidate.id === id);
    if (floor && floor !== this.floor) await this.openFloor(floor);
  }

  closeFloor(floorId: string): void {
    if (this.floor?.id === floorId) this.floor = undefined;
    this.layers.delete(floorId);
  }

  updateFloor(): void {}
  centerStage(): void {}
  reselect(): void {}
  setOriginToCurrentPosition(): void {
    ProjectEditor.prototype.setOriginToCurrentPosition.call(this as unknown as ProjectEditor);
  }
}

// Mulberry32: small, fast and the same on every machine.
function seeded(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The history's grouping timer never runs out by itself (fake timers): the
// walk forms each step with `flush`, whatever the machine's speed.
const settle = () => vi.advanceTimersByTimeAsync(0);

const DATA_URL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// How often each edit is tried: floors are added and deleted now and then,
// so that the other edits have elements to work on.
const WEIGHTS = {
  "floor field": 4,
  "origin here": 2,
  "add floor": 2,
  "delete floor": 1,
  "locator fields": 6,
  "add locator": 4,
  delete: 3,
  "picture fields": 4,
  "add picture": 4,
  "picture order": 4,
  "dimension handle": 4,
  "add dimension": 3,
  "constraint toggle": 3,
  "vertex drag": 4,
  "vertex insert": 3,
  "vertex remove": 3,
} as const;
type Edit = keyof typeof WEIGHTS;

describe("undo and redo over a random walk of edits", () => {
  let editor: WalkEditor;
  let history: ProjectHistory;

  beforeAll(() => {
    vi.useFakeTimers();
    for (const name of ["refresh", "addPoint", "rmPoint"] as const) vi.spyOn(ConstraintGroup, name).mockReturnValue();
    initEditController();
  });

  afterAll(() => {
    vi.useRealTimers();
    setCurrentProject(undefined);
    vi.restoreAllMocks();
  });

  it(`seed ${SEED}, ${MOVES} moves: each undo and redo gives back the document first recorded there`, async () => {
    const random = seeded(SEED);
    const below = (n: number) => Math.floor(random() * n);
    const pick = <T>(list: readonly T[]): T | undefined => (list.length === 0 ? undefined : list[below(list.length)]);
    const coordinate = () => Math.round((random() * 40 - 20) * 1000) / 1000;

    editor = new WalkEditor(createDefaultProject());
    setCurrentProject(editor as unknown as ProjectEditor);
    history = createHistory({
      project: editor,
      apply: historyApplier,
      log: { log: () => {}, error: (...args) => console.error(...args) },
    });
    await editor.openFloor(editor.twData.floors[0]!);

    const push = (ops: HistoryOp[]) => history.push(ops);
    const open = () => editor.floor;

    // Each edit changes the document as the user's gesture does and records
    // it; it gives a short description, or nothing when it cannot be done now.
    const edits: Record<Edit, () => Promise<string | undefined> | string | undefined> = {
      "floor field": () => {
        const floor = open();
        if (!floor) return undefined;
        const name = pick(["name", "width", "height", "defaultLocatorHeight", "defaultLocatorAnglesYaw"])!;
        const value = name === "name" ? `floor ${below(100)}` : 1 + below(60);
        emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "floor", { id: floor.id, [name]: value });
        return `${name} = ${value}`;
      },
      "origin here": () => {
        if (!open()) return undefined;
        editor.contextMenuPosition = { x: coordinate(), y: coordinate() };
        editor.setOriginToCurrentPosition();
        return JSON.stringify(editor.contextMenuPosition);
      },
      "add floor": async () => {
        const floor = newFloor(`floor ${below(100)}`, 10 + below(40), 10 + below(40));
        editor.twData.floors.push(floor);
        await editor.openFloor(floor);
        push([addFloorOp(floor, editor.twData.floors.indexOf(floor))]);
        return floor.id;
      },
      "delete floor": async () => {
        // Often the open one: a floor just added, with what was added to it.
        const floor = random() < 0.5 ? open() : pick(editor.twData.floors);
        if (!floor || !deleteFloor(floor.id)) return undefined;
        await settle();
        return floor.id;
      },
      "locator fields": () => {
        const floor = open();
        const chosen = floor && [pick(floor.locators), pick(floor.locators)].filter((l) => l !== undefined);
        if (!floor || !chosen?.length) return undefined;
        const ids = [...new Set(chosen.map((l) => l.id))].join("-");
        const name = pick(["name", "model", "mac", "x", "y", "z", "yaw", "pitch", "roll", "locked"])!;
        const value =
          name === "name" || name === "mac"
            ? `${name} ${below(100)}`
            : name === "model"
              ? pick(locatorModels)!.key
              : name === "locked"
                ? random() < 0.5
                : coordinate();
        emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "locators", ids, { [name]: value });
        return `${ids}: ${name} = ${String(value)}`;
      },
      "add locator": () => {
        if (!open()) return undefined;
        editor.contextMenuPosition = { x: coordinate(), y: coordinate() };
        return addLocator(editor as unknown as ProjectEditor, pick(locatorModels)!.key)?.id;
      },
      delete: () => {
        const floor = open();
        if (!floor) return undefined;
        const all = [
          ...floor.locators.map((l) => [l.id, "locator"]),
          ...floor.images.map((i) => [i.id, "image"]),
          ...floor.dimensions.map((d) => [d.id, "dimension"]),
        ];
        const chosen = [...new Set([pick(all), pick(all), pick(all)].slice(0, 1 + below(3)))].filter(
          (entry) => entry !== undefined,
        );
        if (chosen.length === 0) return undefined;
        const nodes = chosen.map(([id, type]) => ({ id: () => id!, getAttr: () => type, draggable: () => true }));
        editor.layers.get(floor.id)!.select(nodes);
        editor.container.focus();
        emitAppEvent(AppEvents.SHORTCUT_DELETE);
        return chosen.map(([id]) => id).join(" ");
      },
      "picture fields": () => {
        const floor = open();
        const image = floor && pick(floor.images);
        if (!floor || !image) return undefined;
        const name = pick(["name", "x", "y", "rotation", "locked", "width", "height"])!;
        const value =
          name === "name"
            ? `picture ${below(100)}`
            : name === "locked"
              ? random() < 0.5
              : name === "width" || name === "height"
                ? 1 + below(30)
                : coordinate();
        emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "images", image.id, { [name]: value });
        return `${image.id}: ${name} = ${String(value)}`;
      },
      "add picture": () => {
        const floor = open();
        if (!floor) return undefined;
        const picture: PlanImage = {
          id: newId(),
          name: "Untitled Picture",
          dataUrl: DATA_URL,
          locked: false,
          x: coordinate(),
          y: coordinate(),
          width: 1 + below(500),
          height: 1 + below(500),
          scaleX: 1 / 50,
          scaleY: 1 / 50,
          rotation: 0,
        };
        const index = floor.images.length;
        floor.images.splice(index, 0, picture);
        push([addImageOp(floor.id, index, picture)]);
        return picture.id;
      },
      "picture order": () => {
        const image = pick(open()?.images ?? []);
        if (!image) return undefined;
        const direction = pick(["top", "up", "down", "bottom"] as const)!;
        emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "order-images", image.id, { direction });
        return `${image.id} ${direction}`;
      },
      "dimension handle": () => {
        const floor = open();
        const dimension = floor && pick(floor.dimensions);
        if (!floor || !dimension) return undefined;
        const index = floor.dimensions.indexOf(dimension);
        const points = [...dimension.points] as typeof dimension.points;
        const end = random() < 0.5 ? 0 : 2;
        points[end] = coordinate();
        points[end + 1] = coordinate();
        push([
          dimensionOp(
            dimension.id,
            { floorId: floor.id, index, points: [...dimension.points] as typeof points },
            { floorId: floor.id, index, points },
          ),
        ]);
        dimension.points = [...points] as typeof points;
        return dimension.id;
      },
      "add dimension": () => {
        if (!open()) return undefined;
        editor.contextMenuPosition = { x: coordinate(), y: coordinate() };
        return addDimension(editor as unknown as ProjectEditor)?.id;
      },
      "constraint toggle": () => {
        const floor = open();
        const locator = floor && pick(floor.locators);
        if (!floor || !locator) return undefined;
        toggleLocatorConstraint(floor.id, locator);
        return locator.id;
      },
      "vertex drag": () => {
        const floor = open();
        const locator = floor && pick(floor.locators.filter((l) => l.constraint));
        const polygon = locator?.constraint;
        if (!floor || !locator || !polygon) return undefined;
        const index = below(polygon.length);
        const vertex = polygon[index]!;
        const to = { x: coordinate(), y: coordinate() };
        push([
          constraintPointOp(
            locator.id,
            { floorId: floor.id, index, x: vertex.x, y: vertex.y },
            { floorId: floor.id, index, ...to },
          ),
        ]);
        polygon[index] = to;
        return `${locator.id} ${index}`;
      },
      "vertex insert": () => {
        const floor = open();
        const locator = floor && pick(floor.locators.filter((l) => l.constraint));
        const polygon = locator?.constraint;
        if (!floor || !locator || !polygon) return undefined;
        const index = 1 + below(polygon.length);
        const point = { x: coordinate(), y: coordinate() };
        push([addConstraintPointOp(locator.id, floor.id, index, point)]);
        polygon.splice(index, 0, { ...point });
        return `${locator.id} ${index}`;
      },
      "vertex remove": () => {
        const floor = open();
        const locator = floor && pick(floor.locators.filter((l) => (l.constraint?.length ?? 0) >= 4));
        const polygon = locator?.constraint;
        if (!floor || !locator || !polygon) return undefined;
        const index = below(polygon.length);
        push([rmConstraintPointOp(locator.id, floor.id, index, polygon[index]!)]);
        polygon.splice(index, 1);
        return `${locator.id} ${index}`;
      },
    };
    // Edit names in proportion to how often they are tried.
    const names = (Object.entries(WEIGHTS) as [Edit, number][]).flatMap(([name, weight]) =>
      Array<Edit>(weight).fill(name),
    );

    const snapshot = () => JSON.parse(JSON.stringify(editor.twData)) as unknown;
    // recorded[i + 1]: the document when step i had just been applied.
    const recorded: unknown[] = [snapshot()];
    const done = { pushed: new Set<OpType>(), undone: new Set<OpType>(), redone: new Set<OpType>() };
    const trail: string[] = [];
    const typesOf = (index: number) => (history.items[index] ?? []).map((op) => op.type);

    const expectRecorded = (move: number) => {
      expect(
        snapshot(),
        `seed ${SEED}, move ${move}: the document after undo/redo to step ${history.index}; last moves:\n  ${trail.slice(-12).join("\n  ")}`,
      ).toEqual(recorded[history.index + 1]);
    };

    const undoOne = async (move: number) => {
      const types = typesOf(history.index);
      expect(await history.undo()).toBe(true);
      trail.push(`${move}: undo to ${history.index} [${types.join(", ")}]`);
      types.forEach((type) => done.undone.add(type));
      expectRecorded(move);
    };
    const redoOne = async (move: number) => {
      const types = typesOf(history.index + 1);
      expect(await history.redo()).toBe(true);
      trail.push(`${move}: redo to ${history.index} [${types.join(", ")}]`);
      types.forEach((type) => done.redone.add(type));
      expectRecorded(move);
    };

    for (let move = 0; move < MOVES; move++) {
      const roll = random();
      if (roll < 0.12) {
        if (history.canUndo()) await undoOne(move);
      } else if (roll < 0.3) {
        if (history.canRedo()) await redoOne(move);
      } else if (roll < 0.4) {
        // A long way back, or forward again, one step at a time.
        for (let run = 2 + below(24); run > 0 && history.canUndo(); run--) await undoOne(move);
      } else if (roll < 0.52) {
        for (let run = 2 + below(24); run > 0 && history.canRedo(); run--) await redoOne(move);
      } else if (roll < 0.55) {
        const floor = pick(editor.twData.floors);
        if (floor) await editor.openFloorById(floor.id);
        trail.push(`${move}: open floor ${floor?.id ?? "-"}`);
      } else {
        // One to three edits in one grouping period: one step.
        const made: string[] = [];
        for (let tries = 0, wanted = 1 + below(3); made.length < wanted && tries < 20; tries++) {
          const name = pick(names)!;
          const what = await edits[name]!();
          if (what !== undefined) made.push(`${name} ${what}`);
        }
        if (!history.flush()) continue;
        trail.push(`${move}: ${made.join("; ")} -> step ${history.index} [${typesOf(history.index).join(", ")}]`);
        typesOf(history.index).forEach((type) => done.pushed.add(type));
        recorded.splice(history.index + 1, Infinity, snapshot());
      }
    }

    // The walk went through every op type in both directions.
    for (const set of [done.pushed, done.undone, done.redone]) expect([...set].sort()).toEqual([...OP_TYPES].sort());
    // The limit only stops a walk that hangs.
  }, 300_000);
});
