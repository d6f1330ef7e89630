// Heat-map benchmark: renderHeatmap against the whole-surface reference for
// several floor sizes and locator counts, round by round: the whole picture
// (the render of a floor opened or of a new history), one locator moved (a
// history step), nothing changed (a save, a step on a picture), and the
// reference. On every floor timed the pictures must agree with the
// reference's pixel for pixel, else the run fails. Then the frame time of a
// pan and of a zoom step with 200 locators: without the symbols' shadows,
// with them as drawn (copied from pre-blurred bitmaps), and with them blurred
// by the canvas on every draw (plain Konva shapes with the same attributes).

import Konva from "konva";
import { setCurrentProject } from "../../ui/editor/current-project";
import { setEditorHooks } from "../../ui/editor/editor-hooks";
import { forgetHeatmapPicture, renderHeatmap } from "../../ui/editor/heatmap";
import { setSymbolShadows } from "../../ui/editor/locator-symbols";
import { ProjectEditor } from "../../ui/editor/project-editor";
import type { Floor, ProjectDocument } from "../../ui/project/document";
import { createReferenceSurfaces, renderReference } from "../../tests/browser/editor/heatmap-reference";
import { makeFloor } from "./floors";

// The heat map alone is timed: the constrained locators' editors are not drawn.
setEditorHooks({ showConstraintEditor: () => {}, clearConstraintEditors: () => {} });

const params = new URLSearchParams(location.search);
// Rounds of the render figures; each round times every kind of render once.
const RENDER_ROUNDS = Number(params.get("render-rounds") ?? 5) || 5;
// Each figure of a round is the mean of enough renders to last this long:
// WebKit's clock counts whole milliseconds.
const SAMPLE_MS = 60;
// How far a moved locator goes, metres.
const STEP_M = 2;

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

// Mean milliseconds of `count` runs timed together.
function mean(run: (i: number) => void, count: number): number {
  const t0 = performance.now();
  for (let i = 0; i < count; i++) run(i);
  return (performance.now() - t0) / count;
}

// How many runs make a sample, from one run timed alone (at least 1 ms).
function runsPerSample(run: () => void): number {
  const once = Math.max(1, mean(run, 1));
  return Math.max(1, Math.min(40, Math.round(SAMPLE_MS / once)));
}

async function openEditor(floor: Floor): Promise<ProjectEditor> {
  const doc: ProjectDocument = { id: "bench", name: "Bench", floors: [floor] };
  const editor = new ProjectEditor(doc);
  setCurrentProject(editor);
  await editor.openFloor(floor);
  editor.stage.draw();
  return editor;
}

export interface RenderRound {
  // The whole picture, the reference, one locator moved, nothing changed.
  fastMs: number;
  referenceMs: number;
  movedMs: number;
  unchangedMs: number;
}

export interface RenderRow {
  floor: string;
  width: number;
  height: number;
  locators: number;
  rounds: RenderRound[];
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

// A fast picture that is not the reference's is no result at all.
function checkPicture(editor: ProjectEditor, floor: Floor, what: string): void {
  const reference = renderReference(floor, createReferenceSurfaces(floor)).heatCanvas;
  const differing = differingChannels(pixelsOf(heatCanvasOf(editor)), pixelsOf(reference));
  if (differing !== 0) {
    throw new Error(
      `the heat map of ${floor.width} x ${floor.height} m with ${floor.locators.length} locators (${what}) ` +
        `differs from the reference in ${differing} channel values`,
    );
  }
}

// The locator that the `i`th step of a round moves: steps go in pairs, there
// and back, each pair another locator.
function stepper(floor: Floor, round: number): (i: number) => void {
  const n = floor.locators.length;
  return (i) => {
    const locator = floor.locators[((round * 97 + (i >> 1)) * 7919) % n]!;
    locator.position.x += i % 2 === 0 ? STEP_M : -STEP_M;
  };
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
      const surfaces = createReferenceSurfaces(floor);
      const whole = (): void => {
        forgetHeatmapPicture();
        renderHeatmap(editor);
        settle(heatCanvasOf(editor));
      };
      const reference = (): void => {
        renderReference(floor, surfaces);
        settle(surfaces.heatCanvas);
      };
      const render = (): void => {
        renderHeatmap(editor);
        settle(heatCanvasOf(editor));
      };
      whole();
      checkPicture(editor, floor, "whole picture");
      // A step there and one back, each checked.
      for (let i = 0; i < 2; i++) {
        stepper(floor, 0)(i);
        render();
        checkPicture(editor, floor, i === 0 ? "a locator moved" : "a locator moved back");
      }
      render();
      checkPicture(editor, floor, "nothing changed");

      const runs = { whole: runsPerSample(whole), reference: runsPerSample(reference) };
      const rounds: RenderRound[] = [];
      for (let round = 0; round < RENDER_ROUNDS; round++) {
        const step = stepper(floor, round + 1);
        const sample = {
          fastMs: () => mean(whole, runs.whole),
          referenceMs: () => mean(reference, runs.reference),
          // Pairs of steps, so that the floor ends each round as it began.
          movedMs: () =>
            mean((i) => {
              step(i);
              render();
            }, 2 * runs.whole),
          unchangedMs: () => mean(render, 4 * runs.whole),
        };
        const order = Object.keys(sample) as (keyof RenderRound)[];
        // Every other round the other way round, so that neither side
        // always runs first.
        if (round % 2 === 1) order.reverse();
        const figures = {} as RenderRound;
        for (const kind of order) figures[kind] = sample[kind]();
        rounds.push(figures);
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      checkPicture(editor, floor, "after the rounds");
      rows.push({ floor: `${w} x ${h} m`, width: w, height: h, locators: count, rounds });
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
const FRAME_ROUNDS = Number(params.get("rounds") ?? 3) || 3;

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
