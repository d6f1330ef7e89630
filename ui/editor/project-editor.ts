// The open project's drawing and the owner of its document: one floor at a
// time on the canvas stage, with zoom, panning, navigation and a change of
// origin. Each floor's layer is built on its first opening and kept, with the
// view it was left at, until the floor is closed.

import Konva from "konva";
import { editState } from "../platform/edit-state";
import { floorById, type Floor, type ProjectDocument } from "../project/document";
import { AppEvents, emitAppEvent } from "../platform/events";
import { installProjectContextMenu, showStageContextMenu } from "./context-menus";
import { createDimensionNode, layoutDimensionText } from "./dimensions";
import { createFloorLayer, FLOOR_LAYER_NAME, type FloorLayers, type SelectionMachinery } from "./floor-layers";
import { FloorStage } from "./hit-graph";
import { drawAxes as drawFloorAxes, drawGrid as drawFloorGrid, redrawGridAndAxes } from "./grid";
import { clearHeatmap, renderHeatmap } from "./heatmap";
import { createImageNode } from "./images";
import { createLocatorNode, scaleLocatorSymbols } from "./locators";
import { centerPosition, positionCentering, xAxisPosition, yAxisPosition } from "./navigation";
import { setOriginHere } from "./origin";
import { addTransformer } from "./selection";
import {
  PIXELS_PER_METRE,
  positionAboutPointer,
  scaleOfPercent,
  screenSize,
  stageSizeFor,
  steppedScale,
  wheelDirection,
  zoomOfScale,
  type Point,
  type Size,
  type ZoomDirection,
} from "./zoom";

// How long leaving a floor waits for its deselection to settle.
export const FLOOR_SWITCH_PAUSE_MS = 50;

// Screen sizes (pixels) of what keeps its size on screen at every zoom.
const CONSTRAINT_LINE_PX = 2;
const HANDLE_RADIUS_PX = 5;
const HANDLE_OUTLINE_PX = 2;
const DIMENSION_LINE_PX = 2;
const DIMENSION_FONT_PX = 15;

export function stageSize(): Size {
  return stageSizeFor(window.innerWidth, window.innerHeight);
}

