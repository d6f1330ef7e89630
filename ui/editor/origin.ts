// The drawing's "set origin here": the right-clicked point becomes the
// floor's origin and every element keeps its place on the floor, in one
// history step. The floor and its elements are written through their field
// tables.

import { DIMENSION_FIELDS } from "../project/dimension-fields";
import { readFields, writeFields } from "../project/fields";
import { FLOOR_FIELDS } from "../project/floor-fields";
import { getHistory } from "../project/history";
import { IMAGE_FIELDS } from "../project/image-fields";
import { LOCATOR_FIELDS } from "../project/locator-fields";
import { dimensionOp, floorOp, imageOp, locatorOp, type HistoryOp } from "../project/ops";
import { redrawDimension } from "./dimensions";
import { redrawImage } from "./images";
import { redrawLocator } from "./locators";
import type { ProjectEditor } from "./project-editor";

export function setOriginHere(editor: ProjectEditor): void {
  const floor = editor.floor;
  if (!floor) return;
  const floorLayers = editor.layers.get(floor.id);
  const c = { ...editor.contextMenuPosition };
  const floorId = floor.id;

  const before = readFields(FLOOR_FIELDS, floor, ["originX", "originY"]);
  writeFields(FLOOR_FIELDS, floor, { originX: before.originX + c.x, originY: before.originY + c.y });
  const ops: HistoryOp[] = [floorOp(floorId, before, readFields(FLOOR_FIELDS, floor, ["originX", "originY"]))];
  editor.updateFloor(floor);
  editor.centerStage();

  floor.locators.forEach((locator, index) => {
    const prev = { floorId, index, ...readFields(LOCATOR_FIELDS, locator, ["x", "y"]) };
    writeFields(LOCATOR_FIELDS, locator, { x: prev.x - c.x, y: prev.y - c.y });
    if (floorLayers) redrawLocator(floorLayers, locator);
    ops.push(locatorOp(locator.id, prev, { floorId, index, ...readFields(LOCATOR_FIELDS, locator, ["x", "y"]) }));
  });
  floor.images.forEach((image, index) => {
    const prev = { floorId, index, ...readFields(IMAGE_FIELDS, image, ["x", "y"]) };
    writeFields(IMAGE_FIELDS, image, { x: prev.x - c.x, y: prev.y - c.y });
    if (floorLayers) redrawImage(floorLayers, image);
    ops.push(imageOp(image.id, prev, { floorId, index, ...readFields(IMAGE_FIELDS, image, ["x", "y"]) }));
  });
  floor.dimensions.forEach((dimension, index) => {
    const prev = { floorId, index, ...readFields(DIMENSION_FIELDS, dimension, ["points", "locked"]) };
    const [x1, y1, x2, y2] = prev.points;
    writeFields(DIMENSION_FIELDS, dimension, { points: [x1 - c.x, y1 - c.y, x2 - c.x, y2 - c.y] });
    if (floorLayers) redrawDimension(floorLayers, dimension);
    ops.push(
      dimensionOp(dimension.id, prev, {
        floorId,
        index,
        ...readFields(DIMENSION_FIELDS, dimension, ["points", "locked"]),
      }),
    );
  });
  getHistory()?.push(ops);
}
