// The selection band of one floor: the rectangle that a press and drag on the
// empty drawing stretches, in floor metres, and the elements it takes.
//
// The bands are drawn on a layer of their own, one per stage, above the
// floors', and shown only while a band is drawn. On the floor's layer every
// stretch redrew the whole floor (every symbol, the heat map, the grid) and
// then its hit graph at the next pointer move.

import Konva from "konva";
import type { HitCanvas, SceneCanvas } from "konva/lib/Canvas";
import { SELECTION_COLOUR } from "./selection-transformer";
import {
  EDITABLE_NAME,
  boxesMeet,
  isDrawnBand,
  locatorBox,
  normalizedRect,
  type Point,
  type Rect,
} from "./selection-rules";

const BAND_FILL = "#8cb1eb66";
export const BAND_NAME = "selection-band";
export const BAND_LAYER_NAME = "selection-bands";

// The bands' layer never takes the pointer, so it has no hit graph to draw;
// while it shows no band it draws nothing at all (a band shown is drawn at
// once, over whatever its canvas last held).
class BandLayer extends Konva.Layer {
  override drawScene(canvas?: SceneCanvas, top?: Konva.Node): this {
    if (!canvas && !top && !this.isVisible()) return this;
    return super.drawScene(canvas, top);
  }

  override drawHit(canvas?: HitCanvas, top?: Konva.Node): this {
    return canvas || top ? super.drawHit(canvas, top) : this;
  }
}

const bandLayers = new WeakMap<Konva.Stage, Konva.Layer>();

// The stage's band layer, put on the stage with the first floor's selection.
// Its canvas stands above the floors' whatever their order on the stage: a
// floor's layer is put back on the stage (added last) whenever the floor is
// opened again, and moving the band layer up each time would redraw every
// layer.
function bandLayerOf(stage: Konva.Stage): Konva.Layer {
  let layer = bandLayers.get(stage);
  if (!layer) {
    layer = new BandLayer({ name: BAND_LAYER_NAME, listening: false, visible: false });
    bandLayers.set(stage, layer);
  }
  if (layer.getStage() !== stage) {
    stage.add(layer);
    layer.getNativeCanvasElement().style.zIndex = "1";
  }
  return layer;
}

// The box a node takes for the band, in floor metres (the floor layer's space).
function bandBox(node: Konva.Node, layer: Konva.Layer, stageScale: number): Rect {
  if (node.getAttr("editType") === "locator") {
    return locatorBox(node.position(), Number(node.getAttr("width")) || 0, stageScale);
  }
  return node.getClientRect({ relativeTo: layer });
}

export class SelectionBand {
  readonly node: Konva.Rect;
  private hideTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly floorLayer: Konva.Layer,
    private readonly stage: Konva.Stage,
  ) {
    this.node = new Konva.Rect({
      name: BAND_NAME,
      fill: BAND_FILL,
      stroke: SELECTION_COLOUR,
      strokeWidth: 1,
      visible: false,
      listening: false,
    });
    bandLayerOf(stage).add(this.node);
  }

  // Shows the band at `at` with no width or height, above everything.
  start(at: Point): void {
    clearTimeout(this.hideTimer);
    this.hideTimer = undefined;
    const layer = bandLayerOf(this.stage);
    this.node.setAttrs({ x: at.x, y: at.y, width: 0, height: 0, strokeWidth: this.outline(), visible: true });
    layer.visible(true);
    // Drawn at once: the layer's canvas still holds the last band it showed.
    layer.draw();
  }

  stretch(from: Point, to: Point): void {
    this.node.setAttrs({ ...normalizedRect(from, to), strokeWidth: this.outline() });
  }

  area(): Rect {
    return { x: this.node.x(), y: this.node.y(), width: this.node.width(), height: this.node.height() };
  }

  // A band was stretched and still shows: the click that follows its release
  // leaves the selection it made alone.
  justDrawn(): boolean {
    return this.node.visible() && isDrawnBand(this.area());
  }

  // Hides the band on the next turn of the page, so that the click that
  // follows still sees it.
  end(): void {
    clearTimeout(this.hideTimer);
    this.hideTimer = setTimeout(() => {
      this.hideTimer = undefined;
      this.hide();
    }, 0);
  }

  // The editable nodes of the floor whose boxes overlap or touch the band.
  taken(): Konva.Node[] {
    const area = this.area();
    const scale = this.stage.scaleX();
    return this.floorLayer
      .find(`.${EDITABLE_NAME}`)
      .filter((node) => boxesMeet(bandBox(node, this.floorLayer, scale), area));
  }

  destroy(): void {
    clearTimeout(this.hideTimer);
    this.hideTimer = undefined;
    const layer = this.node.getLayer();
    this.node.destroy();
    if (layer && !layer.hasChildren()) layer.visible(false);
  }

  private hide(): void {
    this.node.visible(false);
    const layer = this.node.getLayer();
    if (layer && !layer.getChildren().some((band) => band.visible())) layer.visible(false);
  }

  // One screen pixel, in floor metres.
  private outline(): number {
    return 1 / this.stage.scaleX();
  }
}
