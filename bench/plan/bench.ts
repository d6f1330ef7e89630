// Floor-plan benchmark: a project holding an 8,000 x 6,000 px scan under 200
// locators (`?locators=N` for another count) on a 160 x 120 m floor. Measures
// the time from opening the floor to its first full draw (the bitmap
// decoded) and on until every look is drawn, and at several zooms the frame
// time of a pan, of a zoom step (back and forth between two zooms) and of a
// zoom step to a zoom not drawn before, each taken in turn with a pan of the
// floor without its locators, so that a busy machine slows all of them alike;
// and how long the looks a zoom asks for take, with the longest the page
// waited meanwhile for a task of its own.
//
// With `?drawing=shapes` the symbols are drawn by their shapes and the hit
// graph with every frame, as before symbols were copied from bitmaps; else
// as the app draws: symbols copied, and the hit graph drawn when next read.
// The app's drawing also compares its symbols with the shapes' drawing.

import { setCurrentProject } from "../../ui/editor/current-project";
import { registerEditorHooks } from "../../ui/editor/index";
import { ProjectEditor } from "../../ui/editor/project-editor";
import { looksDrawn } from "../../ui/editor/symbol-looks";
import { setBitmapSymbols } from "../../ui/editor/symbol-painter";
import type { ProjectDocument } from "../../ui/project/document";
import { LARGE_FLOOR_LOCATORS, largeFloor, scanDataUrl } from "../../tests/browser/editor/large-floor";
import { compareSymbolDrawing, type SymbolComparison } from "../../tests/browser/editor/symbol-comparison";

const SCAN = { width: 8000, height: 6000 };
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until every look asked for is drawn; how long that took and the
// longest a zero-delay timer of the page waited meanwhile, in ms.
async function looksWithWait(): Promise<{ ms: number; longestWait: number }> {
  const t0 = performance.now();
  let longestWait = 0;
  let done = false;
  const drawn = looksDrawn().then(() => (done = true));
  while (!done) {
    const asked = performance.now();
    await sleep(0);
    longestWait = Math.max(longestWait, performance.now() - asked);
  }
  await drawn;
  return { ms: performance.now() - t0, longestWait };
}
const ZOOMS = [10, 30, 100, 300];
const query = new URLSearchParams(location.search);
const shapes = query.get("drawing") === "shapes";
const locators = Number(query.get("locators") ?? LARGE_FLOOR_LOCATORS);

registerEditorHooks();
setBitmapSymbols(!shapes);

function settle(canvas: HTMLCanvasElement): void {
  canvas.getContext("2d")!.getImageData(0, 0, 1, 1);
}

// Median times of `runs`, taken in turn for about `budgetMs`.
function timeInTurn(runs: (() => void)[], budgetMs = 1500): number[] {
  for (const run of runs) run();
  const samples: number[][] = runs.map(() => []);
  const until = performance.now() + budgetMs;
  while (samples[0]!.length < 7 || (performance.now() < until && samples[0]!.length < 200)) {
    runs.forEach((run, i) => {
      const t0 = performance.now();
      run();
      samples[i]!.push(performance.now() - t0);
    });
  }
  return samples.map((list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)]!);
}

async function main(): Promise<void> {
  const dataUrl = scanDataUrl(SCAN.width, SCAN.height);
  const floor = largeFloor({ dataUrl, ...SCAN }, locators);
  const doc: ProjectDocument = { id: "bench", name: "Bench", floors: [floor] };
  const t0 = performance.now();
  const editor = new ProjectEditor(doc);
  setCurrentProject(editor);
  await editor.openFloor(floor);
  while (!editor.accessoryLayer!.getChildren().length) await new Promise((r) => setTimeout(r, 5));
  const layer = editor.layer!;
  const canvas = layer.getCanvas()._canvas;
  editor.stage.draw();
  settle(canvas);
  const firstDrawMs = performance.now() - t0;
  // Until every symbol is copied from a bitmap.
  const firstLooks = await looksWithWait();
  layer.draw();
  settle(canvas);
  const copiedMs = performance.now() - t0;

  const frame = (change: () => void) => () => {
    change();
    layer.draw();
    settle(canvas);
    // Before, the hit graph was drawn with every frame.
    if (shapes) settle(layer.getHitCanvas()._canvas);
  };
  let step = 1;
  const pan = frame(() => editor.stage.x(editor.stage.x() + (step = -step) * 10));
  let direction: 1 | -1 = 1;
  const zoomStep = frame(() => editor._zoom((direction = direction > 0 ? -1 : 1)));
  const withoutLocators = (run: () => void) => () => {
    editor.locatorLayer!.visible(false);
    run();
    editor.locatorLayer!.visible(true);
  };

  // A step to a zoom near `percent` not drawn before, so that the symbols
  // lie apart as in no frame before.
  const newZoomSteps = (percent: number) => {
    let k = 0;
    return frame(() => {
      k++;
      editor.zoomTo(percent * (1 + (k % 2 === 0 ? 1 : -1) * 0.001 * k));
    });
  };

  const rows: {
    zoom: number;
    pan: number;
    zoomStep: number;
    newZoomStep: number;
    panWithout: number;
    newPanWithout: number;
    hitGraph: number;
    looksMs: number;
    longestWait: number;
  }[] = [];
  for (const zoom of ZOOMS) {
    editor.zoomTo(zoom);
    editor.centerStage();
    layer.draw();
    settle(canvas);
    const zoomLooks = await looksWithWait();
    // Symbols at both zooms the step alternates between have their looks.
    zoomStep();
    zoomStep();
    await looksDrawn();
    const [panMs, zoomMs, withoutMs] = timeInTurn([pan, zoomStep, withoutLocators(pan)]);
    const [newZoomMs, newWithoutMs] = timeInTurn([newZoomSteps(zoom), withoutLocators(pan)]);
    editor.zoomTo(zoom);
    editor.centerStage();
    // What the first pointer move after a zoom step costs: the hit graph.
    const hits: number[] = [];
    for (let i = 0; i < 15; i++) {
      zoomStep();
      const t = performance.now();
      layer.getIntersection({ x: 10, y: 10 });
      hits.push(performance.now() - t);
    }
    hits.sort((a, b) => a - b);
    rows.push({
      zoom,
      pan: panMs!,
      zoomStep: zoomMs!,
      newZoomStep: newZoomMs!,
      panWithout: withoutMs!,
      newPanWithout: newWithoutMs!,
      hitGraph: hits[7]!,
      looksMs: zoomLooks.ms,
      longestWait: zoomLooks.longestWait,
    });
    await looksDrawn();
  }

  const comparison: Record<number, SymbolComparison> = {};
  if (!shapes) {
    for (const zoom of [10, 100]) {
      editor.zoomTo(zoom);
      editor.centerStage();
      editor.stage.position({ x: Math.round(editor.stage.x()), y: Math.round(editor.stage.y()) });
      comparison[zoom] = await compareSymbolDrawing(editor);
    }
  }
  const page = { width: canvas.width, height: canvas.height, pixelRatio: window.devicePixelRatio };
  (window as unknown as { benchResult: unknown }).benchResult = {
    firstDrawMs,
    copiedMs,
    firstLooks,
    locators,
    dataUrlBytes: dataUrl.length,
    rows,
    comparison,
    page,
  };
}

setTimeout(
  () =>
    void main().catch((error: unknown) => {
      (window as unknown as { benchError: string }).benchError = String(error instanceof Error ? error.stack : error);
    }),
  100,
);
