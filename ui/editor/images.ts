// Pictures (floor-plan bitmaps) on the drawing: their nodes with the drag and
// transform gestures, and the operations through which the history and the
// add action redraw, insert, remove and rebuild them. A picture is drawn only
// from a decoded bitmap; one that cannot be decoded never enters the drawing,
// and inserting it leaves the floor's list as it was.

import Konva from "konva";
import type { Floor, PlanImage } from "../project/document";
import { readFields, writeFields } from "../project/fields";
import { getHistory } from "../project/history";
import { IMAGE_FIELDS } from "../project/image-fields";
import { isEmbeddedPicture, pictureSizeAllowed } from "../project/limits";
import { imageOp, type ImageChange } from "../project/ops";
import { roundDecimals } from "../widgets/round-decimals";
import { getProject } from "./current-project";
import type { FloorLayers } from "./floor-layers";
import { takeOffDrawing } from "./take-off";
import { levelCount, levelFor, screenPixelsPerPixel, visiblePart } from "./picture-levels";

export const IMAGE_EDIT_TYPE = "image";
const SELECTED_OPACITY = 0.5;

// Loads and decodes a bitmap; rejects when the web view cannot draw it, when
// it is larger than the editor draws, and, without loading anything, when
// the text is not a picture held in the file itself (a `data:` URL).
export function loadBitmap(dataUrl: string): Promise<HTMLImageElement> {
  if (!isEmbeddedPicture(dataUrl)) return Promise.reject(new Error("the picture is not held in the file"));
  return new Promise((resolve, reject) => {
    const bitmap = new Image();
    bitmap.onload = () => {
      if (!(bitmap.naturalWidth > 0 && bitmap.naturalHeight > 0)) {
        reject(new Error("the picture has no size"));
        return;
      }
      // Known from the header; refused before its pixels are decoded.
      if (!pictureSizeAllowed(bitmap.naturalWidth, bitmap.naturalHeight)) {
        reject(new Error(`the picture is ${bitmap.naturalWidth} x ${bitmap.naturalHeight} pixels, above the limit`));
        return;
      }
      // Decoding ahead keeps the first frame that shows it from doing so.
      bitmap.decode().then(
        () => resolve(bitmap),
        () => resolve(bitmap),
      );
    };
    bitmap.onerror = () => reject(new Error("the picture cannot be decoded"));
    bitmap.src = dataUrl;
  });
}

type Source = HTMLImageElement | HTMLCanvasElement;

// A picture's node. A floor plan is often a large scan: each frame draws only
// the part on screen, from a halved copy of the bitmap when the zoom shows
// fewer screen pixels than it has (the copies are made on first use).
export class PictureNode extends Konva.Image {
  private halved: (Source | null)[] = [];

  private level(k: number): Source | null {
    const bitmap = this.image() as Source | undefined;
    if (!bitmap) return null;
    if (k === 0) return bitmap;
    const known = this.halved[k];
    if (known !== undefined) return known;
    const above = this.level(k - 1);
    let made: HTMLCanvasElement | null = null;
    if (above) {
      made = document.createElement("canvas");
      made.width = Math.max(1, Math.ceil(above.width / 2));
      made.height = Math.max(1, Math.ceil(above.height / 2));
      const ctx = made.getContext("2d");
      if (ctx) {
        ctx.imageSmoothingQuality = "high";
        ctx.drawImage(above, 0, 0, made.width, made.height);
      } else {
        made = null;
      }
    }
    this.halved[k] = made;
    return made;
  }

  override _sceneFunc(context: Konva.Context): void {
    const bitmap = this.image() as Source | undefined;
    if (!bitmap) return;
    const width = this.width();
    const height = this.height();
    const native = context._context;
    const m = native.getTransform();
    const part = visiblePart(m, { width: native.canvas.width, height: native.canvas.height }, { width, height });
    if (!part) return;
    const deepest = levelCount(bitmap.width, bitmap.height) - 1;
    const k = levelFor(screenPixelsPerPixel(m) * Math.max(bitmap.width / width, bitmap.height / height), deepest);
    const source = this.level(k) ?? bitmap;
    // Source pixels per node unit.
    const fx = source.width / width;
    const fy = source.height / height;
    context.drawImage(
      source,
      part.x * fx,
      part.y * fy,
      part.width * fx,
      part.height * fy,
      part.x,
      part.y,
      part.width,
      part.height,
    );
  }

  select(): void {
    this.opacity(SELECTED_OPACITY);
  }

  unselect(): void {
    this.opacity(1);
  }
}

function findNode(floorLayers: FloorLayers, id: string): PictureNode | undefined {
  const node = floorLayers.accessoryLayer.getChildren().find((child) => child.id() === id);
  return node instanceof PictureNode ? node : undefined;
}

function floorOf(floorId: string): Floor | undefined {
  return getProject()?.twData.floors.find((floor) => floor.id === floorId);
}

function currentIndex(floorId: string, image: PlanImage, fallback: number): number {
  const index = floorOf(floorId)?.images.indexOf(image) ?? -1;
  return index >= 0 ? index : fallback;
}

function onDragEnd(
  node: PictureNode,
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  image: PlanImage,
): void {
  const at = currentIndex(floorId, image, index);
  const moved = { x: roundDecimals(node.x(), 3), y: roundDecimals(node.y(), 3) };
  const before = readFields(IMAGE_FIELDS, image, ["x", "y"]);
  const op = imageOp(image.id, { floorId, index: at, ...before }, { floorId, index: at, ...moved });
  writeFields(IMAGE_FIELDS, image, moved);
  node.position(moved);
  getHistory()?.push([op]);
  if (!floorLayers.transformer.nodes().includes(node)) floorLayers.select([node]);
}

