// Undo and redo of a picture's fields, and of adding and deleting a picture.

import { AppEvents, emitAppEvent } from "../../platform/events";
import { applyImagePatch, imageFromOp } from "../../project/image-fields";
import type { HistoryOpOf } from "../../project/ops";
import { insertImage, redrawImage, removeImage } from "../images";
import type { ProjectEditor } from "../project-editor";
import { byId, changedFloor, drawnFloor, insertPosition, recordedElement, side } from "./lookups";
import { refreshSeveral, reselectAfterLock, shows, showsAmong } from "./refresh";

export function applyImageOp(project: ProjectEditor, op: HistoryOpOf<"image">, undo: boolean): void {
  const floor = changedFloor(project, op.data);
  if (!floor) return;
  const image = byId(floor.images, op.id);
  const layers = project.layers.get(floor.id);
  if (!image || !layers) return;
  const change = side(op.data, undo);
  applyImagePatch(image, change);
  redrawImage(layers, image);
  if (reselectAfterLock(layers, op.id, change)) return;
  if (shows("image", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "image", image);
  if (showsAmong("images", op.id)) refreshSeveral("images", floor.images);
}

type ImageListOp = HistoryOpOf<"add-image"> | HistoryOpOf<"rm-image">;

// Settles when the bitmap of a picture put back is drawn.
export async function applyAddImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  const found = drawnFloor(project, op.data.floorId);
  if (!found) return;
  const { floor } = found;
  if (undo) {
    const image = recordedElement(floor.images, op.data.index, op.id);
    if (!image) return;
    removeImage(floor, image);
    if (shows("image", op.id)) emitAppEvent(AppEvents.TITLEBAR_EDIT, "none");
    if (showsAmong("images", op.id)) refreshSeveral("images", floor.images);
  } else {
    const at = insertPosition(op.data.index, floor.images.length);
    if (at === undefined || byId(floor.images, op.id)) return;
    await insertImage(floor, imageFromOp(op.id, op.data), at);
  }
}

export function applyRmImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  return applyAddImageOp(project, op, !undo);
}
