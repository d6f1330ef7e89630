// Heat-map benchmark: renderHeatmap against the whole-surface reference for
// several floor sizes and locator counts (on every floor timed the two
// pictures must agree pixel for pixel, else the run fails), then the frame
// time of a pan and of a zoom step with 200 locators: without the symbols'
// shadows, with them as drawn (copied from pre-blurred bitmaps), and with
// them blurred by the canvas on every draw (plain Konva shapes with the same
// attributes).

import Konva from "konva";
import { setCurrentProject } from "../../ui/editor/current-project";
import { setEditorHooks } from "../../ui/editor/editor-hooks";
import { renderHeatmap } from "../../ui/editor/heatmap";
import { constraintOctagon } from "../../ui/editor/locator-models";
import { setSymbolShadows } from "../../ui/editor/locator-symbols";
import { ProjectEditor } from "../../ui/editor/project-editor";
import type { Floor, Locator, ProjectDocument } from "../../ui/project/document";
import { createReferenceSurfaces, renderReference } from "../../tests/browser/editor/heatmap-reference";

// The heat map alone is timed: the constrained locators' editors are not drawn.
setEditorHooks({ showConstraintEditor: () => {}, clearConstraintEditors: () => {} });

const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];

function makeFloor(width: number, height: number, count: number, seed: number): Floor {
  let state = seed;
  const rand = (): number => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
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
      angles: {
        yaw: rand() * 360 - 180,
        pitch: rand() < 0.25 ? rand() * 30 - 15 : 0,
        roll: rand() < 0.15 ? rand() * 20 - 10 : 0,
      },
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

export type ShadowMode = "off" | "bitmap" | "canvas";

export interface FrameRow {
  what: string;
  shadows: ShadowMode;
  zoom: number;
  ms: number;
}

export interface PictureDifference {
  what: string;
  zoom: number;
  // Largest difference of any channel of the drawing's canvas, and the
  // number of channel values that differ at all.
  largest: number;
  differing: number;
  // For bitmap against canvas shadows: the darkening by the bitmap
  // shadows as a share of the darkening by the canvas's own.
  darkening?: number;
}

// The surface that the open floor's heat-map picture shows.
function heatCanvasOf(editor: ProjectEditor): HTMLCanvasElement {
  return (editor.heatmapLayer!.getChildren()[0] as Konva.Image).image() as HTMLCanvasElement;
}

function pixelsOf(canvas: HTMLCanvasElement): Uint8ClampedArray {
  return canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
}

// Channel values that differ; every value when the sizes differ.
function differingChannels(a: Uint8ClampedArray, b: Uint8ClampedArray): number {
  if (a.length !== b.length) return Math.max(a.length, b.length);
  let differing = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) differing++;
  return differing;
}

async function renderRows(): Promise<RenderRow[]> {
  const rows: RenderRow[] = [];
  for (const [w, h] of [
    [30, 20],
    [100, 60],
    [500, 300],
  ] as const) {
    for (const count of [10, 50, 200]) {
      const floor = makeFloor(w, h, count, w * 1000 + count);
      const editor = await openEditor(floor);
      const fastMs = time(() => {
        renderHeatmap(editor);
        settle(heatCanvasOf(editor));
      });
      const surfaces = createReferenceSurfaces(floor);
      const referenceMs = time(() => {
        renderReference(floor, surfaces);
        settle(surfaces.heatCanvas);
      });
      // A fast picture that is not the reference's is no result at all.
      const fast = heatCanvasOf(editor);
      const differing = differingChannels(pixelsOf(fast), pixelsOf(surfaces.heatCanvas));
      if (differing !== 0) {
        throw new Error(
          `the heat map of ${w} x ${h} m with ${count} locators differs from the reference in ${differing} channel values`,
        );
      }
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

// Gives every symbol body and light of the open floor back the canvas's own
// shadow: a plain Konva rectangle with the same attributes in its place.
function useCanvasShadows(editor: ProjectEditor): void {
  for (const node of editor.locatorLayer!.getChildren()) {
    for (const part of (node as Konva.Group).getChildren()) {
      if (!(part instanceof Konva.Rect)) continue;
      const plain = new Konva.Rect({ ...part.getAttrs() });
      const at = part.zIndex();
      part.destroy();
      (node as Konva.Group).add(plain);
      plain.zIndex(at);
    }
  }
}

// The drawing as it shows over a white page, where a dark halo shows most.
function picture(editor: ProjectEditor): Uint8ClampedArray {
  editor.layer!.draw();
  const layer = editor.layer!.getCanvas()._canvas;
  const canvas = document.createElement("canvas");
  canvas.width = layer.width;
  canvas.height = layer.height;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(layer, 0, 0);
  return ctx.getImageData(0, 0, canvas.width, canvas.height).data;
}

function difference(a: Uint8ClampedArray, b: Uint8ClampedArray): { largest: number; differing: number } {
  let largest = 0;
  let differing = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i]! - b[i]!);
    if (d > 0) differing++;
    if (d > largest) largest = d;
  }
  return { largest, differing };
}

