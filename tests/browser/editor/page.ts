// The editor on a page of its own, with a fake bridge, driven from the
// Playwright tests through `window.editorTest`.

import Konva from "konva";
import { registerEditorHooks } from "../../../ui/editor/index";
import { getProject, setCurrentProject } from "../../../ui/editor/current-project";
import { heatmapState, renderHeatmap, toggleHeatmap } from "../../../ui/editor/heatmap";
import { setEditorHooks } from "../../../ui/editor/editor-hooks";
import { roundDecimals } from "../../../ui/widgets/round-decimals";
import { insertLocator } from "../../../ui/editor/locators";
import { LocatorGroup } from "../../../ui/editor/locator-symbols";
import { ProjectEditor } from "../../../ui/editor/project-editor";
import { createDefaultProject, type Floor, type Locator, type ProjectDocument } from "../../../ui/project/document";
import { configureHistory, createHistory, getHistory } from "../../../ui/project/history";
import { historyApplier } from "../../../ui/editor/apply";
import { QzContextMenu } from "../../../ui/widgets/context-menu";
import * as plan from "./plan-api";
import { AppEvents, eventBus, emitAppEvent, type AppEvent } from "../../../ui/platform/events";
import { createReferenceSurfaces, renderReference } from "./heatmap-reference";
import { largeFloor, scanDataUrl } from "./large-floor";
import { compareSymbolDrawing, type SymbolComparison } from "./symbol-comparison";
import { labelPicture, measureLabelInk } from "./symbol-labels";
import { setBitmapSymbols } from "../../../ui/editor/symbol-painter";
import { lookAtlas, looksDrawn } from "../../../ui/editor/symbol-looks";
import { editState } from "../../../ui/platform/edit-state";

registerEditorHooks();

// Errors nothing caught, and warnings, for a caller that found the page stuck.
const pageErrors: string[] = [];
addEventListener("error", (event) => pageErrors.push(String(event.message)));
addEventListener("unhandledrejection", (event) => pageErrors.push(String(event.reason)));
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  pageErrors.push(args.map(String).join(" "));
  warn(...args);
};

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

