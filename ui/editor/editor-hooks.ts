// The one call of the drawing that cannot be an import: the heat map builds
// the constraint editors (each locator's polygon is drawn and edited with the
// coverage it cuts), and a constraint editor draws the heat map again after
// every edit of its polygon. The constraint module plugs its two functions in
// (`registerEditorHooks`); until it has, drawing a heat map fails.

import type { Floor, Locator } from "../project/document";
import type { ProjectEditor } from "./project-editor";

export interface EditorHooks {
  showConstraintEditor(editor: ProjectEditor, floor: Floor, locator: Locator): void;
  // Destroys every constraint editor of the current editor.
  clearConstraintEditors(editor: ProjectEditor | undefined): void;
}

function missing(): never {
  throw new Error("the constraint editors are not plugged into the heat map (registerEditorHooks)");
}

const current: EditorHooks = { showConstraintEditor: missing, clearConstraintEditors: missing };

// Read at call time; do not keep copies.
export const editorHooks: Readonly<EditorHooks> = current;

export function setEditorHooks(next: Partial<EditorHooks>): void {
  Object.assign(current, next);
}
