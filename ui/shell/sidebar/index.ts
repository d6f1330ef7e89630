// The sidebar and its slide-out panel.
export {
  initSidebar,
  refreshSidebarCounters,
  clearSidebarSelection,
  selectSidebarItem,
  sidebarCounts,
} from "./sidebar";
export type { SidebarCounts } from "./sidebar";
export {
  initSidebarMenu,
  openSidebarMenu,
  foldSidebarMenu,
  isPanelOpen,
  reorderFloors,
  deleteFloor,
  currentSidebarMenu,
  SIDEBAR_MENU_CONTENT_ID,
  SIDEBAR_MENU_FOLDER_ID,
} from "./menu";
export {
  generateSidebarMenuFloors,
  generateSidebarMenuLocators,
  generateSidebarMenuImages,
  generateSidebarMenuDimensions,
  formatRounded,
  floorSizeText,
  dimensionLength,
  dimensionLengthText,
  pointText,
  imageCentre,
  dimensionMidpoint,
} from "./entries";
export { moveFloor, type FloorMove } from "./floor-order";
export * from "./items";
