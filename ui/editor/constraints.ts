// The on-drawing editor of a locator's constraint polygon: the outline and a
// handle per vertex. Hovering near an edge shows a preview dot where a click
// inserts a vertex; a handle drags a vertex; a right-click on a handle removes
// it (never below three). Every gesture changes the document and pushes one
// op. Editors are rebuilt by every heat-map render, except the one whose
// handle is being dragged: that render is made again when the drag ends.

import Konva from "konva";
import type { Floor, Locator, Point2 } from "../project/document";
import { getHistory } from "../project/history";
import { roomForVertices } from "../project/limits";
import { addConstraintPointOp, constraintPointOp, rmConstraintPointOp } from "../project/ops";
import { canRemoveVertex, flatPoints, insertIndexForEdge, nearestPolygonEdge, vertexList } from "./constraint-picking";
import { getProject } from "./current-project";
import { renderHeatmap } from "./heatmap";
import { tellLimitReached } from "./limit-message";
import type { ProjectEditor } from "./project-editor";
import { PIXELS_PER_METRE, screenSize } from "./zoom";

export const CONSTRAINT_NAME = "constraint";
const LINE_PX = 2;
const HANDLE_RADIUS_PX = 5;
const HANDLE_OUTLINE_PX = 2;
const PICK_PX = 5;
// A press and release closer than this (screen pixels) is a click.
const CLICK_SLOP_PX = 3;

// The pending insert, shared by every editor: only the editor that showed
// the preview sets it.
let pendingConstraintLocatorId = "";
let pendingConstraintEdge: number | undefined;
let pendingConstraintInsert: () => void = () => {};

// The editor one of whose handles is being dragged, and whether a heat-map
// render came while it was.
let dragging: ConstraintGroup | null = null;
let renderWaiting = false;

export function pendingConstraint(): { locatorId: string; edge: number | undefined } {
  return { locatorId: pendingConstraintLocatorId, edge: pendingConstraintEdge };
}

// Runs the pending insert; the stage calls it on a left click while the open
// floor's editors show a preview.
export function commitPendingConstraintPoint(): void {
  pendingConstraintInsert();
}

function scaleOf(project: ProjectEditor | undefined): number {
  return project?.stage.scaleX() ?? PIXELS_PER_METRE;
}

function groupsOf(project: ProjectEditor | undefined): ConstraintGroup[] {
  const layer = project?.constraintLayer;
  if (!layer) return [];
  return layer.getChildren().filter((child): child is ConstraintGroup => child instanceof ConstraintGroup);
}

function findGroup(locatorId: string): ConstraintGroup | undefined {
  return groupsOf(getProject()).find((group) => group.id() === locatorId);
}

export class ConstraintGroup extends Konva.Group {
  readonly project: ProjectEditor;
  readonly floor: Floor;
  readonly locator: Locator;
  points: number[];
  readonly polygon: Konva.Line;
  readonly circles: Konva.Circle[] = [];
  private preview: Konva.Circle | undefined;
  private pressedAt: { x: number; y: number } | undefined;

  constructor(project: ProjectEditor, floor: Floor, locator: Locator) {
    super({ name: CONSTRAINT_NAME, id: locator.id, x: locator.position.x, y: locator.position.y });
    this.project = project;
    this.floor = floor;
    this.locator = locator;
    this.points = flatPoints(locator.constraint ?? []);
    const scale = scaleOf(project);
    this.polygon = new Konva.Line({
      name: "constraint-line",
      points: [...this.points],
      closed: true,
      stroke: "magenta",
      strokeWidth: screenSize(LINE_PX, scale),
    });
    this.polygon.on("mousemove", () => this.onHover());
    this.polygon.on("mouseleave", () => {
      this.pressedAt = undefined;
      this.rmCirlePreview();
    });
    // A left press and release on the outline, without a drag between, puts
    // the vertex where the preview shows. Press and release are followed
    // rather than the canvas library's click, which a stray pointer state of
    // an earlier gesture can swallow.
    this.polygon.on("mousedown", (event) => {
      this.pressedAt = event.evt.button === 0 ? { x: event.evt.clientX, y: event.evt.clientY } : undefined;
    });
    this.polygon.on("mouseup", (event) => {
      const pressed = this.pressedAt;
      this.pressedAt = undefined;
      if (!pressed || event.evt.button !== 0 || !this.preview) return;
      if (Math.hypot(event.evt.clientX - pressed.x, event.evt.clientY - pressed.y) > CLICK_SLOP_PX) return;
      event.cancelBubble = true;
      commitPendingConstraintPoint();
    });
    this.add(this.polygon);
    for (let i = 0; i < this.points.length; i += 2) this.addCircle(i);
  }

