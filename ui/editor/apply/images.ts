// Undo and redo of a picture's fields, and of adding and deleting a picture.

import type { PlanImage } from "../../project/document";
import { applyImagePatch, imageFromOp } from "../../project/image-fields";
import type { HistoryOpOf, ImageChange, ImageListOpData } from "../../project/ops";
import { insertImage, redrawImage, removeImage } from "../images";
import type { ProjectEditor } from "../project-editor";
import { applyElementAdd, applyElementChange, type ElementKind } from "./elements";

const IMAGES: ElementKind<PlanImage, ImageChange, ImageListOpData, Promise<void>> = {
  list: (floor) => floor.images,
  patch: applyImagePatch,
  redraw: redrawImage,
  // Settles when the bitmap of a picture put back is drawn.
  insert: async (floor, image, index) => {
    await insertImage(floor, image, index);
  },
  remove: removeImage,
  fromOp: imageFromOp,
};

export function applyImageOp(project: ProjectEditor, op: HistoryOpOf<"image">, undo: boolean): void {
  applyElementChange(IMAGES, project, op, undo);
}

type ImageListOp = HistoryOpOf<"add-image"> | HistoryOpOf<"rm-image">;

export async function applyAddImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  await applyElementAdd(IMAGES, project, op, undo);
}

export function applyRmImageOp(project: ProjectEditor, op: ImageListOp, undo: boolean): Promise<void> {
  return applyAddImageOp(project, op, !undo);
}
