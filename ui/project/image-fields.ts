// A picture's fields as its ops flatten them, in one table: the `image`
// op's changes, the `add-image` and `rm-image` records, the property
// editors' commits, the drag and transform on the drawing and undo and redo
// all read and write a picture through it.

import type { PlanImage } from "./document";
import { coordinateValue, nameValue, positiveValue } from "./field-rules";
import { recordFunctions, type Field } from "./fields";

// A picture's own fields: all of the record but its id. Size, scale and
// rotation are absent only from a picture never drawn.
export type ImageFields = Omit<PlanImage, "id">;

export interface ImageCommitRule {
  // A commit that changes it draws the picture again.
  redraw: boolean;
  // The value the editor shows, and compares with, while the record has none.
  unset?: number;
}

export interface ImageField<V> extends Field<PlanImage, V> {
  // How the picture's property editors commit it as it stands; none: the
  // editor offers it in another form (a size in metres becomes the scale) or
  // not at all.
  commit?: ImageCommitRule;
}

export type ImageFieldName = keyof ImageFields;

export const IMAGE_FIELDS: { readonly [K in ImageFieldName]-?: ImageField<ImageFields[K]> } = {
  name: { get: (i) => i.name, set: (i, v) => void (i.name = v), accepts: nameValue, commit: { redraw: false } },
  dataUrl: { get: (i) => i.dataUrl, set: (i, v) => void (i.dataUrl = v) },
  locked: {
    get: (i) => i.locked,
    set: (i, v) => void (i.locked = v),
    fromOp: (v) => v === true,
    commit: { redraw: true },
  },
  x: { get: (i) => i.x, set: (i, v) => void (i.x = v), accepts: coordinateValue, commit: { redraw: true } },
  y: { get: (i) => i.y, set: (i, v) => void (i.y = v), accepts: coordinateValue, commit: { redraw: true } },
  width: { get: (i) => i.width, set: (i, v) => void (i.width = v), optional: true },
  height: { get: (i) => i.height, set: (i, v) => void (i.height = v), optional: true },
  // The property editors show the size in metres and commit it as the
  // scale, which stays above 0 with it.
  scaleX: { get: (i) => i.scaleX, set: (i, v) => void (i.scaleX = v), optional: true, accepts: positiveValue },
  scaleY: { get: (i) => i.scaleY, set: (i, v) => void (i.scaleY = v), optional: true, accepts: positiveValue },
  rotation: {
    get: (i) => i.rotation,
    set: (i, v) => void (i.rotation = v),
    optional: true,
    commit: { redraw: true, unset: 0 },
  },
};

// Some of a picture's fields, with its place as a change op records it.
export type ImagePatch = Partial<ImageFields> & { floorId?: string; index?: number };

const records = recordFunctions(IMAGE_FIELDS, (id): PlanImage => ({
  id,
  name: "",
  dataUrl: "",
  locked: false,
  x: 0,
  y: 0,
}));

export const flattenImage: (image: PlanImage) => ImageFields = records.flatten;
export const applyImagePatch: (image: PlanImage, patch: ImagePatch) => true = records.patch;
// The picture of an add-image or rm-image op.
export const imageFromOp: (id: string, data: ImageFields) => PlanImage = records.fromOp;
