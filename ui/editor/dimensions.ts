// Dimension lines on the drawing: a line with its length written along it and,
// while selected, a handle at each end. Only the handles move a dimension;
// every handle drag is one history op. Also the operations through which the
// history and the add action redraw, insert, remove and rebuild dimensions.

import Konva from "konva";
import { fourPoints as copyPoints } from "../project/copy";
import { DIMENSION_FIELDS } from "../project/dimension-fields";
import { floorById, type Dimension, type Floor } from "../project/document";
import { writeFields } from "../project/fields";
import { getHistory } from "../project/history";
import { dimensionOp, type DimensionChange } from "../project/ops";
import { getProject } from "./current-project";
import { dimensionLabel, dimensionTextPath } from "./dimension-label";
import type { FloorLayers } from "./floor-layers";
import { takeOffDrawing } from "./take-off";
import type { ProjectEditor } from "./project-editor";
import { PIXELS_PER_METRE, screenSize } from "./zoom";

export const DIMENSION_EDIT_TYPE = "dimension";
const COLOR = "skyblue";
// An outline round the label's glyphs, so that it reads over a light plan as
// well as over the dark drawing; drawn under the fill.
const LABEL_HALO = "#0b2233";
const LABEL_HALO_PX = 3;
const LINE_PX = 2;
// The line takes clicks within half this of it, a few pixels either side.
const LINE_HIT_PX = 8;
const FONT_PX = 15;
const HANDLE_RADIUS_PX = 5;
const HANDLE_OUTLINE_PX = 2;
const SELECTED_OPACITY = 0.5;

// The scale the floor is drawn at: the stage's while the floor is shown; the
// one it was left at; 100 % for a floor being drawn for its first opening.
function stageScale(floorLayers: FloorLayers | undefined): number {
  if (!floorLayers) return getProject()?.stage.scaleX() ?? PIXELS_PER_METRE;
  return floorLayers.layer.getStage()?.scaleX() ?? floorLayers.scale?.x ?? PIXELS_PER_METRE;
}

// Writes the label along the line again: its text, its outline for the
// font size now set, and its path, which is sized to the text.
function layoutLabel(text: Konva.TextPath, points: readonly number[]): void {
  text.setAttrs({ text: dimensionLabel(points), strokeWidth: (text.fontSize() * LABEL_HALO_PX) / FONT_PX });
  text.data(dimensionTextPath(points, text.getTextWidth(), text.fontSize()));
}

// Where the label measures its glyphs.
let measuring: CanvasRenderingContext2D | null | undefined;
const MEASURE_PX = 100;

// The label along its path. Its font size is in metres (15 px at the stage
// scale), a fraction of a pixel at 100 %, where the canvas measures glyph
// advances rounded to whole pixels: a decimal point measured 0 wide and the
// next digit was drawn over it. So each glyph is measured at a size where
// that rounding does not show, and scaled to the font size.
class LabelPath extends Konva.TextPath {
  override _getTextSize(text: string): { width: number; height: number } {
    measuring ??= document.createElement("canvas").getContext("2d");
    if (!measuring) return super._getTextSize(text);
    measuring.font = `${this.fontStyle()} ${MEASURE_PX}px ${this.fontFamily()}`;
    const size = this.fontSize();
    return { width: (measuring.measureText(text).width * size) / MEASURE_PX, height: size };
  }
}

export class DimensionGroup extends Konva.Group {
  readonly project: ProjectEditor | undefined;
  readonly floor: Floor | undefined;
  readonly dimension: Dimension;
  readonly line: Konva.Line;
  readonly start: Konva.Circle;
  readonly end: Konva.Circle;
  readonly text: Konva.TextPath;
  selected = false;

  constructor(project: ProjectEditor | undefined, floor: Floor | undefined, dimension: Dimension, scale: number) {
    super({ id: dimension.id, name: "editable", draggable: false });
    this.setAttr("editType", DIMENSION_EDIT_TYPE);
    this.project = project;
    this.floor = floor;
    this.dimension = dimension;
    const points = copyPoints(dimension.points);
    this.line = new Konva.Line({
      name: "dimension-line",
      points,
      stroke: COLOR,
      strokeWidth: screenSize(LINE_PX, scale),
      hitStrokeWidth: screenSize(LINE_HIT_PX, scale),
    });
    // Its width is set anew in screen pixels after every zoom change; the
    // width that takes clicks follows it.
    this.line.on("strokeWidthChange.dimension", () =>
      this.line.hitStrokeWidth((this.line.strokeWidth() * LINE_HIT_PX) / LINE_PX),
    );
    this.text = new LabelPath({
      name: "dimension-text",
      fill: COLOR,
      stroke: LABEL_HALO,
      lineJoin: "round",
      fillAfterStrokeEnabled: true,
      fontFamily: "Number",
      fontSize: screenSize(FONT_PX, scale),
      align: "center",
      textBaseline: "alphabetic",
    });
    layoutLabel(this.text, points);
    const handle = (x: number, y: number): Konva.Circle =>
      new Konva.Circle({
        name: "dimension-circle",
        x,
        y,
        radius: screenSize(HANDLE_RADIUS_PX, scale),
        fill: "white",
        stroke: COLOR,
        strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
        draggable: true,
      });
    this.start = handle(points[0], points[1]);
    this.end = handle(points[2], points[3]);
    this.add(this.line, this.text);
    this.installHandle(this.start, 0);
    this.installHandle(this.end, 2);
    // The group stays where its points are: a selection dragged around it
    // (several elements moved together) does not carry it along unrecorded.
    this.on("xChange.dimension yChange.dimension", () => {
      if (this.x() !== 0 || this.y() !== 0) this.position({ x: 0, y: 0 });
    });
  }

