// The editor on a page of its own, with a fake bridge, driven from the
// Playwright tests through `window.editorTest`.

import Konva from "konva";
import { registerEditorHooks } from "../../../ui/editor/index";
import { getProject, setCurrentProject } from "../../../ui/editor/current-project";
import { heatmapState, renderHeatmap, toggleHeatmap } from "../../../ui/editor/heatmap";
import { resetEditorHooks, setEditorHooks } from "../../../ui/editor/editor-hooks";
import { roundDecimals } from "../../../ui/widgets/round-decimals";
import { applyLocatorPatch, insertLocator, redrawLocator } from "../../../ui/editor/locators";
import { LocatorGroup } from "../../../ui/editor/locator-symbols";
import { ProjectEditor } from "../../../ui/editor/project-editor";
import { createDefaultProject, type Floor, type Locator, type ProjectDocument } from "../../../ui/project/document";
import { configureHistory, createHistory, getHistory } from "../../../ui/project/history";
import type { HistoryOp } from "../../../ui/project/ops";
import { AppEvents, eventBus, emitAppEvent, type AppEvent } from "../../../ui/shell/events";
import { hooks } from "../../../ui/shell/registry";
import { createReferenceSurfaces, renderReference } from "./heatmap-reference";

registerEditorHooks();

export interface LoggedEvent {
  name: string;
  args: unknown[];
}

const events: LoggedEvent[] = [];
for (const [name, token] of Object.entries(AppEvents) as [string, AppEvent][]) {
  eventBus.on(token, (...args: unknown[]) => {
    // Records travel by reference; keep what they were when raised.
    events.push({ name, args: JSON.parse(JSON.stringify(args)) as unknown[] });
  });
}

// Undo and redo of the ops the stage and the locators push, enough to show
// that a gesture is one step.
function applyOp(op: HistoryOp, direction: "undo" | "redo"): void {
  const editor = getProject();
  if (!editor) return;
  if (op.type === "locator") {
    const side = direction === "undo" ? op.data.prev : op.data.curr;
    const floor = editor.twData.floors.find((f) => f.id === side.floorId);
    const locator = floor?.locators.find((l) => l.id === op.id);
    const layers = floor && editor.layers.get(floor.id);
    if (!locator || !layers) return;
    applyLocatorPatch(locator, side);
    redrawLocator(layers, locator);
  }
}

configureHistory({
  emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
  apply: applyOp,
  getProject: () => getProject(),
  log: { log: () => {}, error: (...args) => console.error(...args) },
});

// In the app the title bar redraws the heat map after every history change.
eventBus.on(AppEvents.HISTORY_CHANGE, () => {
  const editor = getProject();
  if (editor) renderHeatmap(editor);
});

function pixels(canvas: HTMLCanvasElement): number[] {
  const ctx = canvas.getContext("2d")!;
  return Array.from(ctx.getImageData(0, 0, canvas.width, canvas.height).data);
}

export const api = {
  Konva,
  events,
  clearEvents(): void {
    events.length = 0;
  },
  eventNames(): string[] {
    return events.map((e) => e.name);
  },
  defaultProject(): ProjectDocument {
    return createDefaultProject();
  },
  // A new editor on `doc` (the default project when none), showing its first floor.
  async open(doc?: ProjectDocument): Promise<ProjectEditor> {
    getProject()?.destroy();
    const editor = new ProjectEditor(doc ?? createDefaultProject());
    setCurrentProject(editor);
    createHistory();
    const [first] = editor.twData.floors;
    if (first) await editor.openFloor(first);
    editor.stage.draw();
    return editor;
  },
  editor(): ProjectEditor {
    const editor = getProject();
    if (!editor) throw new Error("no editor");
    return editor;
  },
  history() {
    return getHistory();
  },
  hooks,
  floorLayerCount(): number {
    return api.editor().stage.getLayers().filter((l) => l.name() === "floor").length;
  },
  locatorNode(id: string): LocatorGroup | undefined {
    const node = api.editor().locatorLayer?.getChildren().find((c) => c.id() === id);
    return node instanceof LocatorGroup ? node : undefined;
  },
  // A locator's body on screen: its centre in page pixels and its side in
  // screen pixels (whatever the rotation).
  locatorBox(id: string) {
    const node = api.locatorNode(id);
    if (!node) throw new Error("no node " + id);
    const body = node.findOne(".rect") as Konva.Rect;
    const scale = body.getAbsoluteScale();
    const centre = node.getAbsolutePosition();
    const box = api.editor().container.getBoundingClientRect();
    const width = body.width() * scale.x;
    const height = body.height() * scale.y;
    return { x: centre.x + box.left - width / 2, y: centre.y + box.top - height / 2, width, height };
  },
  // The floor point (metres) as page pixels.
  toPage(x: number, y: number) {
    const stage = api.editor().stage;
    const box = api.editor().container.getBoundingClientRect();
    return { x: box.left + stage.x() + x * stage.scaleX(), y: box.top + stage.y() + y * stage.scaleY() };
  },
  heatmap() {
    const state = heatmapState();
    return {
      enabled: state.enabled,
      hasNode: state.node !== null,
      width: state.surfaces?.heatCanvas.width ?? 0,
      height: state.surfaces?.heatCanvas.height ?? 0,
      extent: state.extent,
    };
  },
  heatPixels(): number[] {
    const surfaces = heatmapState().surfaces;
    return surfaces ? pixels(surfaces.heatCanvas) : [];
  },
  referencePixels(floor: Floor): number[] {
    return pixels(renderReference(floor, createReferenceSurfaces(floor)).heatCanvas);
  },
  render(): void {
    renderHeatmap(api.editor());
  },
  renderFloor(floor: Floor): number[] {
    // Renders `floor` as the open floor's content and returns the heat pixels.
    const editor = api.editor();
    const open = editor.floor!;
    Object.assign(open, { ...floor, id: open.id });
    renderHeatmap(editor);
    return api.heatPixels();
  },
  insertLocator(floor: Floor, locator: Locator, index: number): void {
    insertLocator(floor, locator, index);
  },
  setEditorHooks,
  resetEditorHooks,
  toggleHeatmap,
  roundDecimals,
  // A floor record with defaults for what is not given.
  floor(fields: Partial<Floor> = {}): Floor {
    return {
      id: Math.random().toString(16).slice(2),
      name: "Test Floor",
      width: 30,
      height: 20,
      origin: { x: 10, y: 10 },
      default_locator_height: 3,
      default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
      locators: [],
      images: [],
      dimensions: [],
      ...fields,
    };
  },
  locator(fields: Partial<Locator> & { x?: number; y?: number; z?: number; yaw?: number; pitch?: number; roll?: number } = {}): Locator {
    const { x = 0, y = 0, z = 3, yaw = 0, pitch = 0, roll = 0, ...rest } = fields;
    return {
      id: Math.random().toString(16).slice(2).padEnd(24, "0"),
      name: "L",
      model: "LX320-V",
      mac: "",
      locked: false,
      position: { x, y, z },
      angles: { yaw, pitch, roll },
      ...rest,
    };
  },
  // A project with the given floors.
  project(floors: Floor[]): ProjectDocument {
    return { id: "p", name: "Test", floors };
  },
  renderHeatmapThroughHook(): void {
    hooks.renderHeatmap(api.editor());
  },
};

declare global {
  interface Window {
    editorTest: typeof api;
  }
}

window.editorTest = api;
document.body.dataset.ready = "true";
