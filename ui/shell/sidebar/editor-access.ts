// What the sidebar and its panel use of the open project's drawing: the
// editor as `getProject` gives it, and the title bar's current kind.
import { getProject } from "../../editor/current-project";
import type { ProjectEditor } from "../../editor/project-editor";
import type { Floor } from "../../project/document";
import { getTitlebarEditType } from "../titlebar/edit-tools";

// The current editor, or none.
export function currentEditor(): ProjectEditor | undefined {
  return getProject();
}

export function openFloor(editor: ProjectEditor): Floor | undefined {
  return editor.floor;
}

// Selects the element of the open floor whose canvas node has `elementId`
// as its id; nothing when the floor, its layers or the node are missing.
export function selectOnDrawing(editor: ProjectEditor, elementId: string): boolean {
  const floor = openFloor(editor);
  if (!floor) return false;
  const layers = editor.layers.get(floor.id);
  const node = layers?.layer.findOne((candidate: { id(): string }) => candidate.id() === elementId);
  if (!layers || !node) return false;
  layers.select([node]);
  return true;
}

// Empties the open floor's selection: no element keeps its handles.
export function clearSelectionOnDrawing(editor: ProjectEditor): void {
  const floor = openFloor(editor);
  if (floor) editor.layers.get(floor.id)?.select([]);
}

// The title bar's current kind.
export function titlebarKind(): string {
  return getTitlebarEditType();
}

export function titlebarShowsOtherView(): boolean {
  const kind = titlebarKind();
  return kind === "devices" || kind === "deploy";
}