function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export class ProjectEditor {
  filePath = "";
  twData: ProjectDocument;
  container: HTMLDivElement;
  stage: Konva.Stage;
  floor: Floor | undefined = undefined;
  layer: Konva.Layer | undefined = undefined;
  accessoryLayer: Konva.Group | undefined = undefined;
  helperLayer: Konva.Group | undefined = undefined;
  heatmapLayer: Konva.Group | undefined = undefined;
  locatorLayer: Konva.Group | undefined = undefined;
  dimensionLayer: Konva.Group | undefined = undefined;
  constraintLayer: Konva.Group | undefined = undefined;
  transformer: Konva.Transformer | undefined = undefined;
  layers = new Map<string, FloorLayers>();
  contextMenuPosition: Point = { x: 0, y: 0 };

  // Counts openFloor calls; a call still in its pause gives way to a later one.
  private openTicket = 0;
  private switchPending = false;
  private readonly onWindowResize = (): void => {
    if (!this.container.isConnected) {
      window.removeEventListener("resize", this.onWindowResize);
      return;
    }
    this.stage.size(stageSize());
  };

  constructor(document: ProjectDocument) {
    this.twData = document;
    this.container = window.document.createElement("div");
    this.container.className = "project";
    this.container.tabIndex = 0;
    window.document.body.appendChild(this.container);
    installProjectContextMenu(this);
    this.stage = new FloorStage({
      container: this.container,
      ...stageSize(),
      draggable: editState.cursorMode === "move",
    });
    this.stage.on("wheel", (event) => this.onWheel(event));
    this.stage.on("pointermove", () => this.onPointerMove());
    window.addEventListener("resize", this.onWindowResize);
    this.initContextMenu();
  }

  // Drops the drawing: stage, container and window listener.
  destroy(): void {
    window.removeEventListener("resize", this.onWindowResize);
    this.stage.destroy();
    this.container.remove();
  }

  // ---- floors -------------------------------------------------------------

  async openFloor(floor: Floor): Promise<void> {
    const ticket = ++this.openTicket;
    if (this.floor?.id === floor.id) {
      // A switch away from this floor was still waiting: it is called off,
      // and the heat map it cleared comes back.
      if (this.switchPending) {
        this.switchPending = false;
        renderHeatmap(this);
      }
      return;
    }
    clearHeatmap();

    const leaving = this.floor;
    if (leaving) {
      this.layers.get(leaving.id)?.unselectAll();
      this.switchPending = true;
      await pause(FLOOR_SWITCH_PAUSE_MS);
      // A later call has taken over while this one waited.
      if (ticket !== this.openTicket) return;
      this.switchPending = false;
      const left = this.layers.get(leaving.id);
      if (left && this.floor === leaving) {
        left.layer.remove();
        left.scale = { ...this.stage.scale() };
        left.position = { ...this.stage.position() };
      }
    }

    this.floor = floor;
    const known = this.layers.get(floor.id);
    if (known) {
      this.useFloorLayers(known);
      if (known.scale) this.stage.scale(known.scale);
      if (known.position) this.stage.position(known.position);
      // Something may have been added to the floor while another was shown.
      this.onStageScale(this.stage.scaleX());
      renderHeatmap(this);
    } else {
      const floorLayers = this.buildFloor(floor);
      this.useFloorLayers(floorLayers);
      this.stage.scale({ x: PIXELS_PER_METRE, y: PIXELS_PER_METRE });
      this.onStageScale(PIXELS_PER_METRE);
      renderHeatmap(this);
      this.centerStage();
    }

    // Never two floors on the stage.
    for (const layer of this.stage.getLayers()) {
      if (layer !== this.layer && layer.name() === FLOOR_LAYER_NAME) layer.remove();
    }
    if (this.layer && this.layer.getStage() !== this.stage) this.stage.add(this.layer);
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, zoomOfScale(this.stage.scaleX()));
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", floor);
  }

  async openFloorById(id: string): Promise<void> {
    if (this.floor?.id === id) return;
    const floor = floorById(this.twData, id);
    if (floor) await this.openFloor(floor);
  }

  closeFloor(floorId: string): void {
    const floorLayers = this.layers.get(floorId);
    if (!floorLayers) return;
    if (this.floor?.id === floorId) this.forgetOpenFloor();
    floorLayers.removeTransformer();
    floorLayers.layer.destroy();
    this.layers.delete(floorId);
  }

  updateFloor(floor: Floor): void {
    const floorLayers = this.layers.get(floor.id);
    if (floorLayers) redrawGridAndAxes(floorLayers.helperLayer, floor);
  }

  drawGrid(group: Konva.Group, floor: Floor): void {
    drawFloorGrid(group, floor);
  }

  drawAxes(group: Konva.Group, floor: Floor): void {
    drawFloorAxes(group, floor);
  }

  private buildFloor(floor: Floor): FloorLayers {
    const { layer, groups } = createFloorLayer();
    drawFloorGrid(groups.helperLayer, floor);
    drawFloorAxes(groups.helperLayer, floor);
    const selection = this.addTransformer(layer);
    const floorLayers: FloorLayers = { layer, ...groups, ...selection };
    this.layers.set(floor.id, floorLayers);
    floor.locators.forEach((locator, index) => createLocatorNode(floorLayers, floor.id, index, locator));
    floor.images.forEach((image, index) => void createImageNode(floorLayers, floor.id, index, image));
    floor.dimensions.forEach((dimension, index) => createDimensionNode(floorLayers, floor.id, index, dimension));
    return floorLayers;
  }

  private useFloorLayers(floorLayers: FloorLayers): void {
    this.layer = floorLayers.layer;
    this.accessoryLayer = floorLayers.accessoryLayer;
    this.helperLayer = floorLayers.helperLayer;
    this.heatmapLayer = floorLayers.heatmapLayer;
    this.locatorLayer = floorLayers.locatorLayer;
    this.dimensionLayer = floorLayers.dimensionLayer;
    this.constraintLayer = floorLayers.constraintLayer;
    this.transformer = floorLayers.transformer;
  }

  private forgetOpenFloor(): void {
    this.floor = undefined;
    this.layer = undefined;
    this.accessoryLayer = undefined;
    this.helperLayer = undefined;
    this.heatmapLayer = undefined;
    this.locatorLayer = undefined;
    this.dimensionLayer = undefined;
    this.constraintLayer = undefined;
    this.transformer = undefined;
  }

  // ---- selection ------------------------------------------------------------

  addTransformer(layer: Konva.Layer): SelectionMachinery {
    return addTransformer(layer, this.stage);
  }

  reselect(): void {
    if (!this.floor) return;
    const floorLayers = this.layers.get(this.floor.id);
    if (floorLayers) floorLayers.select([...floorLayers.transformer.nodes()]);
  }

  // ---- zoom -----------------------------------------------------------------

  // Resizes what keeps its screen size, on the open floor only.
  onStageScale(scale: number): void {
    if (this.locatorLayer) scaleLocatorSymbols(this.locatorLayer, scale);
    if (this.constraintLayer) {
      for (const line of this.constraintLayer.find(".constraint-line")) {
        line.setAttr("strokeWidth", screenSize(CONSTRAINT_LINE_PX, scale));
      }
      for (const handle of this.constraintLayer.find(".constraint-circle, .constraint-circle-preview")) {
        handle.setAttrs({
          radius: screenSize(HANDLE_RADIUS_PX, scale),
          strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
        });
      }
    }
    if (this.dimensionLayer) {
      for (const line of this.dimensionLayer.find(".dimension-line")) {
        line.setAttr("strokeWidth", screenSize(DIMENSION_LINE_PX, scale));
      }
      for (const handle of this.dimensionLayer.find(".dimension-circle")) {
        handle.setAttrs({
          radius: screenSize(HANDLE_RADIUS_PX, scale),
          strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
        });
      }
      for (const text of this.dimensionLayer.find(".dimension-text")) {
        text.setAttr("fontSize", screenSize(DIMENSION_FONT_PX, scale));
        layoutDimensionText(text, scale);
      }
    }
  }

  private setScale(scale: number): void {
    this.stage.scale({ x: scale, y: scale });
    this.onStageScale(scale);
  }

  private onWheel(event: Konva.KonvaEventObject<WheelEvent>): void {
    event.evt.preventDefault();
    const pointer = this.stage.getPointerPosition();
    if (!pointer) return;
    const scale = this.stage.scaleX();
    const next = steppedScale(scale, wheelDirection(event.evt.deltaY, event.evt.ctrlKey));
    this.setScale(next);
    this.stage.position(positionAboutPointer(this.stage.position(), pointer, scale, next));
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, zoomOfScale(next));
  }

  _zoom(direction: ZoomDirection): void {
    const next = steppedScale(this.stage.scaleX(), direction);
    this.setScale(next);
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, zoomOfScale(next));
  }

  zoomIn(): void {
    this._zoom(1);
  }

  zoomOut(): void {
    this._zoom(-1);
  }

  // Not clamped; a percentage that is not a positive number is ignored.
  zoomTo(percent: number): void {
    if (!(percent > 0) || !Number.isFinite(percent)) return;
    this.setScale(scaleOfPercent(percent));
    emitAppEvent(AppEvents.STAGE_CHANGE_ZOOM, percent / 100);
  }

  // ---- navigation -----------------------------------------------------------

  private view(): Size {
    return { width: this.stage.width(), height: this.stage.height() };
  }

  centerStage(): void {
    this.stage.position(centerPosition(this.view()));
  }

  gotoXAxis(): void {
    if (this.floor) this.stage.position(xAxisPosition(this.view(), this.stage.scaleX(), this.floor));
  }

  gotoYAxis(): void {
    if (this.floor) this.stage.position(yAxisPosition(this.view(), this.stage.scaleX(), this.floor));
  }

  gotoPosition(x: number, y: number): void {
    this.stage.position(positionCentering(this.view(), this.stage.scaleX(), x, y));
  }

  // ---- pointer --------------------------------------------------------------

  private pointerOnFloor(): Point | null {
    const position = this.layer?.getRelativePointerPosition();
    return position ? { x: position.x, y: position.y } : null;
  }

  private onPointerMove(): void {
    if (!this.floor) return;
    const position = this.pointerOnFloor();
    if (position) emitAppEvent(AppEvents.STAGE_CHANGE_MOUSE_POSITION, position);
  }

  initContextMenu(): void {
    this.stage.on("contextmenu", (event) => {
      emitAppEvent(AppEvents.STAGE_IN);
      event.evt.preventDefault();
      if (!this.floor) return;
      const position = this.pointerOnFloor();
      if (position) this.contextMenuPosition = position;
      showStageContextMenu(this, event.evt.clientX, event.evt.clientY);
    });
  }

  // ---- origin ---------------------------------------------------------------

  // The right-clicked point becomes the origin; every element keeps its place
  // on the floor. One history step.
  setOriginToCurrentPosition(): void {
    setOriginHere(this);
  }
}
