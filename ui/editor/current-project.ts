// The open project's editor, the one every part reaches through `getProject`.
// The project-file flows assign it when they make or drop an editor.

import type { ProjectEditor } from "./project-editor";

let currentProject: ProjectEditor | undefined;

export function getProject(): ProjectEditor | undefined {
  return currentProject;
}

export function setCurrentProject(editor: ProjectEditor | undefined): void {
  currentProject = editor;
}
