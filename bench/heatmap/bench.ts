// Heat-map benchmark: renderHeatmap against the whole-surface reference for
// several floor sizes and locator counts, then the frame time of a pan and of
// a zoom step with 200 locators, with and without the symbols' shadows.

import { setCurrentProject } from "../../ui/editor/current-project";
import { renderHeatmap } from "../../ui/editor/heatmap";
import { constraintOctagon } from "../../ui/editor/locator-models";
import { setSymbolShadows } from "../../ui/editor/locator-symbols";
import { ProjectEditor } from "../../ui/editor/project-editor";
import type { Floor, Locator, ProjectDocument } from "../../ui/project/document";
import { createReferenceSurfaces, renderReference } from "../../tests/browser/editor/heatmap-reference";

const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];

function makeFloor(width: number, height: number, count: number, seed: number): Floor {
  let state = seed;
  const rand = (): number => ((state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32);
  const origin = { x: width / 2, y: height / 2 };
  const locators: Locator[] = [];
  for (let i = 0; i < count; i++) {
    const model = MODELS[Math.floor(rand() * MODELS.length)]!;
    const z = 2 + rand() * 3;
    const locator: Locator = {
      id: (i + 1).toString(16).padStart(24, "0"),
      name: "L" + i,
      model,
      mac: "",
      locked: false,
      position: { x: -origin.x + rand() * width, y: -origin.y + rand() * height, z },
      angles: { yaw: rand() * 360 - 180, pitch: rand() < 0.25 ? rand() * 30 - 15 : 0, roll: rand() < 0.15 ? rand() * 20 - 10 : 0 },
    };
    if (rand() < 0.2) locator.constraint = constraintOctagon(model, z * 0.8);
    locators.push(locator);
  }
  return {
    id: "f" + seed,
    name: "Bench",
    width,
    height,
    origin,
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators,
    images: [],
    dimensions: [],
  };
}

// Reads one pixel, which makes the canvas finish every pending operation.
function settle(canvas: HTMLCanvasElement): void {
  canvas.getContext("2d")!.getImageData(0, 0, 1, 1);
}

// Median of repeated runs, in milliseconds, after one warm-up run.
function time(run: () => void, minRuns = 7, budgetMs = 400): number {
  run();
  const samples: number[] = [];
  const until = performance.now() + budgetMs;
  while (samples.length < minRuns || (performance.now() < until && samples.length < 200)) {
    const t0 = performance.now();
    run();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)]!;
}

async function openEditor(floor: Floor): Promise<ProjectEditor> {
  const doc: ProjectDocument = { id: "bench", name: "Bench", floors: [floor] };
  const editor = new ProjectEditor(doc);
  setCurrentProject(editor);
  await editor.openFloor(floor);
  editor.stage.draw();
  return editor;
}

export interface RenderRow {
  floor: string;
  locators: number;
  fastMs: number;
  referenceMs: number;
  ratio: number;
}

export interface FrameRow {
  what: string;
  shadows: boolean;
  zoom: number;
  ms: number;
}

async function renderRows(): Promise<RenderRow[]> {
  const rows: RenderRow[] = [];
  for (const [w, h] of [[30, 20], [100, 60], [500, 300]] as const) {
    for (const count of [10, 50, 200]) {
      const floor = makeFloor(w, h, count, w * 1000 + count);
      const editor = await openEditor(floor);
      const fastMs = time(() => {
        renderHeatmap(editor);
        settle(editor.heatmapLayer!.getChildren()[0]!.getAttr("image") as HTMLCanvasElement);
      });
      const surfaces = createReferenceSurfaces(floor);
      const referenceMs = time(() => {
        renderReference(floor, surfaces);
        settle(surfaces.heatCanvas);
      });
      rows.push({ floor: `${w} x ${h} m`, locators: count, fastMs, referenceMs, ratio: referenceMs / fastMs });
      editor.destroy();
    }
  }
  return rows;
}

function frame(editor: ProjectEditor, change: () => void): () => void {
  const layer = editor.layer!;
  return () => {
    change();
    layer.draw();
    settle(layer.getCanvas()._canvas);
    settle(layer.getHitCanvas()._canvas);
  };
}

async function frameRows(): Promise<{ rows: FrameRow[]; shadowDifference: number }> {
  const rows: FrameRow[] = [];
  const pictures: Record<string, Uint8ClampedArray> = {};
  for (const shadows of [false, true]) {
    setSymbolShadows(shadows);
    const editor = await openEditor(makeFloor(100, 60, 200, 4242));
    for (const percent of [100, 400]) {
      editor.zoomTo(percent);
      editor.centerStage();
      let step = 1;
      rows.push({
        what: "pan",
        shadows,
        zoom: percent,
        ms: time(frame(editor, () => {
          editor.stage.x(editor.stage.x() + (step = -step) * 10);
        }), 20),
      });
      let direction: 1 | -1 = 1;
      rows.push({
        what: "zoom step",
        shadows,
        zoom: percent,
        ms: time(frame(editor, () => {
          editor._zoom((direction = direction > 0 ? -1 : 1));
        }), 20),
      });
    }
    editor.zoomTo(100);
    editor.centerStage();
    editor.layer!.draw();
    const canvas = editor.layer!.getCanvas()._canvas;
    pictures[String(shadows)] = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
    editor.destroy();
  }
  setSymbolShadows(false);
  const a = pictures["false"]!;
  const b = pictures["true"]!;
  let shadowDifference = 0;
  for (let i = 0; i < a.length; i++) shadowDifference = Math.max(shadowDifference, Math.abs(a[i]! - b[i]!));
  return { rows, shadowDifference };
}

async function main(): Promise<void> {
  const render = await renderRows();
  const frames = new URLSearchParams(location.search).has("render-only")
    ? { rows: [], shadowDifference: 0 }
    : await frameRows();
  (window as unknown as { benchResult: unknown }).benchResult = { render, ...frames };
}

setTimeout(() => void main().catch((error: unknown) => {
  (window as unknown as { benchError: string }).benchError = String(error instanceof Error ? error.stack : error);
}), 100);
