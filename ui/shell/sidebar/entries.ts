// The entries of the slide-out panel: one block per panel, one entry per floor
// of the project or element of the open floor, in document order. Every text
// from the document is inserted as plain text. Entries carry their element's
// id (`data-id`), by which every action on them finds the element again.
// Fixed texts are `qz-i18n` elements, so that they follow a language switch
// like every other label while the panel stays as it was built.
import type { Dimension, Floor, Locator, PlanImage } from "../../project/document";
import { pictureThumbnail } from "../../editor/images";
import { i18nLabel } from "../../widgets/label";
import { roundDecimals } from "../../widgets/round-decimals";
import { currentEditor, openFloor } from "./editor-access";
import { dimensionsIcon, imagesIcon, locatorIcon } from "./icons";

// ---- texts ----------------------------------------------------------------

// Rounded to `digits` decimals, without trailing zeros, never "-0".
export function formatRounded(value: number, digits: number): string {
  const rounded = roundDecimals(value, digits);
  return String(rounded === 0 ? 0 : rounded);
}

// The text after the "Size" label: width and height as stored.
export function floorSizeText(floor: Pick<Floor, "width" | "height">): string {
  return `: ${floor.width}x${floor.height}`;
}

export function dimensionLength(points: Dimension["points"]): number {
  const [x1, y1, x2, y2] = points;
  return Math.sqrt((x1 - x2) ** 2 + (y1 - y2) ** 2);
}

export function dimensionLengthText(points: Dimension["points"]): string {
  return `${formatRounded(dimensionLength(points), 2)}m`;
}

export function pointText(x: number, y: number): string {
  return `${formatRounded(x, 2)}, ${formatRounded(y, 2)}`;
}

// The middle of a picture on the floor, in metres.
export function imageCentre(image: PlanImage): { x: number; y: number } {
  const width = (image.width ?? 0) * (image.scaleX ?? 0);
  const height = (image.height ?? 0) * (image.scaleY ?? 0);
  return { x: image.x + width / 2, y: image.y + height / 2 };
}

export function dimensionMidpoint(points: Dimension["points"]): { x: number; y: number } {
  const [x1, y1, x2, y2] = points;
  return { x: (x1 + x2) / 2, y: (y1 + y2) / 2 };
}

// ---- elements ---------------------------------------------------------------

function element(tag: string, className: string, text?: string): HTMLElement {
  const node = document.createElement(tag);
  if (className !== "") node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function icon(markup: string): HTMLElement {
  const node = element("span", "entry-icon");
  node.innerHTML = markup;
  return node;
}

function block(className: string): HTMLElement {
  return element("div", `block ${className}`);
}

function entry(className: string, id: string): HTMLElement {
  const node = element("div", `element ${className}`);
  node.dataset.id = id;
  return node;
}

function floorEntry(floor: Floor, open: boolean): HTMLElement {
  const node = entry("floor-item", floor.id);
  if (open) node.classList.add("selected");
  node.draggable = true;
  const footer = element("div", "entry-footer");
  footer.append(
    icon(locatorIcon),
    element("span", "entry-count", String(floor.locators.length)),
    icon(imagesIcon),
    element("span", "entry-count", String(floor.images.length)),
    icon(dimensionsIcon),
    element("span", "entry-count", String(floor.dimensions.length)),
  );
  const size = element("div", "entry-line");
  size.append(i18nLabel("Size"), floorSizeText(floor));
  node.append(element("div", "entry-header", floor.name), size, element("div", "entry-spacer"), footer);
  return node;
}

function locatorEntry(locator: Locator): HTMLElement {
  const node = entry("locator-item", locator.id);
  const line = element("div", "entry-line uppercase", "MAC: ");
  // The MAC as stored, or "Not set" in the danger colour when there is none.
  const mac = locator.mac === "" ? element("span", "danger") : element("span", "", locator.mac);
  if (locator.mac === "") mac.append(i18nLabel("Not set"));
  line.append(mac);
  node.append(element("div", "entry-header", locator.name), line, element("div", "entry-footer", locator.model));
  return node;
}

function imageEntry(image: PlanImage): HTMLElement {
  const node = entry("image-item", image.id);
  const picture = document.createElement("img");
  picture.alt = image.name;
  picture.draggable = false;
  // The thumbnail is the drawing's copy of the picture at the entry's size,
  // once the drawing has it; the picture's own data is never given to the
  // entry, so nothing decodes it at full size for a thumbnail, and a picture
  // the drawing does not draw (beyond the limits, not decodable, not held in
  // the file) has an empty one.
  const thumbnail = pictureThumbnail(image);
  if (typeof thumbnail === "string") picture.src = thumbnail;
  else if (thumbnail) void thumbnail.then((url) => url !== null && (picture.src = url));
  node.append(picture, element("div", "image-name", image.name));
  return node;
}

function dimensionEntry(dimension: Dimension): HTMLElement {
  const node = entry("dimension-item", dimension.id);
  const [x1, y1, x2, y2] = dimension.points;
  const ends = element("div", "entry-points");
  ends.append(element("div", "", pointText(x1, y1)), element("div", "", pointText(x2, y2)));
  const header = element("div", "entry-header");
  header.append(element("span", "entry-length", dimensionLengthText(dimension.points)), ends);
  node.append(header);
  return node;
}

// ---- the four panels ---------------------------------------------------------

export function generateSidebarMenuFloors(): HTMLElement {
  const container = block("floor-block");
  const editor = currentEditor();
  if (!editor) return container;
  const openId = openFloor(editor)?.id;
  container.append(...editor.twData.floors.map((floor) => floorEntry(floor, floor.id === openId)));
  return container;
}

function openFloorOfEditor(): Floor | undefined {
  const editor = currentEditor();
  return editor ? openFloor(editor) : undefined;
}

export function generateSidebarMenuLocators(): HTMLElement {
  const container = block("floor-block");
  container.append(...(openFloorOfEditor()?.locators ?? []).map(locatorEntry));
  return container;
}

export function generateSidebarMenuImages(): HTMLElement {
  const container = block("image-block");
  container.append(...(openFloorOfEditor()?.images ?? []).map(imageEntry));
  return container;
}

export function generateSidebarMenuDimensions(): HTMLElement {
  const container = block("dimension-block");
  container.append(...(openFloorOfEditor()?.dimensions ?? []).map(dimensionEntry));
  return container;
}
