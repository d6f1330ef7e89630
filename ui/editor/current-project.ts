// The open project's editor, the one every part reaches through
// `getProject`: the editor half of the open project's record
// (ui/project/open-project.ts), typed as the drawing's `ProjectEditor`. The
// file flows put an editor into the record together with a new history of
// its own, in one step (`openEditor`), so the editor `getProject` gives and
// the history `getHistory` gives always belong together.

import { makeHistory, type ProjectHistory } from "../project/history";
import { currentOpenProject, replaceOpenProject } from "../project/open-project";
import type { ProjectEditor } from "./project-editor";

// The editor this module last put into the record: the record's project is
// given out as a `ProjectEditor` while it is this one.
let installed: ProjectEditor | undefined;

export function getProject(): ProjectEditor | undefined {
  return getOpenProject()?.project;
}

// The open project, editor and history, read together.
export function getOpenProject(): { project: ProjectEditor; history: ProjectHistory } | undefined {
  const record = currentOpenProject();
  if (!record || !installed || record.project !== installed) return undefined;
  return { project: installed, history: record.history };
}

// A replacement of the open project that may still be taken back.
export interface OpenProjectChange {
  // The new editor's history.
  readonly history: ProjectHistory;
  // Puts the replaced project (editor and history as they were) back and
  // drops the new history. False when the open project had changed again
  // meanwhile: then only the new history (and the replaced one) are dropped.
  revert(): boolean;
  // Drops the replaced project's history for good.
  keep(): void;
}

// Makes `editor` the open project, with a new history of its own, in one
// step; nothing raises HISTORY_CHANGE yet.
export function openEditor(editor: ProjectEditor): OpenProjectChange {
  const previousEditor = installed;
  const history = makeHistory({ project: editor });
  installed = editor;
  const previous = replaceOpenProject({ project: editor, history });
  return {
    history,
    revert() {
      history.dispose();
      if (currentOpenProject()?.history !== history) {
        previous?.history.dispose();
        return false;
      }
      installed = previousEditor;
      replaceOpenProject(previous);
      return true;
    },
    keep() {
      previous?.history.dispose();
    },
  };
}

// Leaves no open project: the record goes and its history is dropped. Gives
// back the editor it held.
export function closeProject(): ProjectEditor | undefined {
  const editor = getProject();
  installed = undefined;
  replaceOpenProject(undefined)?.history.dispose();
  return editor;
}

// Makes `editor` the open project with a new history, dropping the previous
// one whole (none: no open project). For callers that need no way back.
export function setCurrentProject(editor: ProjectEditor | undefined): ProjectHistory | undefined {
  if (!editor) {
    closeProject();
    return undefined;
  }
  const change = openEditor(editor);
  change.keep();
  return change.history;
}
