// The heat map after every kind of change, on the editor's test page: each
// render draws again only where a footprint changed, and what it shows must
// be the whole-surface reference's picture. Run from the browser tests of
// both engines; the caller checks the results (`checkHeatmapChanges` in
// heatmap.tests.mjs).

import { heatmapState, renderHeatmap, toggleHeatmap } from "../../../ui/editor/heatmap";
import { getProject } from "../../../ui/editor/current-project";
import type { Floor, Locator, Point2 } from "../../../ui/project/document";
import type { ProjectEditor } from "../../../ui/editor/project-editor";
import { createReferenceSurfaces, renderReference } from "./heatmap-reference";

export interface ChangeResult {
  what: string;
  // Channel values that differ from the reference; sizes of both pictures.
  differing: number;
  size: number;
  referenceSize: number;
  // The part of the surface the render drew again.
  share: number;
}

interface TestApi {
  floor(fields?: Partial<Floor>): Floor;
  locator(fields?: Partial<Locator> & { x?: number; y?: number; z?: number; yaw?: number; pitch?: number }): Locator;
  project(floors: Floor[]): { id: string; name: string; floors: Floor[] };
  open(doc: unknown): Promise<ProjectEditor>;
}

function pixels(canvas: HTMLCanvasElement | undefined): Uint8ClampedArray {
  if (!canvas) return new Uint8ClampedArray();
  return canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
}

export async function heatmapAfterChanges(): Promise<ChangeResult[]> {
  const T = (window as unknown as { editorTest: TestApi }).editorTest;
  let seed = 4711;
  const rand = (): number => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const floor = T.floor({ width: 80, height: 50, origin: { x: 40, y: 25 } });
  for (let i = 0; i < 40; i++) {
    const l = T.locator({
      x: -45 + rand() * 90,
      y: -28 + rand() * 56,
      z: 1 + rand() * 4,
      yaw: rand() * 360 - 180,
      pitch: i % 3 === 0 ? rand() * 30 - 15 : 0,
      model: i % 6 === 0 ? "LX430-TOP-M2" : "LX320-V",
    });
    if (i % 4 === 0) l.angles.roll = rand() * 20 - 10;
    if (i % 4 === 1) {
      l.constraint = Array.from({ length: 6 }, (_, j): Point2 => {
        const a = (j / 6) * Math.PI * 2;
        return { x: Math.cos(a) * (2 + rand() * 5), y: Math.sin(a) * (2 + rand() * 5) };
      });
    }
    floor.locators.push(l);
  }
  const editor = await T.open(T.project([floor]));
  const open = editor.floor!;
  const L = open.locators;
  const top = L.find((l) => l.model === "LX430-TOP-M2")!;
  const constrained = L.find((l) => l.constraint)!;
  const plain = L.filter((l) => !l.constraint && l.model !== "LX430-TOP-M2");
  const steps: [string, () => void][] = [
    ["a locator moved", () => (plain[0]!.position.x += 2)],
    ["a locator moved back", () => (plain[0]!.position.x -= 2)],
    ["a locator moved off the floor's edge", () => (plain[1]!.position.x = 41)],
    ["a large footprint moved", () => (top.position.y += 3)],
    ["a height changed", () => (plain[2]!.position.z += 1.5)],
    ["a turn and a tilt", () => Object.assign(plain[3]!.angles, { yaw: 30, pitch: 12 })],
    ["a model changed", () => (plain[4]!.model = "LX430-TOP-M2")],
    [
      "a polygon added",
      () =>
        (plain[5]!.constraint = [
          { x: -2, y: -2 },
          { x: 3, y: -1 },
          { x: 0, y: 3 },
        ]),
    ],
    ["a vertex moved", () => (constrained.constraint![2] = { x: 9, y: 1 })],
    ["a vertex removed", () => constrained.constraint!.splice(0, 1)],
    ["a polygon removed", () => delete constrained.constraint],
    ["a locator removed", () => L.splice(L.indexOf(plain[6]!), 1)],
    ["it put back where it was", () => L.splice(10, 0, plain[6]!)],
    ["a locator taken to the end", () => L.push(...L.splice(L.indexOf(plain[7]!), 1))],
    ["two locators swapped", () => ([L[0], L[1]] = [L[1]!, L[0]!])],
    ["a locator twice", () => L.splice(5, 0, { ...plain[8]!, id: "twin".padEnd(24, "0") })],
    ["one of the two removed", () => L.splice(L.indexOf(plain[8]!), 1)],
    ["a locator that cannot be drawn", () => (plain[9]!.position.z = 0)],
    ["it drawn again", () => (plain[9]!.position.z = 3)],
    ["a locator added", () => L.push(T.locator({ x: 5, y: 5 }))],
    ["nothing changed", () => {}],
    [
      "the heat map off and on",
      () => {
        toggleHeatmap();
        toggleHeatmap();
      },
    ],
    ["the origin moved", () => Object.assign(open.origin, { x: 30, y: 20 })],
    ["a locator moved after that", () => (plain[10]!.position.y -= 2)],
  ];
  const area = Math.trunc(open.width * 3) * Math.trunc(open.height * 3);
  const results: ChangeResult[] = [];
  for (const [what, change] of steps) {
    change();
    renderHeatmap(getProject()!);
    const fast = pixels(heatmapState().surfaces?.heatCanvas);
    const reference = pixels(renderReference(open, createReferenceSurfaces(open)).heatCanvas);
    let differing = 0;
    for (let i = 0; i < fast.length; i++) if (fast[i] !== reference[i]) differing++;
    const redrawn = heatmapState().redrawn.reduce((sum, b) => sum + b.width * b.height, 0);
    results.push({ what, differing, size: fast.length, referenceSize: reference.length, share: redrawn / area });
    // A slow engine answers its driver between steps.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return results;
}