  private outline(): void {
    this.polygon.points([...this.points]);
  }

  private onHover(): void {
    const pointer = this.getLayer()?.getRelativePointerPosition();
    if (!pointer) return;
    const p: Point2 = { x: pointer.x - this.locator.position.x, y: pointer.y - this.locator.position.y };
    const hit = nearestPolygonEdge(p, vertexList(this.points), screenSize(PICK_PX, scaleOf(this.project)));
    if (hit) this.addCirlePreview(hit.point.x, hit.point.y, hit.edge);
    else this.rmCirlePreview();
  }

  addCirlePreview(x: number, y: number, edge: number): void {
    pendingConstraintLocatorId = this.locator.id;
    pendingConstraintEdge = edge;
    if (this.preview) {
      this.preview.position({ x, y });
      return;
    }
    const scale = scaleOf(this.project);
    const preview = new Konva.Circle({
      name: "constraint-circle-preview",
      x,
      y,
      radius: screenSize(HANDLE_RADIUS_PX, scale),
      fill: "white",
      stroke: "deepskyblue",
      strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
      listening: false,
    });
    this.preview = preview;
    this.add(preview);
    pendingConstraintInsert = () => this.insertAtPreview(preview);
  }

  rmCirlePreview(): void {
    this.preview?.destroy();
    this.preview = undefined;
  }

  private insertAtPreview(preview: Konva.Circle): void {
    if (pendingConstraintLocatorId !== this.locator.id || pendingConstraintEdge === undefined) return;
    if (this.preview !== preview) return;
    const full = roomForVertices(this.floor.locators, this.locator.constraint?.length ?? 0, 1);
    if (full !== null) {
      this.rmCirlePreview();
      tellLimitReached(full);
      return;
    }
    const i = insertIndexForEdge(pendingConstraintEdge);
    const { x, y } = preview.position();
    this.points.splice(2 * i, 0, x, y);
    this.outline();
    this.rmCirlePreview();
    this.addCircle(2 * i);
    getHistory()?.push([addConstraintPointOp(this.locator.id, this.floor.id, i, { x, y })]);
    this.locator.constraint?.splice(i, 0, { x, y });
  }

  // Makes the handle of the vertex at `position` (twice its index) and puts it
  // in vertex order, behind a preview.
  addCircle(position: number): void {
    const index = position / 2;
    const scale = scaleOf(this.project);
    const circle = new Konva.Circle({
      name: "constraint-circle",
      x: this.points[position] ?? 0,
      y: this.points[position + 1] ?? 0,
      radius: screenSize(HANDLE_RADIUS_PX, scale),
      fill: "white",
      stroke: "magenta",
      strokeWidth: screenSize(HANDLE_OUTLINE_PX, scale),
      draggable: true,
    });
    this.circles.splice(index, 0, circle);
    this.add(circle);
    circle.zIndex(1 + index);
    if (this.preview) this.preview.moveToTop();
    circle.on("mouseenter", () => this.rmCirlePreview());
    circle.on("dragstart", () => {
      // The group whose vertex is being dragged, for the heat map's redraw.
      // eslint-disable-next-line @typescript-eslint/no-this-alias
      dragging = this;
    });
    circle.on("dragmove", () => {
      const i = this.circles.indexOf(circle);
      if (i < 0) return;
      this.points[2 * i] = circle.x();
      this.points[2 * i + 1] = circle.y();
      this.outline();
    });
    circle.on("dragend", () => this.endDrag(circle));
    circle.on("contextmenu", (event) => {
      event.cancelBubble = true;
      event.evt.preventDefault();
      this.removeVertexOf(circle);
    });
  }

