// Where the model labels show on their symbols, as the floor's layer draws
// them: copied from bitmaps and drawn by the symbols' shapes, at a few zooms.
// The label is the only white on a symbol (the body is black, its outline and
// the light lime), so its ink is where the blue channel is lit.

import type { ProjectEditor } from "../../../ui/editor/project-editor";
import type { Floor, Locator, ProjectDocument } from "../../../ui/project/document";
import { looksDrawn } from "../../../ui/editor/symbol-looks";
import { setBitmapSymbols } from "../../../ui/editor/symbol-painter";

// A model of each label and size, and one outside the catalogue (no label).
export const LABEL_MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "NO-SUCH-MODEL"];

// Symbols stand this many screen pixels apart at every zoom.
const SPACING_PX = 120;
// The square searched for a label's ink around each symbol's middle.
const SEARCH_PX = 60;
// A pixel at least half lit counts as ink (its blue weighed by its alpha:
// a label's edge past the body lies over a clear canvas).
const INK_LEVEL = 128;

export interface LabelInk {
  model: string;
  zoom: number;
  drawing: "copies" | "shapes";
  // The ink's box in screen pixels from the symbol's middle, right and
  // bottom exclusive; null when nothing is lit.
  ink: { left: number; top: number; right: number; bottom: number } | null;
}

export interface LabelPages {
  open(doc: ProjectDocument): Promise<ProjectEditor>;
  project(floors: Floor[]): ProjectDocument;
  floor(fields: Partial<Floor>): Floor;
  locator(fields: Partial<Locator> & { x?: number; y?: number; model?: string }): Locator;
}

// The symbols' middles in device pixels of the layer's canvas.
function middles(editor: ProjectEditor): { x: number; y: number }[] {
  const ratio = editor.layer!.getCanvas().pixelRatio;
  return editor.locatorLayer!.getChildren().map((node) => {
    const p = node.getAbsolutePosition();
    return { x: Math.round(p.x * ratio), y: Math.round(p.y * ratio) };
  });
}

function inkAround(data: Uint8ClampedArray, width: number, height: number, at: { x: number; y: number }) {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (let y = Math.max(0, at.y - SEARCH_PX); y < Math.min(height, at.y + SEARCH_PX); y++) {
    for (let x = Math.max(0, at.x - SEARCH_PX); x < Math.min(width, at.x + SEARCH_PX); x++) {
      const i = (y * width + x) * 4;
      if ((data[i + 2]! * data[i + 3]!) / 255 < INK_LEVEL) continue;
      left = Math.min(left, x);
      right = Math.max(right, x + 1);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + 1);
    }
  }
  if (right < left) return null;
  return { left: left - at.x, top: top - at.y, right: right - at.x, bottom: bottom - at.y };
}

// The floor of the label models on an otherwise empty drawing, at `zoom`,
// its origin and every symbol's middle on whole pixels.
export async function openLabelFloor(pages: LabelPages, zoom: number): Promise<ProjectEditor> {
  const scale = (50 * zoom) / 100;
  const locators = LABEL_MODELS.map((model, i) =>
    pages.locator({ model, x: ((i - (LABEL_MODELS.length - 1) / 2) * SPACING_PX) / scale, y: 0 }),
  );
  const editor = await pages.open(pages.project([pages.floor({ locators })]));
  editor.helperLayer!.hide();
  editor.heatmapLayer!.hide();
  editor.zoomTo(zoom);
  editor.centerStage();
  editor.stage.position({ x: Math.round(editor.stage.x()), y: Math.round(editor.stage.y()) });
  return editor;
}

export async function measureLabelInk(pages: LabelPages, zooms: number[]): Promise<LabelInk[]> {
  const rows: LabelInk[] = [];
  for (const zoom of zooms) {
    const editor = await openLabelFloor(pages, zoom);
    for (const drawing of ["copies", "shapes"] as const) {
      setBitmapSymbols(drawing === "copies");
      editor.layer!.draw();
      await looksDrawn();
      editor.layer!.draw();
      const canvas = editor.layer!.getCanvas()._canvas;
      const { width, height } = canvas;
      const data = canvas.getContext("2d")!.getImageData(0, 0, width, height).data;
      middles(editor).forEach((at, i) =>
        rows.push({ model: LABEL_MODELS[i]!, zoom, drawing, ink: inkAround(data, width, height, at) }),
      );
    }
    setBitmapSymbols(true);
  }
  return rows;
}

// The label floor at `zoom` as it shows over the window's dark background
// and over a white plan, one above the other, enlarged `enlarge` times, as a
// PNG data URL.
export async function labelPicture(pages: LabelPages, zoom: number, enlarge: number): Promise<string> {
  const editor = await openLabelFloor(pages, zoom);
  editor.layer!.draw();
  await looksDrawn();
  editor.layer!.draw();
  const source = editor.layer!.getCanvas()._canvas;
  const ratio = editor.layer!.getCanvas().pixelRatio;
  const across = LABEL_MODELS.length * SPACING_PX * ratio;
  const down = SPACING_PX * ratio;
  const left = Math.round(editor.stage.x() * ratio - across / 2);
  const top = Math.round(editor.stage.y() * ratio - down / 2);
  const out = document.createElement("canvas");
  out.width = across * enlarge;
  out.height = 2 * down * enlarge;
  const ctx = out.getContext("2d")!;
  ctx.imageSmoothingEnabled = false;
  for (const [row, background] of [
    [0, "#1e1e1e"],
    [1, "#ffffff"],
  ] as const) {
    ctx.fillStyle = background;
    ctx.fillRect(0, row * down * enlarge, across * enlarge, down * enlarge);
    ctx.drawImage(source, left, top, across, down, 0, row * down * enlarge, across * enlarge, down * enlarge);
  }
  return out.toDataURL("image/png");
}
