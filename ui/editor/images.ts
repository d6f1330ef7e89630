// Pictures (floor-plan bitmaps) on the drawing: their nodes with the drag and
// transform gestures, and the operations through which the history and the
// add action redraw, insert, remove and rebuild them. A picture is drawn only
// from a decoded bitmap; one that cannot be decoded never enters the drawing,
// and inserting it leaves the floor's list as it was.
//
// A picture's true size is read from its data's header before the web view
// gets the data: beyond the limits, alone or with the floor's other drawn
// pictures, or without a header the web view decodes, it is never decoded.
// The record's `width` and `height` are the node's size on the drawing and
// stay as stored; they are filled in from the bitmap only when absent.

import Konva from "konva";
import { floorById, type Floor, type PlanImage } from "../project/document";
import { readFields, writeFields } from "../project/fields";
import { getHistory } from "../project/history";
import { IMAGE_FIELDS } from "../project/image-fields";
import { DOCUMENT_LIMITS, isEmbeddedPicture, pictureSizeAllowed } from "../project/limits";
import { imageOp, type ImageChange } from "../project/ops";
import { readPictureHeader, type PictureHeader } from "../project/picture-header";
import { roundDecimals } from "../widgets/round-decimals";
import { getProject } from "./current-project";
import { endDrag, placeNow, type Draggable } from "./drag-end";
import type { FloorLayers } from "./floor-layers";
import { PictureBudget } from "./picture-budget";
import { takeOffDrawing } from "./take-off";
import {
  levelCount,
  levelFor,
  screenPixelsPerPixel,
  smallestLevelAtLeast,
  thumbnailSize,
  visiblePart,
} from "./picture-levels";

export const IMAGE_EDIT_TYPE = "image";
const SELECTED_OPACITY = 0.5;

// The true size of a picture the editor may draw; throws, saying why, for
// one it may not: not held in the file (a `data:` URL), no header the web
// view decodes, or larger than the editor draws.
export function pictureToDraw(dataUrl: string): PictureHeader {
  if (!isEmbeddedPicture(dataUrl)) throw new Error("the picture is not held in the file");
  const header = readPictureHeader(dataUrl);
  if (!header) throw new Error("the picture cannot be decoded");
  if (!pictureSizeAllowed(header.width, header.height)) {
    throw new Error(`the picture is ${header.width} x ${header.height} pixels, above the limit`);
  }
  return header;
}

// Whether the web view's size for the bitmap is no larger than its header's
// (a quarter turn from its orientation allowed).
function withinHeader(width: number, height: number, header: PictureHeader): boolean {
  return (
    width * height <= header.width * header.height && Math.max(width, height) <= Math.max(header.width, header.height)
  );
}

