// The open project: its editor and that editor's history, held as one record
// that the file flows replace whole, in one step. `getHistory` (here, in
// history.ts) and `getProject` (the editor's typed view, in
// ui/editor/current-project.ts) both read this record, so that nobody can
// meet an editor with another project's history.
//
// The editor is seen here only as what the history needs of it
// (`HistoryProject`).

import type { HistoryProject, ProjectHistory } from "./history";

export interface OpenProject {
  // None only for a history made without an editor (tests of the history).
  readonly project: HistoryProject | undefined;
  readonly history: ProjectHistory;
}

let record: OpenProject | undefined;

export function currentOpenProject(): OpenProject | undefined {
  return record;
}

// Makes `next` the open project and gives back the record it replaced, whose
// history the caller drops (`dispose`) or puts back (a failed open).
export function replaceOpenProject(next: OpenProject | undefined): OpenProject | undefined {
  const previous = record;
  record = next;
  return previous;
}
