// What the plan-element tests reach in the page: the element modules, a fake
// file dialog and file service, and bitmaps made on the spot.

import { addDimension, addLocator, addPicture } from "../../../ui/editor/add-actions";
import { showAddFloorDialog } from "../../../ui/editor/add-floor";
import { ConstraintGroup, commitPendingConstraintPoint, pendingConstraint } from "../../../ui/editor/constraints";
import { installProjectContextMenu, showStageContextMenu } from "../../../ui/editor/context-menus";
import { DimensionGroup, insertDimension, removeDimension } from "../../../ui/editor/dimensions";
import { PictureNode, insertImage, pictureThumbnail, removeImage } from "../../../ui/editor/images";
import { removeLocator } from "../../../ui/editor/locators";
import { rmDimensionOp, rmImageOp } from "../../../ui/project/ops";
import { editState } from "../../../ui/platform/edit-state";

export {
  addDimension,
  addLocator,
  addPicture,
  showAddFloorDialog,
  ConstraintGroup,
  commitPendingConstraintPoint,
  pendingConstraint,
  installProjectContextMenu,
  showStageContextMenu,
  DimensionGroup,
  insertDimension,
  removeDimension,
  PictureNode,
  insertImage,
  pictureThumbnail,
  removeImage,
  removeLocator,
  editState,
  rmDimensionOp,
  rmImageOp,
};

// A PNG of the given size in one colour, as a data URL.
export function pngDataUrl(width: number, height: number, color = "#3080f0"): string {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = color;
  ctx.fillRect(0, 0, width, height);
  return canvas.toDataURL("image/png");
}

// The start of a PNG whose header gives this size, and nothing after it: all
// the editor reads before it decides whether to decode it.
export function pngHeaderDataUrl(width: number, height: number): string {
  const head = new Uint8Array(33);
  head.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(head.buffer).setUint32(16, width);
  new DataView(head.buffer).setUint32(20, height);
  return `data:image/png;base64,${btoa(String.fromCharCode(...head))}`;
}

// Records the address given to every image from now on (the data URLs'
// first 64 characters and their length), until `stop`.
export function watchImageSources(): { sources: string[]; stop: () => void } {
  const descriptor = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src")!;
  const sources: string[] = [];
  Object.defineProperty(HTMLImageElement.prototype, "src", {
    ...descriptor,
    set(this: HTMLImageElement, value: string) {
      sources.push(`${value.slice(0, 64)}…${value.length}`);
      descriptor.set!.call(this, value);
    },
  });
  return { sources, stop: () => Object.defineProperty(HTMLImageElement.prototype, "src", descriptor) };
}

function bytesOf(dataUrl: string): Uint8Array {
  const base64 = dataUrl.slice(dataUrl.indexOf(",") + 1);
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

// The next file dialogs answer with `paths` (null cancels); reading a path
// gives the bytes given for it. Records every dialog's options.
export function fakeFiles(
  paths: (string | null)[],
  files: Record<string, string | Uint8Array>,
): { dialogs: unknown[] } {
  const seen = { dialogs: [] as unknown[] };
  const bridge = (window as unknown as { __tarnwick: { invoke: (name: string, args?: unknown) => Promise<unknown> } })
    .__tarnwick;
  bridge.invoke = async (name: string, args?: unknown) => {
    if (name === "shell:dialog|open") {
      seen.dialogs.push(args);
      return paths.length ? paths.shift() : null;
    }
    if (name === "shell:fs|read_file") {
      const path = (args as { path: string }).path;
      const content = files[path];
      if (content === undefined) throw new Error(`no file ${path}`);
      const bytes = typeof content === "string" ? bytesOf(content) : content;
      return { url: URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>])), size: bytes.length };
    }
    return null;
  };
  return seen;
}
