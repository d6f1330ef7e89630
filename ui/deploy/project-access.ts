// The open project and its history as the deployment panel reaches them, and
// the two save steps every action is built from: saving first, and saving a
// change of the deployment fields that is undone in memory when its save
// fails.
//
// Both steps, and Deploy's reading of the saved file, run one after the other
// in one chain: a panel change sets no unsaved mark, so without the chain a
// save-first (or the file read) that comes while a panel save is still writing
// would find nothing to save and take the file from before that save.
//
// Each action acts on the project the panel showed when it began (see
// `showProject`). Once another project is current (New, Open), a step of an
// action begun for the old one does nothing, so nothing of the old project
// reaches the new one.
import { getProject } from "../editor/current-project";
import type { ProjectEditor } from "../editor/project-editor";
import type { ProjectDocument } from "../project/document";
import { getHistory, type ProjectHistory } from "../project/history";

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

// The target and its history, while the target is still the current and the
// shown project.
function stillCurrent(
  target: ProjectEditor | undefined,
): { project: ProjectEditor; history: ProjectHistory } | undefined {
  const project = getProject();
  const history = getHistory();
  if (!target || !project || !history || project !== target || shown !== target) return undefined;
  if (history.project !== undefined && history.project !== project) return undefined;
  return { project, history };
}

let chain: Promise<unknown> = Promise.resolve();

// Runs `task` once every step queued before it has ended, whatever its
// outcome; the result is the task's own.
export function inSaveChain<T>(task: () => Promise<T> | T): Promise<T> {
  const run = chain.then(task, task);
  chain = run.catch(() => undefined);
  return run;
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
// Asked once the panel's earlier saves have ended.
export function saveFirst(target: ProjectEditor | undefined): Promise<boolean> {
  return inSaveChain(async () => {
    const found = stillCurrent(target);
    if (!found) return false;
    const { history } = found;
    return history.needSaveFirst() ? runSave(history) : true;
  });
}

export type DeployField = "zrvServer" | "enable3d" | "glb" | "gis" | "floor3d";

type Snapshot = [field: DeployField, present: boolean, value: unknown][];

function snapshot(document: ProjectDocument, fields: readonly DeployField[]): Snapshot {
  return fields.map((field) => [field, Object.hasOwn(document, field), structuredClone(document[field])]);
}

function restore(document: ProjectDocument, saved: Snapshot): void {
  const record = document as unknown as Record<string, unknown>;
  for (const [field, present, value] of saved) {
    if (present) record[field] = value;
    else delete record[field];
  }
}

// Applies `change` to the `fields` of `target`'s document and saves, once the
// panel's earlier saves have ended. A save that fails (or finds no history)
// puts the fields back as they were, so the document never holds a setting
// that is not in the file. No undo step is recorded.
export function saveChange(
  target: ProjectEditor | undefined,
  fields: readonly DeployField[],
  change: (document: ProjectDocument) => void,
): Promise<boolean> {
  return inSaveChain(async () => {
    const found = stillCurrent(target);
    if (!found) return false;
    const document = found.project.twData;
    const before = snapshot(document, fields);
    change(document);
    const saved = await runSave(found.history);
    if (!saved) restore(document, before);
    return saved;
  });
}
