// The floor-plan editor: stage, plan elements, heat map, constraint editors
// and the history's op appliers. Its modules are imported one by one; this
// one starts what the drawing needs before any floor is drawn.

import { clearConstraintEditors, showConstraintEditor } from "./constraints";
import { setEditorHooks } from "./editor-hooks";

// Plugs the constraint editors into the heat map, the one call of the drawing
// that goes through `editorHooks` (their modules need each other). Called once
// at start-up, before any floor is drawn.
export function registerEditorHooks(): void {
  setEditorHooks({ showConstraintEditor, clearConstraintEditors });
}
