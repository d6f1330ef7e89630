// What the title bar shows for each kind of `TITLEBAR_EDIT`: which tool areas,
// which button groups and which property editor.

export type ToolAreas = "project" | "devices";
export type ButtonGroup = "order" | "lock";

// The property editor of each kind, by name (the title bar calls it).
export type EditorName =
  | "showFloorEditor"
  | "showLocatorEditor"
  | "showLocatorsEditor"
  | "showImageEditor"
  | "showImagesEditor"
  | "clearEditor";

export interface KindView {
  readonly areas: ToolAreas;
  readonly groups: readonly ButtonGroup[];
  // The editor to call with the event's record or list; none: the edit area
  // is emptied without touching the edit state.
  readonly editor?: EditorName;
}

const KIND_VIEWS: Readonly<Record<string, KindView>> = {
  floor: { areas: "project", groups: [], editor: "showFloorEditor" },
  locator: { areas: "project", groups: ["lock"], editor: "showLocatorEditor" },
  locators: { areas: "project", groups: ["lock"], editor: "showLocatorsEditor" },
  image: { areas: "project", groups: ["order", "lock"], editor: "showImageEditor" },
  images: { areas: "project", groups: ["lock"], editor: "showImagesEditor" },
  devices: { areas: "devices", groups: [], editor: "clearEditor" },
};

// A kind without an editor of its own.
export const UNKNOWN_KIND_VIEW: KindView = { areas: "project", groups: [] };

export function kindView(kind: string): KindView | undefined {
  return Object.hasOwn(KIND_VIEWS, kind) ? KIND_VIEWS[kind] : undefined;
}
