// Where the time of the whole heat-map picture goes: each kind of pass of
// the box-limited passes timed alone, over every locator of a floor, round
// after round with the kinds taking turns (the whole paint and the reference
// among them), on the floors with 200 locators.

import { createHeatmapSurfaces, paintHeatmap, type HeatmapSurfaces } from "../../ui/editor/heatmap-paint";
import {
  floorExtent,
  footprintLevels,
  MASK_COLOR,
  planFootprint,
  STOP_COLORS,
  surfaceSize,
  type FootprintPlan,
  type PixelBox,
} from "../../ui/editor/heatmap-plan";
import { createReferenceSurfaces, renderReference } from "../../tests/browser/editor/heatmap-reference";
import { makeFloor } from "./floors";

const ROUNDS = Number(new URLSearchParams(location.search).get("render-rounds") ?? 7) || 7;

function context(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  return canvas.getContext("2d", { willReadFrequently: true })!;
}

function finish(canvas: HTMLCanvasElement): void {
  context(canvas).getImageData(0, 0, 1, 1);
}

function polygon(points: readonly { x: number; y: number }[]): Path2D {
  const path = new Path2D();
  for (const p of points) path.lineTo(p.x, p.y);
  path.closePath();
  return path;
}

function copy(target: CanvasRenderingContext2D, source: HTMLCanvasElement, b: PixelBox): void {
  target.drawImage(source, b.x, b.y, b.width, b.height, b.x, b.y, b.width, b.height);
}

export interface PassRow {
  floor: string;
  locators: number;
  levels: number;
  // Median ms of each kind of pass, over all the floor's locators.
  ms: Record<string, number>;
}

function passes(floor: ReturnType<typeof makeFloor>): [string, (s: HeatmapSurfaces) => void][] {
  const extent = floorExtent(floor);
  const size = surfaceSize(floor);
  const plan = (): FootprintPlan[] =>
    floor.locators.map((l) => planFootprint(l, extent, size)).filter((p): p is FootprintPlan => p !== null);
  const plans = plan();
  const paths = plans.map((p) => polygon(p.path));
  const clips = plans.map((p) => (p.clip ? polygon(p.clip) : null));
  const gradient = (ctx: CanvasRenderingContext2D, p: FootprintPlan): CanvasGradient => {
    const g = ctx.createRadialGradient(p.centre.x, p.centre.y, 0, p.centre.x, p.centre.y, p.radius);
    p.stops.forEach((offset, i) => g.addColorStop(offset, STOP_COLORS[i]!));
    return g;
  };
  const levels = footprintLevels(plans);
  const whole = [{ x: 0, y: 0, width: size.width, height: size.height }];
  const reference = createReferenceSurfaces(floor);
  return [
    ["whole paint", (s) => paintHeatmap(s, plan(), whole)],
    ["plans", () => void plan()],
    ["levels", () => void footprintLevels(plans)],
    [
      "gradient fills",
      (s) => {
        const ctx = context(s.footprintCanvas);
        plans.forEach((p, i) => {
          ctx.clearRect(p.box.x, p.box.y, p.box.width, p.box.height);
          ctx.fillStyle = gradient(ctx, p);
          ctx.fill(paths[i]!);
        });
      },
    ],
    [
      "mask fills",
      (s) => {
        const ctx = context(s.maskCanvas);
        ctx.fillStyle = MASK_COLOR;
        plans.forEach((p, i) => {
          ctx.clearRect(p.box.x, p.box.y, p.box.width, p.box.height);
          ctx.fill(paths[i]!);
        });
      },
    ],
    [
      "polygon cuts",
      (s) => {
        for (const ctx of [context(s.footprintCanvas), context(s.maskCanvas)]) {
          plans.forEach((p, i) => {
            const clip = clips[i];
            if (!clip || !p.clipBox) return;
            ctx.save();
            ctx.beginPath();
            ctx.rect(p.clipBox.x, p.clipBox.y, p.clipBox.width, p.clipBox.height);
            ctx.clip();
            ctx.globalCompositeOperation = "destination-in";
            ctx.fill(clip);
            ctx.restore();
          });
        }
      },
    ],
    [
      "copies",
      (s) => {
        const heat = context(s.heatCanvas);
        const union = context(s.unionMaskCanvas);
        heat.globalCompositeOperation = "lighter";
        for (const p of plans) {
          copy(heat, s.footprintCanvas, p.box);
          copy(union, s.maskCanvas, p.box);
        }
        heat.globalCompositeOperation = "source-over";
      },
    ],
    [
      "reading back, twice a level",
      (s) => {
        for (let i = 0; i < levels.length; i++) {
          finish(s.heatCanvas);
          finish(s.unionMaskCanvas);
        }
      },
    ],
    [
      "reference",
      () => {
        renderReference(floor, reference);
        finish(reference.heatCanvas);
      },
    ],
  ];
}

async function main(): Promise<PassRow[]> {
  const rows: PassRow[] = [];
  for (const [w, h] of [
    [30, 20],
    [100, 60],
    [500, 300],
  ] as const) {
    const floor = makeFloor(w, h, 200, w * 1000 + 200);
    const size = surfaceSize(floor);
    const surfaces = createHeatmapSurfaces(size);
    const kinds = passes(floor);
    const samples = kinds.map(() => [] as number[]);
    for (let round = 0; round < ROUNDS; round++) {
      kinds.forEach(([, run], k) => {
        // WebKit's clock counts whole milliseconds: several runs make a sample.
        const count = w > 200 && kinds[k]![0] === "reference" ? 1 : 5;
        const t0 = performance.now();
        for (let i = 0; i < count; i++) {
          run(surfaces);
          for (const canvas of [surfaces.heatCanvas, surfaces.footprintCanvas, surfaces.maskCanvas]) finish(canvas);
        }
        samples[k]!.push((performance.now() - t0) / count);
      });
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const ms: Record<string, number> = {};
    kinds.forEach(([name], k) => {
      const sorted = samples[k]!.sort((a, b) => a - b);
      ms[name] = sorted[Math.floor(sorted.length / 2)]!;
    });
    const plans = floor.locators.map((l) => planFootprint(l, floorExtent(floor), size)).filter((p) => p !== null);
    rows.push({ floor: `${w} x ${h} m`, locators: 200, levels: footprintLevels(plans).length, ms });
  }
  return rows;
}

main().then(
  (passes) => ((window as unknown as { benchResult: unknown }).benchResult = { passes }),
  (error: unknown) =>
    ((window as unknown as { benchError: string }).benchError =
      error instanceof Error ? `${error.message}\n${error.stack}` : String(error)),
);