// Position and rotation are stored to three decimals; the scale as drawn, so
// that small scales (a large scan) neither collapse to 0 nor jump.
function onTransformEnd(node: PictureNode, floorId: string, index: number, image: PlanImage): void {
  const at = currentIndex(floorId, image, index);
  const now = readFields(IMAGE_FIELDS, image, ["rotation", "x", "y", "width", "height", "scaleX", "scaleY"]);
  const prev: ImageChange = {
    floorId,
    index: at,
    rotation: now.rotation ?? 0,
    x: now.x,
    y: now.y,
    width: now.width ?? node.width(),
    height: now.height ?? node.height(),
    scaleX: now.scaleX ?? 1,
    scaleY: now.scaleY ?? 1,
  };
  const curr = {
    floorId,
    index: at,
    rotation: roundDecimals(node.rotation(), 3),
    x: roundDecimals(node.x(), 3),
    y: roundDecimals(node.y(), 3),
    width: now.width ?? node.width(),
    height: now.height ?? node.height(),
    scaleX: node.scaleX(),
    scaleY: node.scaleY(),
  };
  writeFields(IMAGE_FIELDS, image, curr);
  node.position({ x: curr.x, y: curr.y });
  node.rotation(curr.rotation);
  getHistory()?.push([imageOp(image.id, prev, curr)]);
}

// Puts the node among the floor's picture nodes in the floor's list order,
// whatever order the bitmaps finished loading in.
function placeInListOrder(floorLayers: FloorLayers, node: PictureNode, floorId: string, image: PlanImage): void {
  const group = floorLayers.accessoryLayer;
  group.add(node);
  const list = floorOf(floorId)?.images;
  if (!list) return;
  const mine = list.indexOf(image);
  if (mine < 0) return;
  const order = new Map(list.map((record, i) => [record.id, i]));
  let below = 0;
  for (const child of group.getChildren()) {
    if (child === node) continue;
    const at = order.get(child.id());
    if (at !== undefined && at < mine) below += 1;
  }
  node.zIndex(Math.min(below, group.getChildren().length - 1));
}

// Builds a picture's node once its bitmap is decoded. Resolves with the node,
// or with null (after saying so on the console) when the bitmap cannot be
// decoded or the floor has been closed meanwhile.
export async function createImageNode(
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  image: PlanImage,
): Promise<PictureNode | null> {
  let bitmap: HTMLImageElement;
  try {
    bitmap = await loadBitmap(image.dataUrl);
  } catch (error) {
    console.warn(`picture ${image.id} is not drawn:`, error instanceof Error ? error.message : error);
    return null;
  }
  // The floor was closed while the bitmap loaded.
  const project = getProject();
  if (project && project.layers.get(floorId) !== floorLayers) return null;
  const node = new PictureNode({ image: bitmap, id: image.id, name: "editable", x: image.x, y: image.y });
  node.setAttr("editType", IMAGE_EDIT_TYPE);
  node.draggable(!image.locked);
  if (image.width === undefined) image.width = bitmap.naturalWidth;
  if (image.height === undefined) image.height = bitmap.naturalHeight;
  if (image.scaleX === undefined) image.scaleX = 1;
  if (image.scaleY === undefined) image.scaleY = 1;
  if (image.rotation === undefined) image.rotation = 0;
  node.size({ width: image.width, height: image.height });
  node.scale({ x: image.scaleX, y: image.scaleY });
  node.rotation(image.rotation);
  node.on("dragend", (event) => {
    if ((event.target as Konva.Node) === node) onDragEnd(node, floorLayers, floorId, index, image);
  });
  node.on("transformend", (event) => {
    if ((event.target as Konva.Node) === node) onTransformEnd(node, floorId, index, image);
  });
  placeInListOrder(floorLayers, node, floorId, image);
  return node;
}

export function redrawImage(floorLayers: FloorLayers, image: PlanImage): void {
  const node = findNode(floorLayers, image.id);
  if (!node) return;
  node.position({ x: image.x, y: image.y });
  node.rotation(image.rotation ?? 0);
  node.size({ width: image.width ?? node.width(), height: image.height ?? node.height() });
  node.scale({ x: image.scaleX ?? 1, y: image.scaleY ?? 1 });
  node.draggable(!image.locked);
}

// Inserts the record and waits for its node. A bitmap that cannot be decoded
// takes the record back out: nothing invisible stays in the list, and the
// wait ends either way (resolves with null then).
export async function insertImage(floor: Floor, image: PlanImage, index: number): Promise<PictureNode | null> {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return null;
  const at = Math.max(0, Math.min(index, floor.images.length));
  floor.images.splice(at, 0, image);
  const node = await createImageNode(floorLayers, floor.id, at, image);
  if (!node) {
    const still = floor.images.indexOf(image);
    if (still >= 0) floor.images.splice(still, 1);
  }
  return node;
}

export function removeImage(floor: Floor, image: PlanImage): void {
  const floorLayers = getProject()?.layers.get(floor.id);
  if (!floorLayers) return;
  const at = floor.images.findIndex((candidate) => candidate.id === image.id);
  if (at < 0) return;
  floor.images.splice(at, 1);
  takeOffDrawing(floorLayers, findNode(floorLayers, image.id));
}
