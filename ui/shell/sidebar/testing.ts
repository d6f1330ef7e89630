// A stand-in for the drawing's editor, for the sidebar's tests and test page:
// it keeps the document and records what the sidebar asks of the drawing.
// It has only the members of a ProjectEditor that the sidebar uses; the
// tests make it the current editor (`asEditor`).
import { setCurrentProject } from "../../editor/current-project";
import type { ProjectEditor } from "../../editor/project-editor";
import {
  floorById,
  type Dimension,
  type Floor,
  type Locator,
  type PlanImage,
  type ProjectDocument,
} from "../../project/document";
import { emptyFloor } from "../../project/samples";

// A canvas node as the selection sees it.
export interface CanvasNodeLike {
  id(): string;
}

// One opened floor's layer, as far as the sidebar looks into it, and its
// selection.
export interface FloorLayersLike {
  layer: { findOne(selector: (node: CanvasNodeLike) => boolean): CanvasNodeLike | undefined };
  select(nodes: CanvasNodeLike[]): unknown;
}

export interface FloorContents {
  locators?: number;
  images?: number;
  dimensions?: number;
}

let serial = 0;
const nextId = (prefix: string): string => `${prefix}${(serial += 1).toString(16).padStart(8, "0")}`;

export function makeLocator(fields: Partial<Locator> = {}): Locator {
  return {
    id: nextId("l"),
    name: "Untitled Locator",
    model: "LX210-M2",
    mac: "",
    locked: false,
    position: { x: 0, y: 0, z: 2 },
    angles: { yaw: 0, pitch: 0, roll: 0 },
    ...fields,
  };
}

export function makeImage(fields: Partial<PlanImage> = {}): PlanImage {
  return { id: nextId("i"), name: "plan.png", dataUrl: "data:image/png;base64,", locked: false, x: 0, y: 0, ...fields };
}

export function makeDimension(fields: Partial<Dimension> = {}): Dimension {
  return { id: nextId("d"), name: "Untitled Dimension", points: [0, 0, 3, 4], locked: false, ...fields };
}

export function makeFloor(name: string, contents: FloorContents = {}, fields: Partial<Floor> = {}): Floor {
  const times = <T>(count: number | undefined, make: () => T): T[] => Array.from({ length: count ?? 0 }, make);
  return emptyFloor(nextId("f"), {
    name,
    origin: { x: 10, y: 10 },
    locators: times(contents.locators, () => makeLocator()),
    images: times(contents.images, () => makeImage()),
    dimensions: times(contents.dimensions, () => makeDimension()),
    ...fields,
  });
}

export function makeProject(floors: Floor[]): ProjectDocument {
  return { id: nextId("p"), name: "Untitled Project", floors };
}

export class FakeEditor {
  filePath = "";
  floor: Floor | null;
  readonly layers = new Map<string, FloorLayersLike>();
  // Every gotoPosition, and every selection as the element ids selected.
  readonly centred: [number, number][] = [];
  readonly selections: string[][] = [];
  readonly opened: string[] = [];

  constructor(readonly twData: ProjectDocument) {
    this.floor = twData.floors[0] ?? null;
    if (this.floor) this.drawn(this.floor);
  }

  async openFloorById(id: string): Promise<void> {
    const floor = floorById(this.twData, id);
    if (!floor || floor === this.floor) return;
    await Promise.resolve();
    this.show(floor);
  }

  show(floor: Floor): void {
    this.floor = floor;
    this.opened.push(floor.id);
    this.drawn(floor);
  }

  gotoPosition(x: number, y: number): void {
    this.centred.push([x, y]);
  }

  // The drawing's side of putting a floor in or taking it out (the floors'
  // own operations do the document's).
  async openFloor(floor: Floor): Promise<void> {
    if (floor !== this.floor) this.show(floor);
  }

  closeFloor(floorId: string): void {
    this.layers.delete(floorId);
    if (this.floor?.id === floorId) this.floor = null;
  }

  // What removing a floor does to the document and the drawing.
  removeFloor(floorId: string): void {
    const index = this.twData.floors.findIndex((floor) => floor.id === floorId);
    if (index < 0) return;
    const wasOpen = this.floor?.id === floorId;
    this.twData.floors.splice(index, 1);
    this.layers.delete(floorId);
    if (wasOpen) this.floor = null;
    const first = this.twData.floors[0];
    if (first && first !== this.floor) this.show(first);
  }

  private drawn(floor: Floor): void {
    if (this.layers.has(floor.id)) return;
    const nodes = (): CanvasNodeLike[] =>
      [...floor.locators, ...floor.images, ...floor.dimensions].map((element) => ({ id: () => element.id }));
    this.layers.set(floor.id, {
      layer: { findOne: (selector) => nodes().find(selector) },
      select: (selected) => this.selections.push(selected.map((node) => node.id())),
    });
  }
}

// The fake as the editor the sidebar reaches through `getProject`.
export function asEditor(editor: FakeEditor): ProjectEditor {
  return editor as unknown as ProjectEditor;
}

// Makes `editor` (or none) the open project's editor.
export function openFakeEditor(editor: FakeEditor | undefined): void {
  setCurrentProject(editor && asEditor(editor));
}
