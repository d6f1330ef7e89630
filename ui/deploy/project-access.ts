// The open project and its history as the deployment panel reaches them, and
// the two save steps every action is built from: saving first, and saving a
// change of the deployment fields that is undone in memory when its save
// fails.
//
// The panel's actions take turns: each runs whole (its save-first, its
// change and that change's save, or Deploy's save-first and its taking of
// the settings and the file) once every action begun before it has ended.
// A panel change sets no unsaved mark, so an action that ran beside another
// one could find nothing to save and read the file (or the settings) from
// before the other's change: Deploy would log in to the server the file no
// longer names. An action that only reads the form or asks the user for a
// file does so outside its turn, so a turn never waits on a chooser.
//
// Each action acts on the project the panel showed when it began (see
// `showProject`). Once another project is current (New, Open), a step of an
// action begun for the old one does nothing, so nothing of the old project
// reaches the new one.
import { getOpenProject, getProject } from "../editor/current-project";
import type { ProjectEditor } from "../editor/project-editor";
import { copyPlain } from "../project/copy";
import type { ProjectDocument } from "../project/document";
import type { ProjectHistory } from "../project/history";

export function currentProject(): ProjectEditor | undefined {
  return getProject();
}

let shown: ProjectEditor | undefined;

// The project whose settings the panel shows; set each time it is filled.
export function showProject(project: ProjectEditor | undefined): void {
  shown = project;
}

export function shownProject(): ProjectEditor | undefined {
  return shown;
}

// The target and its history, while the target is still the open and the
// shown project.
function stillCurrent(
  target: ProjectEditor | undefined,
): { project: ProjectEditor; history: ProjectHistory } | undefined {
  const open = getOpenProject();
  if (!target || open?.project !== target || shown !== target) return undefined;
  return open;
}

let turns: Promise<unknown> = Promise.resolve();

// Runs `task` once every task queued before it has ended, whatever its
// outcome; the result is the task's own.
function takeTurn<T>(task: () => Promise<T> | T): Promise<T> {
  const run = turns.then(task, task);
  turns = run.catch(() => undefined);
  return run;
}

// Runs `task` in a turn of its own, after every panel action begun before.
export function inSaveChain<T>(task: () => Promise<T> | T): Promise<T> {
  return takeTurn(task);
}

async function runSave(history: ProjectHistory): Promise<boolean> {
  try {
    return (await history.save()) === true;
  } catch (error) {
    console.error("deployment panel: the save failed", error);
    return false;
  }
}

// True when `target` is saved as it stands: it had a file and no unsaved
// changes, or the save (Save As for a project without a file) succeeded.
async function saveFirstNow(target: ProjectEditor | undefined): Promise<boolean> {
  const found = stillCurrent(target);
  if (!found) return false;
  const { history } = found;
  return history.needSaveFirst() ? runSave(history) : true;
}

export type DeployField = "zrvServer" | "enable3d" | "glb" | "gis" | "floor3d";

type Snapshot = [field: DeployField, present: boolean, value: unknown][];

// A copy of the fields that shares their texts: a model's data URL of tens of
// megabytes is not copied for a change that may need undoing.
function snapshot(document: ProjectDocument, fields: readonly DeployField[]): Snapshot {
  return fields.map((field) => [field, Object.hasOwn(document, field), copyPlain(document[field])]);
}

function restore(document: ProjectDocument, saved: Snapshot): void {
  const record = document as unknown as Record<string, unknown>;
  for (const [field, present, value] of saved) {
    if (present) record[field] = value;
    else delete record[field];
  }
}

// Applies `change` to the `fields` of `target`'s document and saves. A save
// that fails (or finds no history) puts the fields back as they were, so the
// document never holds a setting that is not in the file. No undo step is
// recorded.
async function saveChangeNow(
  target: ProjectEditor | undefined,
  fields: readonly DeployField[],
  change: (document: ProjectDocument) => void,
): Promise<boolean> {
  const found = stillCurrent(target);
  if (!found) return false;
  const document = found.project.twData;
  const before = snapshot(document, fields);
  change(document);
  const saved = await runSave(found.history);
  if (!saved) restore(document, before);
  return saved;
}

// What an action does in its turn, on the project it was begun for.
export interface ActionTurn {
  // True when the project is saved as it stands (see `saveFirstNow`).
  saveFirst(): Promise<boolean>;
  // Applies and saves a change (see `saveChangeNow`).
  saveChange(fields: readonly DeployField[], change: (document: ProjectDocument) => void): Promise<boolean>;
  // The project while it is still the current and the shown one.
  project(): ProjectEditor | undefined;
}

// Runs one panel action whole, in its turn: `body` starts once every action
// begun before has ended, and the next one starts once `body` has. `body`
// saves only through its `turn` (the standalone `saveFirst` and `saveChange`
// would wait for this very turn to end).
export function panelAction<T>(target: ProjectEditor | undefined, body: (turn: ActionTurn) => Promise<T>): Promise<T> {
  return takeTurn(() =>
    body({
      saveFirst: () => saveFirstNow(target),
      saveChange: (fields, change) => saveChangeNow(target, fields, change),
      project: () => stillCurrent(target)?.project,
    }),
  );
}

// Saves `target` first (see `saveFirstNow`) in a turn of its own.
export function saveFirst(target: ProjectEditor | undefined): Promise<boolean> {
  return takeTurn(() => saveFirstNow(target));
}

// Applies and saves a change (see `saveChangeNow`) in a turn of its own.
export function saveChange(
  target: ProjectEditor | undefined,
  fields: readonly DeployField[],
  change: (document: ProjectDocument) => void,
): Promise<boolean> {
  return takeTurn(() => saveChangeNow(target, fields, change));
}
