// What the deployment panel needs of the open project and its history, read
// through the page's hooks at the moment of use, and the two save steps every
// action is built from: saving first, and saving a change of the deployment
// fields that is undone in memory when its save fails.
import { hooks } from "../../shell/registry";
import type { ProjectDocument } from "../document";

export interface DeployProject {
  twData: ProjectDocument;
  filePath: string;
}

export interface DeployHistory {
  needSaveFirst(): boolean;
  save(): Promise<boolean> | boolean;
}

export function currentProject(): DeployProject | undefined {
  const editor = hooks.getProject() as Partial<DeployProject> | null | undefined;
  if (!editor || typeof editor.twData !== "object" || editor.twData === null) return undefined;
  return editor as DeployProject;
}

function currentHistory(): DeployHistory | undefined {
  const history = hooks.getHistory() as Partial<DeployHistory> | null | undefined;
  if (!history || typeof history.save !== "function") return undefined;
  return history as DeployHistory;
}

async function runSave(history: DeployHistory): Promise<boolean> {
  try {
    return (await history.save()) === true;
  } catch (error) {
    console.error("deployment panel: the save failed", error);
    return false;
  }
}

// True when the project is saved as it stands: it had a file and no unsaved
// changes, or the save (Save As for a project without a file) succeeded.
export async function saveFirst(): Promise<boolean> {
  const history = currentHistory();
  if (!history) return false;
  const needed = typeof history.needSaveFirst === "function" ? history.needSaveFirst() : true;
  return needed ? runSave(history) : true;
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

// Applies `change` to the document's `fields` and saves. A save that fails
// (or finds no history) puts the fields back as they were, so the document
// never holds a setting that is not in the file. No undo step is recorded.
export async function saveChange(
  fields: readonly DeployField[],
  change: (document: ProjectDocument) => void,
): Promise<boolean> {
  const project = currentProject();
  const history = currentHistory();
  if (!project || !history) return false;
  const document = project.twData;
  const before = snapshot(document, fields);
  change(document);
  const saved = await runSave(history);
  if (!saved) restore(document, before);
  return saved;
}
