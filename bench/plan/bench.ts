// Floor-plan benchmark: a project holding an 8,000 x 6,000 px scan under 200
// locators on a 160 x 120 m floor. Prints the time from opening the floor to
// its first full draw (the bitmap decoded), and the frame time of a pan and
// of a zoom step at several zooms.

import { setCurrentProject } from "../../ui/editor/current-project";
import { registerEditorHooks } from "../../ui/editor/index";
import { ProjectEditor } from "../../ui/editor/project-editor";
import type { Floor, Locator, ProjectDocument } from "../../ui/project/document";

const SCAN = { width: 8000, height: 6000 };
const METRES_PER_PIXEL = 0.02;
const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];
const ZOOMS = [10, 30, 100, 300];

registerEditorHooks();

// A scan-like picture: a grid of walls and some noise, as a JPEG data URL.
function scanDataUrl(): string {
  const canvas = document.createElement("canvas");
  canvas.width = SCAN.width;
  canvas.height = SCAN.height;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#f4f1e8";
  ctx.fillRect(0, 0, SCAN.width, SCAN.height);
  ctx.strokeStyle = "#303030";
  for (let x = 0; x < SCAN.width; x += 400) {
    ctx.lineWidth = 6 + (x % 3);
    ctx.strokeRect(x + 20, 20, 360, SCAN.height - 40);
  }
  for (let y = 0; y < SCAN.height; y += 300) {
    ctx.beginPath();
    ctx.moveTo(0, y);
    ctx.lineTo(SCAN.width, y);
    ctx.stroke();
  }
  return canvas.toDataURL("image/jpeg", 0.85);
}

function makeFloor(dataUrl: string): Floor {
  let state = 4242;
  const rand = (): number => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const width = SCAN.width * METRES_PER_PIXEL;
  const height = SCAN.height * METRES_PER_PIXEL;
  const origin = { x: width / 2, y: height / 2 };
  const locators: Locator[] = [];
  for (let i = 0; i < 200; i++) {
    const model = MODELS[Math.floor(rand() * MODELS.length)]!;
    locators.push({
      id: (i + 1).toString(16).padStart(24, "0"),
      name: "L" + i,
      model,
      mac: "",
      locked: false,
      position: { x: -origin.x + rand() * width, y: -origin.y + rand() * height, z: 2 + rand() * 3 },
      angles: { yaw: rand() * 360 - 180, pitch: 0, roll: 0 },
    });
  }
  return {
    id: "bench-floor",
    name: "Scan",
    width,
    height,
    origin,
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators,
    images: [
      {
        id: "a".repeat(24),
        name: "Scan",
        dataUrl,
        locked: false,
        x: -origin.x,
        y: -origin.y,
        width: SCAN.width,
        height: SCAN.height,
        scaleX: METRES_PER_PIXEL,
        scaleY: METRES_PER_PIXEL,
        rotation: 0,
      },
    ],
    dimensions: [{ id: "d".repeat(24), name: "", points: [0, 0, 10, 0], locked: false }],
  };
}

function settle(canvas: HTMLCanvasElement): void {
  canvas.getContext("2d")!.getImageData(0, 0, 1, 1);
}

function time(run: () => void, minRuns = 7, budgetMs = 1000): number {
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

function frame(editor: ProjectEditor, change: () => void): () => void {
  const layer = editor.layer!;
  return () => {
    change();
    layer.draw();
    settle(layer.getCanvas()._canvas);
    settle(layer.getHitCanvas()._canvas);
  };
}

async function main(): Promise<void> {
  const dataUrl = scanDataUrl();
  const floor = makeFloor(dataUrl);
  const doc: ProjectDocument = { id: "bench", name: "Bench", floors: [floor] };
  const t0 = performance.now();
  const editor = new ProjectEditor(doc);
  setCurrentProject(editor);
  await editor.openFloor(floor);
  while (!editor.accessoryLayer!.getChildren().length) await new Promise((r) => setTimeout(r, 5));
  editor.stage.draw();
  settle(editor.layer!.getCanvas()._canvas);
  const firstDrawMs = performance.now() - t0;

  const rows: { what: string; zoom: number; ms: number }[] = [];
  for (const percent of ZOOMS) {
    editor.zoomTo(percent);
    editor.centerStage();
    let step = 1;
    rows.push({
      what: "pan",
      zoom: percent,
      ms: time(frame(editor, () => editor.stage.x(editor.stage.x() + (step = -step) * 10))),
    });
    let direction: 1 | -1 = 1;
    rows.push({
      what: "zoom step",
      zoom: percent,
      ms: time(frame(editor, () => editor._zoom((direction = direction > 0 ? -1 : 1)))),
    });
  }
  if (new URLSearchParams(location.search).has("split")) {
    for (const [what, hide] of [
      ["no picture", () => editor.accessoryLayer!.visible(false)],
      [
        "no locators",
        () => {
          editor.accessoryLayer!.visible(true);
          editor.locatorLayer!.visible(false);
        },
      ],
    ] as const) {
      hide();
      for (const percent of [10, 100]) {
        editor.zoomTo(percent);
        editor.centerStage();
        let step = 1;
        rows.push({
          what: `pan, ${what}`,
          zoom: percent,
          ms: time(frame(editor, () => editor.stage.x(editor.stage.x() + (step = -step) * 10))),
        });
      }
    }
  }
  const page = { width: window.innerWidth - 72, height: window.innerHeight - 60, pixelRatio: window.devicePixelRatio };
  (window as unknown as { benchResult: unknown }).benchResult = {
    firstDrawMs,
    dataUrlBytes: dataUrl.length,
    rows,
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
