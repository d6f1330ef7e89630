// The drawing's add actions: a locator of a model, a picture from a file, a
// dimension, each on the open floor at the right-clicked point, each one op.
// The new element is selected alone and the drawing takes the keyboard focus
// (the menu that was clicked goes away with it), so that Delete acts on the
// new element at once.

import type Konva from "konva";
import type { Dimension, Floor, Locator, PlanImage } from "../project/document";
import { newId } from "../project/ids";
import { getHistory } from "../project/history";
import { addDimensionOp, addImageOp, addLocatorOp } from "../project/ops";
import { t } from "../i18n/qz-i18n";
import { dialog, fs } from "../platform/services";
import { AppEvents, emitAppEvent } from "../platform/events";
import { fileToDataUrl } from "../widgets/files";
import { i18nLabel } from "../widgets/label";
import { showMessageBox } from "../widgets/message-box";
import { roomForOneMore, roomForPicture, type LimitReached } from "../project/limits";
import { newDimensionPoints } from "./dimension-label";
import { tellLimitReached } from "./limit-message";
import { insertDimension } from "./dimensions";
import { insertImage, loadBitmap, pictureToDraw } from "./images";
import { insertLocator } from "./locators";
import { PICTURE_EXTENSIONS, pictureFileName, pictureMediaType } from "./picture-file";
import type { ProjectEditor } from "./project-editor";

// A new picture shows one bitmap pixel per screen pixel at 100 %.
export const NEW_PICTURE_SCALE = 1 / 50;

function selectAlone(editor: ProjectEditor, floor: Floor, node: Konva.Node | null | undefined): void {
  const floorLayers = editor.layers.get(floor.id);
  if (floorLayers && node) floorLayers.select([node]);
  editor.container.focus({ preventScroll: true });
}

// True when there is room (no reason); tells the user why not otherwise.
function hasRoom(reason: LimitReached | null): boolean {
  if (reason === null) return true;
  tellLimitReached(reason);
  return false;
}

export function addLocator(editor: ProjectEditor, model: string): Locator | undefined {
  const floor = editor.floor;
  if (!floor || !hasRoom(roomForOneMore("locatorsPerFloor", floor.locators))) return undefined;
  const c = editor.contextMenuPosition;
  const angles = floor.default_locator_angles;
  const locator: Locator = {
    id: newId(),
    name: model,
    model,
    mac: "",
    locked: false,
    position: { x: c.x, y: c.y, z: floor.default_locator_height },
    angles: { yaw: angles.yaw, pitch: angles.pitch, roll: angles.roll },
  };
  const index = floor.locators.length;
  insertLocator(floor, locator, index);
  getHistory()?.push([addLocatorOp(floor.id, index, locator)]);
  const node = editor.layers
    .get(floor.id)
    ?.locatorLayer.getChildren()
    .find((child) => child.id() === locator.id);
  selectAlone(editor, floor, node);
  emitAppEvent(AppEvents.TITLEBAR_EDIT, "locator", locator);
  return locator;
}

export function addDimension(editor: ProjectEditor): Dimension | undefined {
  const floor = editor.floor;
  if (!floor || !hasRoom(roomForOneMore("dimensionsPerFloor", floor.dimensions))) return undefined;
  const dimension: Dimension = {
    id: newId(),
    name: "",
    points: newDimensionPoints(editor.contextMenuPosition),
    locked: false,
  };
  const index = floor.dimensions.length;
  const group = insertDimension(floor, dimension, index);
  selectAlone(editor, floor, group);
  getHistory()?.push([addDimensionOp(floor.id, index, dimension)]);
  emitAppEvent(AppEvents.TITLEBAR_EDIT, "dimension", dimension);
  return dimension;
}

function refusePicture(): void {
  showMessageBox(i18nLabel("picture-cannot-be-shown"), [
    { text: "OK", className: "primary", callback: (modal) => modal.remove() },
  ]);
}

// The picture's bytes as a data URL typed by the file's extension, or null
// when the file cannot be read.
async function readPicture(path: string): Promise<string | null> {
  try {
    const bytes = await fs.readFile(path);
    const file = new File([bytes as Uint8Array<ArrayBuffer>], pictureFileName(path), { type: pictureMediaType(path) });
    return await fileToDataUrl(file);
  } catch (error) {
    console.error("the picture could not be read", error);
    return null;
  }
}

// Asks for a file, decodes it, and only then adds it: a file the web view
// cannot draw adds nothing and the user is told.
export async function addPicture(editor: ProjectEditor): Promise<PlanImage | undefined> {
  const floor = editor.floor;
  if (!floor || !hasRoom(roomForOneMore("picturesPerFloor", floor.images))) return undefined;
  const c = { ...editor.contextMenuPosition };
  const chosen = await dialog.open({
    title: t("context-menu-select-picture"),
    filters: [{ name: t("context-menu-image"), extensions: [...PICTURE_EXTENSIONS] }],
  });
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (typeof path !== "string" || path === "") return undefined;
  const dataUrl = await readPicture(path);
  if (dataUrl === null) return undefined;
  // The floor's room is counted from the picture's header, before anything
  // decodes it.
  let header: { width: number; height: number };
  try {
    header = pictureToDraw(dataUrl);
  } catch {
    refusePicture();
    return undefined;
  }
  if (!hasRoom(roomForPicture(floor.images, header.width, header.height))) return undefined;
  let bitmap: HTMLImageElement;
  try {
    bitmap = await loadBitmap(dataUrl);
  } catch {
    refusePicture();
    return undefined;
  }
  // The floor may have been removed while the file was read.
  if (!editor.twData.floors.includes(floor) || !editor.layers.get(floor.id)) return undefined;
  if (!hasRoom(roomForPicture(floor.images, bitmap.naturalWidth, bitmap.naturalHeight))) return undefined;
  const picture: PlanImage = {
    id: newId(),
    name: t("Untitled Picture"),
    dataUrl,
    locked: false,
    x: c.x,
    y: c.y,
    // Known from the decoded bitmap; in the order every picture record has.
    width: bitmap.naturalWidth,
    height: bitmap.naturalHeight,
    scaleX: NEW_PICTURE_SCALE,
    scaleY: NEW_PICTURE_SCALE,
    rotation: 0,
  };
  const index = floor.images.length;
  const node = await insertImage(floor, picture, index);
  if (!node) {
    refusePicture();
    return undefined;
  }
  getHistory()?.push([addImageOp(floor.id, index, picture)]);
  selectAlone(editor, floor, node);
  emitAppEvent(AppEvents.TITLEBAR_EDIT, "image", picture);
  return picture;
}