// Decodes a bitmap whose header has been read: rejects when the web view
// cannot draw it or sees a larger picture than the header said.
function decodeBitmap(dataUrl: string, header: PictureHeader): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const bitmap = new Image();
    bitmap.onload = () => {
      const { naturalWidth: width, naturalHeight: height } = bitmap;
      if (!(width > 0 && height > 0)) {
        reject(new Error("the picture has no size"));
        return;
      }
      // Known from the header the web view read; refused before its pixels
      // are decoded.
      if (!pictureSizeAllowed(width, height) || !withinHeader(width, height, header)) {
        reject(
          new Error(`the picture is ${width} x ${height} pixels, not the ${header.width} x ${header.height} it says`),
        );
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

// Loads and decodes a bitmap; rejects, without giving the data to the web
// view, when the picture is not one the editor may draw (`pictureToDraw`),
// and when the web view cannot draw it.
export function loadBitmap(dataUrl: string): Promise<HTMLImageElement> {
  let header: PictureHeader;
  try {
    header = pictureToDraw(dataUrl);
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
  return decodeBitmap(dataUrl, header);
}

// The thumbnail's box: the panel's entry, in CSS pixels (a thumbnail has the
// device pixels to cover it).
const THUMBNAIL_BOX = { width: 264, height: 126 };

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

  private thumbnail: string | undefined;

  // The picture at thumbnail size, as a PNG data URL: drawn from the
  // smallest halved copy the drawing has made that is still as large, or
  // from the bitmap the drawing decoded. Made once.
  thumbnailUrl(box: { width: number; height: number }): string | null {
    if (this.thumbnail !== undefined) return this.thumbnail;
    const bitmap = this.image() as Source | undefined;
    if (!bitmap) return null;
    const size = thumbnailSize(bitmap.width, bitmap.height, box);
    const k = smallestLevelAtLeast(bitmap.width, bitmap.height, size, (level) => !!this.halved[level]);
    const source = this.level(k) ?? bitmap;
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(source, 0, 0, size.width, size.height);
    this.thumbnail = canvas.toDataURL("image/png");
    canvas.width = 0;
    canvas.height = 0;
    return this.thumbnail;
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

const imagesOf = (floor: Floor): readonly PlanImage[] => floor.images;

const DRAGGED: Draggable<PlanImage> = {
  x: IMAGE_FIELDS.x,
  y: IMAGE_FIELDS.y,
  list: imagesOf,
  op: (image, prev, curr) => imageOp(image.id, prev, curr),
};

// Position and rotation are stored to three decimals; the scale as drawn, so
// that small scales (a large scan) neither collapse to 0 nor jump.
function onTransformEnd(node: PictureNode, floorId: string, index: number, image: PlanImage): void {
  const at = placeNow(floorId, imagesOf, image, index);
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
  const list = floorById(getProject()?.twData, floorId)?.images;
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

// What each floor's drawing holds of its pictures' pixels.
const budgets = new WeakMap<FloorLayers, PictureBudget>();

function budgetOf(floorLayers: FloorLayers): PictureBudget {
  let budget = budgets.get(floorLayers);
  if (!budget) {
    budget = new PictureBudget(DOCUMENT_LIMITS.picturePixelsPerFloor.limit);
    budgets.set(floorLayers, budget);
  }
  return budget;
}

// Each record's node as it is built, and once it is built, for the panel's
// thumbnails.
const drawings = new WeakMap<PlanImage, Promise<PictureNode | null>>();
const settledNodes = new WeakMap<PlanImage, PictureNode | null>();

// Builds a picture's node once its bitmap is decoded. Resolves with the node,
// or with null (after saying so on the console) when the picture may not be
// drawn, its bitmap cannot be decoded, or the floor has been closed or the
// record taken off it meanwhile. The picture's share of the floor's pixels is
// taken at once, before anything is loaded, so that a floor's pictures are
// admitted in list order.
export function createImageNode(
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  image: PlanImage,
): Promise<PictureNode | null> {
  const drawn = buildImageNode(floorLayers, floorId, index, image);
  drawings.set(image, drawn);
  settledNodes.delete(image);
  void drawn.then((node) => drawings.get(image) === drawn && settledNodes.set(image, node));
  return drawn;
}

async function buildImageNode(
  floorLayers: FloorLayers,
  floorId: string,
  index: number,
  image: PlanImage,
): Promise<PictureNode | null> {
  const refused = (why: string) => {
    console.warn(`picture ${image.id} is not drawn:`, why);
    return null;
  };
  let header: PictureHeader;
  try {
    header = pictureToDraw(image.dataUrl);
  } catch (error) {
    return refused(error instanceof Error ? error.message : String(error));
  }
  const budget = budgetOf(floorLayers);
  if (!budget.take(image, header.width * header.height)) {
    return refused(`the floor's pictures would pass ${DOCUMENT_LIMITS.picturePixelsPerFloor.limit} pixels together`);
  }
  let bitmap: HTMLImageElement;
  try {
    bitmap = await decodeBitmap(image.dataUrl, header);
  } catch (error) {
    budget.release(image);
    return refused(error instanceof Error ? error.message : String(error));
  }
  // The floor was closed, or the record taken off it, while the bitmap loaded.
  const project = getProject();
  if ((project && project.layers.get(floorId) !== floorLayers) || !budget.holds(image)) return null;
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
    if ((event.target as Konva.Node) === node) endDrag(DRAGGED, node, floorLayers, floorId, index, image);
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
  const [record] = floor.images.splice(at, 1);
  if (record) budgetOf(floorLayers).release(record);
  takeOffDrawing(floorLayers, findNode(floorLayers, image.id));
}

// The thumbnail of a picture of the open floor, made from its node on the
// drawing: at once when the node is drawn, later when it is being built,
// null when it is not drawn (or not on the open floor). A picture the editor
// does not draw gets no thumbnail, and its data is never decoded for one.
export function pictureThumbnail(image: PlanImage): string | null | Promise<string | null> {
  const drawn = drawings.get(image);
  if (!drawn) return null;
  const box = { width: THUMBNAIL_BOX.width * devicePixelRatio, height: THUMBNAIL_BOX.height * devicePixelRatio };
  const ready = (node: PictureNode | null) => (node?.getLayer() ? node.thumbnailUrl(box) : null);
  const settled = settledNodes.get(image);
  if (settled !== undefined) return ready(settled);
  return drawn.then(ready);
}
