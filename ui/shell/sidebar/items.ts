// The six sidebar items. An item's id is also its label's translation key and
// the value that SIDEBAR_SELECT carries.
import { deployIcon, devicesIcon, dimensionsIcon, floorsIcon, imagesIcon, locatorIcon } from "./icons";

export const SIDEBAR_ITEM_FLOORS = "sidebar-item-floors";
export const SIDEBAR_ITEM_LOCATORS = "sidebar-item-locators";
export const SIDEBAR_ITEM_IMAGES = "sidebar-item-images";
export const SIDEBAR_ITEM_DIMENSIONS = "sidebar-item-dimensions";
export const SIDEBAR_ITEM_DEVICES = "sidebar-item-devices";
export const SIDEBAR_ITEM_DEPLOY = "sidebar-item-deploy";

export type DrawingItemId =
  | typeof SIDEBAR_ITEM_FLOORS
  | typeof SIDEBAR_ITEM_LOCATORS
  | typeof SIDEBAR_ITEM_IMAGES
  | typeof SIDEBAR_ITEM_DIMENSIONS;

export type SidebarItemId = DrawingItemId | typeof SIDEBAR_ITEM_DEVICES | typeof SIDEBAR_ITEM_DEPLOY;

export type CounterName = "floors" | "locators" | "images" | "dimensions";

export interface SidebarItem {
  readonly id: SidebarItemId;
  readonly icon: string;
  // The count badge's name (its element id is `counter-<name>`), if any.
  readonly counter?: CounterName;
}

// Top to bottom; a flexible gap separates the first four from the last two.
export const TOP_ITEMS: readonly SidebarItem[] = [
  { id: SIDEBAR_ITEM_FLOORS, icon: floorsIcon, counter: "floors" },
  { id: SIDEBAR_ITEM_LOCATORS, icon: locatorIcon, counter: "locators" },
  { id: SIDEBAR_ITEM_IMAGES, icon: imagesIcon, counter: "images" },
  { id: SIDEBAR_ITEM_DIMENSIONS, icon: dimensionsIcon, counter: "dimensions" },
];

export const BOTTOM_ITEMS: readonly SidebarItem[] = [
  { id: SIDEBAR_ITEM_DEVICES, icon: devicesIcon },
  { id: SIDEBAR_ITEM_DEPLOY, icon: deployIcon },
];

export const DRAWING_ITEMS: readonly string[] = TOP_ITEMS.map((item) => item.id);

export function isDrawingItem(id: string): id is DrawingItemId {
  return DRAWING_ITEMS.includes(id);
}

export function counterId(name: CounterName): string {
  return `counter-${name}`;
}
