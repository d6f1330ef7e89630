// Drawing a model's template onto a scratch canvas and reading its pixels
// back: the looks and halos the symbol painter copies are made here.
//
// The scratch has one pixel per device pixel, as a layer of its own has, and
// is no smaller than SCRATCH_SIDE on each side: WebKitGTK draws on a small
// canvas otherwise than on a large one (it smooths the edges of lines
// differently), and a look must be drawn as the layer's canvas draws it.
// Reading pixels back costs far more than drawing them, so several looks are
// drawn side by side, each in a square cell of its own, and read back at once.

import Konva from "konva";
import type { SceneCanvas } from "konva/lib/Canvas";
import type { LocatorGroup } from "./locator-symbols";
import type { Pixels } from "./symbol-pixels";

const SCRATCH_SIDE = 512;

// Clear pixels between two cells, so that a look reaching past its cell
// touches its own cell's edge before another's.
const CELL_GAP = 2;

// What a template is drawn as: its look (without its halo) or its halo alone.
export type TemplatePart = "look" | "halo";

// A look asked for: the template at a device scale and a turn in degrees,
// its middle on the middle of a square of `side` device pixels.
export interface Cell {
  template: LocatorGroup;
  side: number;
  scale: number;
  rotation: number;
}

// The cell's pixels, RGBA, `side` x `side`.
export interface DrawnCell {
  rgba: Pixels;
  side: number;
}

class TemplateDrawing {
  // How long the last reading back of several looks took, in milliseconds.
  lastReadMs = 0;
  private scratch: SceneCanvas | undefined;
  // For each template, a copy that draws without its halo and one that
  // draws nothing but its halo.
  private readonly painters: Record<TemplatePart, WeakMap<LocatorGroup, LocatorGroup>> = {
    look: new WeakMap(),
    halo: new WeakMap(),
  };

  // The scratch, cleared, at least `width` x `height`.
  private canvas(width: number, height: number): SceneCanvas {
    if (!this.scratch) {
      this.scratch = new Konva.Layer().getCanvas();
      this.scratch.setPixelRatio(1);
    }
    // Setting the size clears the canvas, even to the size it has.
    this.scratch.setSize(Math.max(width, SCRATCH_SIDE), Math.max(height, SCRATCH_SIDE));
    return this.scratch;
  }

  // A scratch grown past its least size shrinks back at once.
  private shrink(): void {
    const scratch = this.scratch!;
    if (scratch.width > SCRATCH_SIDE || scratch.height > SCRATCH_SIDE) scratch.setSize(SCRATCH_SIDE, SCRATCH_SIDE);
  }

  private painter(template: LocatorGroup, part: TemplatePart): LocatorGroup {
    let painter = this.painters[part].get(template);
    if (!painter) {
      painter = template.clone() as LocatorGroup;
      for (const child of painter.getChildren() as Konva.Node[]) {
        if (part === "look") child.setAttr("shadowEnabled", false);
        else if (child.name() === "text") child.visible(false);
        else child.setAttrs({ fillEnabled: false, strokeEnabled: false });
      }
      this.painters[part].set(template, painter);
    }
    return painter;
  }

  private drawAt(canvas: SceneCanvas, part: TemplatePart, cell: Cell, x: number, y: number): void {
    const painter = this.painter(cell.template, part);
    painter.setAttrs({ x, y, rotation: cell.rotation, scaleX: cell.scale, scaleY: cell.scale });
    painter.drawScene(canvas);
  }

  // The template's look or halo drawn alone in a cell.
  one(part: TemplatePart, cell: Cell): DrawnCell {
    const canvas = this.canvas(cell.side, cell.side);
    this.drawAt(canvas, part, cell, cell.side / 2, cell.side / 2);
    const rgba = canvas.getContext()._context.getImageData(0, 0, cell.side, cell.side).data;
    this.shrink();
    return { rgba, side: cell.side };
  }

  // The looks of `cells`, drawn side by side and read back at once, in the
  // same order.
  looks(cells: readonly Cell[]): DrawnCell[] {
    // Rows of cells, left to right, as wide as the scratch.
    const at: { x: number; y: number }[] = [];
    let x = 0;
    let y = 0;
    let rowHeight = 0;
    for (const { side } of cells) {
      if (x > 0 && x + side > SCRATCH_SIDE) {
        x = 0;
        y += rowHeight + CELL_GAP;
        rowHeight = 0;
      }
      at.push({ x, y });
      x += side + CELL_GAP;
      rowHeight = Math.max(rowHeight, side);
    }
    const width = Math.max(...cells.map((cell, i) => at[i]!.x + cell.side));
    const height = y + rowHeight;
    const canvas = this.canvas(width, height);
    cells.forEach((cell, i) => this.drawAt(canvas, "look", cell, at[i]!.x + cell.side / 2, at[i]!.y + cell.side / 2));
    const reading = performance.now();
    const read = canvas.getContext()._context.getImageData(0, 0, width, height).data;
    this.lastReadMs = performance.now() - reading;
    this.shrink();
    return cells.map(({ side }, i) => {
      const rgba = new Uint8ClampedArray(side * side * 4);
      for (let row = 0; row < side; row++) {
        const from = ((at[i]!.y + row) * width + at[i]!.x) * 4;
        rgba.set(read.subarray(from, from + side * 4), row * side * 4);
      }
      return { rgba, side };
    });
  }
}

// The one scratch of the page.
export const templateDrawing = new TemplateDrawing();