// How much darker than `base` a picture over white is, summed over every
// colour channel.
function darkening(picture: Uint8ClampedArray, base: Uint8ClampedArray): number {
  let sum = 0;
  for (let i = 0; i < picture.length; i++) if (i % 4 !== 3) sum += base[i]! - picture[i]!;
  return sum;
}

const FRAME_ZOOMS = [25, 100, 400];
// Each figure is the best median of this many rounds, the three kinds of
// shadow taking turns, so that a busy machine in one round does not decide.
const FRAME_ROUNDS = Number(new URLSearchParams(location.search).get("rounds") ?? 3) || 3;

async function frameRows(): Promise<{ rows: FrameRow[]; differences: PictureDifference[] }> {
  const rows: FrameRow[] = [];
  const pictures: Record<string, Uint8ClampedArray> = {};
  // Between figures the page gives the event loop a turn, so that the
  // driver polling for the result is answered while a slow engine works.
  const best = async (row: FrameRow): Promise<void> => {
    const known = rows.find((r) => r.what === row.what && r.shadows === row.shadows && r.zoom === row.zoom);
    if (!known) rows.push(row);
    else known.ms = Math.min(known.ms, row.ms);
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  for (let round = 0; round < FRAME_ROUNDS; round++) {
    for (const shadows of ["off", "bitmap", "canvas"] as const) {
      setSymbolShadows(shadows !== "off");
      const editor = await openEditor(makeFloor(100, 60, 200, 4242));
      if (shadows === "canvas") useCanvasShadows(editor);
      for (const percent of FRAME_ZOOMS) {
        editor.zoomTo(percent);
        editor.centerStage();
        if (round === 0) pictures[`${shadows} ${percent}`] = picture(editor);
        let step = 1;
        await best({
          what: "pan",
          shadows,
          zoom: percent,
          ms: time(
            frame(editor, () => {
              editor.stage.x(editor.stage.x() + (step = -step) * 10);
            }),
            7,
            1000,
          ),
        });
        let direction: 1 | -1 = 1;
        await best({
          what: "zoom step",
          shadows,
          zoom: percent,
          ms: time(
            frame(editor, () => {
              editor._zoom((direction = direction > 0 ? -1 : 1));
            }),
            7,
            1000,
          ),
        });
      }
      editor.destroy();
    }
  }
  setSymbolShadows(true);
  const differences: PictureDifference[] = [];
  for (const percent of FRAME_ZOOMS) {
    const bitmap = pictures[`bitmap ${percent}`]!;
    const canvas = pictures[`canvas ${percent}`]!;
    const none = pictures[`off ${percent}`]!;
    differences.push({
      what: "bitmap vs canvas shadows",
      zoom: percent,
      ...difference(bitmap, canvas),
      darkening: darkening(canvas, none) > 0 ? darkening(bitmap, none) / darkening(canvas, none) : undefined,
    });
    differences.push({ what: "bitmap shadows vs none", zoom: percent, ...difference(bitmap, none) });
    differences.push({ what: "canvas shadows vs none", zoom: percent, ...difference(canvas, none) });
  }
  return { rows, differences };
}

async function main(): Promise<void> {
  const params = new URLSearchParams(location.search);
  const render = params.has("frames-only") ? [] : await renderRows();
  const frames = params.has("render-only") ? { rows: [], differences: [] } : await frameRows();
  const page = { width: window.innerWidth - 72, height: window.innerHeight - 60, pixelRatio: window.devicePixelRatio };
  (window as unknown as { benchResult: unknown }).benchResult = { render, ...frames, page };
}

setTimeout(
  () =>
    void main().catch((error: unknown) => {
      // WebKit's stack leaves the message out.
      (window as unknown as { benchError: string }).benchError =
        error instanceof Error ? `${error.message}\n${error.stack}` : String(error);
    }),
  100,
);
