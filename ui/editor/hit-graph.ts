// A floor's hit graph is drawn when it is next read, not with every frame.
//
// Konva draws a layer's hit graph (every listening shape again, in its own
// colour, on a hidden canvas) with each frame, and reads it only to find the
// shape under the pointer. A pan or a zoom step redraws the floor many times
// between two such reads, so the floor layer only marks its hit graph out of
// date when drawn and draws it on the next read: the first pointer move, press
// or drop after the view stopped changing.
//
// A wheel turn is the one read that comes with every zoom step, and nothing on
// a floor heeds where the wheel was turned over: it reads the hit graph as it
// was, so a turn of the wheel does not draw a hit graph just to be zoomed past.

import Konva from "konva";
import type { HitCanvas } from "konva/lib/Canvas";
import type { Vector2d } from "konva/lib/types";

let readingLastGraph = false;

export class FloorLayer extends Konva.Layer {
  private hitOutOfDate = false;

  // With no canvas given: the layer's own hit graph, drawn on the next read.
  override drawHit(canvas?: HitCanvas, top?: Konva.Node): this {
    if (canvas || top) return super.drawHit(canvas, top);
    this.hitOutOfDate = true;
    return this;
  }

  override getIntersection(pos: Vector2d): Konva.Shape | null {
    if (this.hitOutOfDate && !readingLastGraph) this.drawHitNow();
    return super.getIntersection(pos);
  }

  override getHitCanvas(): HitCanvas {
    if (this.hitOutOfDate) this.drawHitNow();
    return super.getHitCanvas();
  }

  private drawHitNow(): void {
    this.hitOutOfDate = false;
    super.drawHit();
  }
}

export class FloorStage extends Konva.Stage {
  override _wheel(evt: WheelEvent): void {
    readingLastGraph = true;
    try {
      super._wheel(evt);
    } finally {
      readingLastGraph = false;
    }
  }
}