// Undo and redo go through the page's own appliers.
configureHistory({
  emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
  apply: historyApplier,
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
  editState,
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
  getProject,
  // The context menus the drawing opens from now on, as the points they were
  // asked to open at; none of them stays on the page.
  shown: [] as [number, number][],
  recordContextMenus(): void {
    QzContextMenu.prototype.show = function (this: QzContextMenu, x: number, y: number): void {
      api.shown.push([x, y]);
      this.remove();
    };
  },
  floorLayerCount(): number {
    return api
      .editor()
      .stage.getLayers()
      .filter((l) => l.name() === "floor").length;
  },
  locatorNode(id: string): LocatorGroup | undefined {
    const node = api
      .editor()
      .locatorLayer?.getChildren()
      .find((c) => c.id() === id);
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
  // Gives a symbol's body and light the canvas's own shadow, blurred on every
  // draw: plain Konva rectangles with the same attributes in their place.
  // What the symbol looked like before its shadows came from bitmaps.
  useCanvasShadows(node: Konva.Group): void {
    for (const part of node.getChildren()) {
      if (!(part instanceof Konva.Rect)) continue;
      const plain = new Konva.Rect({ ...part.getAttrs() });
      const at = part.zIndex();
      part.destroy();
      node.add(plain);
      plain.zIndex(at);
    }
  },
  // The open floor's layer, drawn afresh, as it shows over a white page, in
  // device pixels: a square of side 2 × half + 1 around (x, y), cut to the
  // canvas.
  layerOnWhite(
    x: number,
    y: number,
    half: number,
  ): { data: Uint8ClampedArray; width: number; height: number; left: number; top: number } {
    const editor = api.editor();
    editor.layer!.draw();
    const layer = editor.layer!.getCanvas()._canvas;
    const left = Math.max(0, x - half);
    const top = Math.max(0, y - half);
    const width = Math.min(layer.width, x + half + 1) - left;
    const height = Math.min(layer.height, y + half + 1) - top;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, width, height);
    ctx.drawImage(layer, -left, -top);
    return { data: ctx.getImageData(0, 0, width, height).data, width, height, left, top };
  },
  // Largest channel difference of two equally sized pictures.
  largestDifference(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
    if (a.length !== b.length) return Infinity;
    let largest = 0;
    for (let i = 0; i < a.length; i++) largest = Math.max(largest, Math.abs(a[i]! - b[i]!));
    return largest;
  },
  // How two pictures over white compare: the channel values that differ at
  // all, and the total darkening (255 - value, summed over every channel)
  // of each.
  compareOnWhite(a: Uint8ClampedArray, b: Uint8ClampedArray) {
    let differing = 0;
    let darkA = 0;
    let darkB = 0;
    for (let i = 0; i < a.length; i++) {
      if (i % 4 === 3) continue;
      if (a[i] !== b[i]) differing++;
      darkA += 255 - a[i]!;
      darkB += 255 - b[i]!;
    }
    return { differing, darkA, darkB };
  },
  // Counts the blurs the canvas is asked for on the open floor's layer.
  countCanvasBlurs(): { count: number } {
    const ctx = api.editor().layer!.getCanvas().getContext()._context;
    const counter = { count: 0 };
    const native = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, "shadowBlur")!;
    Object.defineProperty(ctx, "shadowBlur", {
      configurable: true,
      get: () => native.get!.call(ctx) as number,
      set: (value: number) => {
        if (value > 0) counter.count++;
        native.set!.call(ctx, value);
      },
    });
    return counter;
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
  registerEditorHooks,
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
  locator(
    fields: Partial<Locator> & { x?: number; y?: number; z?: number; yaw?: number; pitch?: number; roll?: number } = {},
  ): Locator {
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
  setBitmapSymbols,
  looksDrawn,
  compareSymbolDrawing,
  // The large site of the benchmark, with a picture of 4,000 x 3,000 px,
  // open with its picture drawn.
  async openLargeFloor(): Promise<ProjectEditor> {
    const picture = { dataUrl: scanDataUrl(4000, 3000), width: 4000, height: 3000 };
    const editor = await api.open(api.project([largeFloor(picture)]));
    while (editor.accessoryLayer!.getChildren().length === 0) await new Promise((r) => setTimeout(r, 5));
    return editor;
  },
  // The large site's symbols, copied from bitmaps against drawn by their
  // shapes, at each zoom, its origin on a whole pixel. Also left in
  // `window.symbolComparison` for a caller that cannot wait for a promise,
  // with the step reached in `window.symbolComparisonStep` meanwhile and an
  // error in `window.symbolComparisonError`.
  async compareLargeFloor(zooms: number[]): Promise<Record<number, SymbolComparison>> {
    const step = (what: string): void => {
      window.symbolComparisonStep = `${what} (${Math.round(performance.now())} ms)`;
    };
    try {
      step("opening the large floor");
      const editor = await api.openLargeFloor();
      const results: Record<number, SymbolComparison> = {};
      for (const zoom of zooms) {
        step(`comparing at ${zoom} %`);
        editor.zoomTo(zoom);
        editor.centerStage();
        editor.stage.position({ x: Math.round(editor.stage.x()), y: Math.round(editor.stage.y()) });
        results[zoom] = await compareSymbolDrawing(editor, { onStep: step });
      }
      step("compared");
      window.symbolComparison = results;
      return results;
    } catch (error) {
      window.symbolComparisonError = String(error);
      throw error;
    }
  },
  // Where each model's label shows on its symbol at each zoom, copied and
  // drawn by its shapes (see symbol-labels.ts).
  labelInk(zooms: number[]) {
    return measureLabelInk(api, zooms);
  },
  // The labels at `zoom` over the dark window and over white, enlarged, as a
  // PNG data URL.
  labelPicture(zoom: number, enlarge: number): Promise<string> {
    return labelPicture(api, zoom, enlarge);
  },
  // What the page is waiting for, for a caller that found it stuck.
  waitingFor() {
    return {
      step: window.symbolComparisonStep,
      errors: pageErrors,
      visibility: document.visibilityState,
      fonts: { status: document.fonts.status, square: document.fonts.check('16px "Square"') },
      pictures: getProject()?.accessoryLayer?.getChildren().length,
      looks: lookAtlas.waiting(),
    };
  },
  plan,
};

declare global {
  interface Window {
    editorTest: typeof api;
    symbolComparison?: Record<number, SymbolComparison>;
    symbolComparisonStep?: string;
    symbolComparisonError?: string;
  }
}

window.editorTest = api;
document.body.dataset.ready = "true";