  private endDrag(circle: Konva.Circle): void {
    const i = this.circles.indexOf(circle);
    const polygon = this.locator.constraint;
    const vertex = polygon?.[i];
    if (i >= 0 && vertex) {
      const x = circle.x();
      const y = circle.y();
      getHistory()?.push([
        constraintPointOp(
          this.locator.id,
          { floorId: this.floor.id, index: i, x: vertex.x, y: vertex.y },
          { floorId: this.floor.id, index: i, x, y },
        ),
      ]);
      polygon[i] = { x, y };
      this.points[2 * i] = x;
      this.points[2 * i + 1] = y;
      this.outline();
    }
    if (dragging === this) dragging = null;
    if (renderWaiting) {
      renderWaiting = false;
      // Not inside the handle's own drag handler: the render replaces this group.
      const project = this.project;
      setTimeout(() => {
        if (getProject() === project) renderHeatmap(project);
      }, 0);
    }
  }

  private removeVertexOf(circle: Konva.Circle): void {
    const polygon = this.locator.constraint;
    if (!polygon || !canRemoveVertex(polygon.length)) return;
    const i = this.circles.indexOf(circle);
    const vertex = polygon[i];
    if (i < 0 || !vertex) return;
    this.circles.splice(i, 1);
    circle.destroy();
    getHistory()?.push([rmConstraintPointOp(this.locator.id, this.floor.id, i, vertex)]);
    polygon.splice(i, 1);
    this.points.splice(2 * i, 2);
    this.outline();
  }

  // ---- the history's side, by locator id, on the current editor ----------------

  static refresh(locatorId: string, index: number): void {
    const group = findGroup(locatorId);
    const vertex = group?.locator.constraint?.[index];
    if (!group || !vertex) return;
    group.points[2 * index] = vertex.x;
    group.points[2 * index + 1] = vertex.y;
    group.circles[index]?.position({ x: vertex.x, y: vertex.y });
    group.outline();
  }

  static addPoint(locatorId: string, index: number, x: number, y: number): void {
    const group = findGroup(locatorId);
    if (!group || index < 0 || index > group.circles.length) return;
    group.points.splice(2 * index, 0, x, y);
    group.outline();
    group.addCircle(2 * index);
  }

  static rmPoint(locatorId: string, index: number): void {
    const group = findGroup(locatorId);
    const circle = group?.circles[index];
    if (!group || !circle) return;
    group.circles.splice(index, 1);
    circle.destroy();
    group.points.splice(2 * index, 2);
    group.outline();
  }

  static clear(): void {
    clearConstraintEditors(getProject());
  }
}

// Destroys the editors of the editor's open floor; one whose handle is being
// dragged stays until the drag ends.
export function clearConstraintEditors(project: ProjectEditor | undefined): void {
  for (const group of groupsOf(project)) {
    if (group === dragging) renderWaiting = true;
    else group.destroy();
  }
  // Whatever else the layer holds is not an editor of this module's.
  for (const child of project?.constraintLayer?.getChildren() ?? []) {
    if (!(child instanceof ConstraintGroup)) child.destroy();
  }
}

export function showConstraintEditor(project: ProjectEditor, floor: Floor, locator: Locator): void {
  if (!locator.constraint) return;
  const layer = project.constraintLayer;
  if (!layer) return;
  for (const child of [...layer.getChildren()]) {
    if (child.id() !== locator.id) continue;
    if (child === dragging) {
      renderWaiting = true;
      return;
    }
    child.destroy();
  }
  layer.add(new ConstraintGroup(project, floor, locator));
}