  // Draws the record's points.
  redraw(scale: number): void {
    const points = copyPoints(this.dimension.points);
    this.line.points(points);
    this.line.strokeWidth(screenSize(LINE_PX, scale));
    this.start.position({ x: points[0], y: points[1] });
    this.end.position({ x: points[2], y: points[3] });
    this.text.fontSize(screenSize(FONT_PX, scale));
    layoutLabel(this.text, points);
  }

  select(): void {
    if (this.selected) return;
    this.selected = true;
    this.line.opacity(SELECTED_OPACITY);
    this.text.opacity(SELECTED_OPACITY);
    const scale = this.getStage()?.scaleX() ?? PIXELS_PER_METRE;
    for (const handle of [this.start, this.end]) {
      handle.setAttrs({
        radius: screenSize(HANDLE_RADIUS_PX, scale),
        strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
      });
      this.add(handle);
    }
  }

  unselect(): void {
    if (!this.selected) return;
    this.selected = false;
    this.line.opacity(1);
    this.text.opacity(1);
    this.start.remove();
    this.end.remove();
  }

  private installHandle(handle: Konva.Circle, at: 0 | 2): void {
    handle.on("dragmove", () => {
      const points = copyPoints(this.line.points());
      points[at] = handle.x();
      points[at + 1] = handle.y();
      this.line.points(points);
      layoutLabel(this.text, points);
    });
    handle.on("dragend", () => this.commitHandleDrag());
  }

  private commitHandleDrag(): void {
    const floor = this.floor;
    const points = copyPoints(this.line.points());
    if (floor) {
      const index = Math.max(0, floor.dimensions.indexOf(this.dimension));
      const prev: DimensionChange = { floorId: floor.id, index, points: copyPoints(this.dimension.points) };
      const curr: DimensionChange = { floorId: floor.id, index, points };
      getHistory()?.push([dimensionOp(this.dimension.id, prev, curr)]);
    }
    writeFields(DIMENSION_FIELDS, this.dimension, { points });
  }
}

// After a zoom change the font size has been set for the new scale; the path
// is sized to the text again and the glyphs laid along it.
export function layoutDimensionText(text: Konva.Node, _scale: number): void {
  const group = text.getParent();
  if (text instanceof Konva.TextPath && group instanceof DimensionGroup) layoutLabel(text, group.line.points());
}

function findGroup(floorLayers: FloorLayers, id: string): DimensionGroup | undefined {
  const node = floorLayers.dimensionLayer.getChildren().find((child) => child.id() === id);
  return node instanceof DimensionGroup ? node : undefined;
}

export function createDimensionNode(
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  dimension: Dimension,
): DimensionGroup {
  const project = getProject();
  const group = new DimensionGroup(project, floorById(project?.twData, floorId), dimension, stageScale(floorLayers));
  const children = floorLayers.dimensionLayer.getChildren();
  floorLayers.dimensionLayer.add(group);
  if (index >= 0 && index < children.length - 1) group.zIndex(index);
  return group;
}

// The group follows its record. A dimension is never dragged whole, locked or
// not: its points change only through its handles, so they always match the
// drawing.
export function redrawDimension(floorLayers: FloorLayers, dimension: Dimension): void {
  findGroup(floorLayers, dimension.id)?.redraw(stageScale(floorLayers));
}

export function insertDimension(floor: Floor, dimension: Dimension, index: number): DimensionGroup | undefined {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return undefined;
  const at = Math.max(0, Math.min(index, floor.dimensions.length));
  floor.dimensions.splice(at, 0, dimension);
  return createDimensionNode(floorLayers, floor.id, at, dimension);
}

export function removeDimension(floor: Floor, dimension: Dimension): void {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return;
  const at = floor.dimensions.findIndex((candidate) => candidate.id === dimension.id);
  if (at < 0) return;
  floor.dimensions.splice(at, 1);
  takeOffDrawing(floorLayers, findGroup(floorLayers, dimension.id));
}
