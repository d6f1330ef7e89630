// Project files on the page: the start-up project and New Project, opening a
// file (from the dialog or the recent list), what the history's Save and Save
// As need of the files (a path asked of the user, the file written), the
// recent-project list in the application store, and the prompt before
// unsaved changes would be lost.
//
// An editor and its history become the open project together, in one step
// (`openEditor`), and leave it together.
//
// Every failure of a save or an open goes to the console and reaches the user
// only as "Failed to save project" or "Failed to open project". Cancelling a
// dialog is no failure: the operation answers false and shows nothing.

import { historyApplier } from "../editor/apply";
import { closeProject, getProject, openEditor, type OpenProjectChange } from "../editor/current-project";
import { renderHeatmap } from "../editor/heatmap";
import { ProjectEditor } from "../editor/project-editor";
import { invoke, invokeWithText } from "../platform/bridge";
import { AppEvents, emitAppEvent } from "../platform/events";
import { dialog, path as paths, store, type Store } from "../platform/services";
import { createDefaultProject, type ProjectDocument } from "../project/document";
import { parseProjectText } from "../project/guard";
import { configureHistory, getHistory, type ProjectFiles } from "../project/history";
import type { ProjectText } from "../project/project-text";
import { RECENT_PROJECTS_KEY, recentList, withRecentPath } from "../project/recent";
import { i18nLabel } from "../widgets/label";
import { showMessageBox, type MessageBoxButton } from "../widgets/message-box";
import { commitPendingEdit } from "./editors";

export { RECENT_PROJECTS_KEY } from "../project/recent";

export const STORE_FILE = "store.json";
export const PROJECT_EXTENSION = ".tw";
export const UNTITLED_FILE_NAME = "Untitled Project.tw";
export const OPEN_FILTER_NAME = "TW files";
export const SAVE_FAILED = "Failed to save project";
export const OPEN_FAILED = "Failed to open project";

// ---- messages ---------------------------------------------------------------

// A project text that the document guard refused: why is told to the user
// (a field and what is wrong with it, or the limit it passes), unlike a
// native error, which goes to the console only.
class RefusedDocument extends Error {}

function showFailure(key: typeof SAVE_FAILED | typeof OPEN_FAILED, reason?: string): void {
  let content: Node = i18nLabel(key);
  if (reason !== undefined) {
    const both = document.createElement("div");
    const detail = document.createElement("div");
    detail.className = "failure-reason";
    detail.textContent = reason;
    both.append(content, detail);
    content = both;
  }
  showMessageBox(content, [{ text: "OK", className: "primary", callback: (modal) => modal.remove() }]);
}

function failed(key: typeof SAVE_FAILED | typeof OPEN_FAILED, error: unknown): false {
  console.error(key, error);
  showFailure(key, error instanceof RefusedDocument ? error.message : undefined);
  return false;
}

// ---- the application store and the recent list -----------------------------

let storeOpening: Promise<Store> | undefined;

// The application store, opened on the first call (automatic saving off, an
// empty recent list by default); the same store afterwards. A store that
// failed to open is asked for again next time.
export function openAppStore(): Promise<Store> {
  if (storeOpening !== undefined) return storeOpening;
  const opening = store.load(STORE_FILE, { autoSave: false, defaults: { [RECENT_PROJECTS_KEY]: [] } });
  storeOpening = opening;
  opening.catch(() => {
    if (storeOpening === opening) storeOpening = undefined;
  });
  return opening;
}

// The next `openAppStore` loads the store again (tests).
export function forgetAppStore(): void {
  storeOpening = undefined;
}

// The recent list as stored, most recent first.
export async function readRecentProjects(): Promise<string[]> {
  const appStore = await openAppStore();
  return recentList(await appStore.get(RECENT_PROJECTS_KEY));
}

// Puts `path` first in the recent list; `replaced` (a Save As's old file)
// leaves it. The store is written at once and the title bar told.
export async function addRecentProject(path: string, replaced = ""): Promise<void> {
  const appStore = await openAppStore();
  const list = withRecentPath(recentList(await appStore.get(RECENT_PROJECTS_KEY)), path, replaced);
  await appStore.set(RECENT_PROJECTS_KEY, list);
  await appStore.save();
  emitAppEvent(AppEvents.TITLEBAR_REFRESH_RECENT_PROJECTS);
}

// ---- the editor ---------------------------------------------------------------

// Makes an editor on `document` the open project, with a new history, and
// starts showing its first floor; `shown` settles when the floor is shown.
function installEditor(
  document: ProjectDocument,
  filePath: string,
): { editor: ProjectEditor; change: OpenProjectChange; shown: Promise<void> } {
  const editor = new ProjectEditor(document);
  editor.filePath = filePath;
  const change = openEditor(editor);
  const first = document.floors[0];
  let shown: Promise<void>;
  try {
    shown = first ? Promise.resolve(editor.openFloor(first)) : Promise.resolve();
  } catch (error) {
    shown = Promise.reject(error);
  }
  return { editor, change, shown };
}

// A new editor on the default project with a new history, the open project,
// showing its first floor (the promise settles when it is shown).
export function createProject(): Promise<void> {
  const { change, shown } = installEditor(createDefaultProject(), "");
  change.keep();
  change.history.notifyChange();
  return shown;
}

// Drops the open project: its history, and its editor's stage and element.
export function destroyProject(): void {
  closeProject()?.destroy();
}

// After a failure that left the page without a whole project: a fresh default
// project with its own history, or none at all.
function recoverWithDefaultProject(): void {
  try {
    destroyProject();
  } catch (error) {
    console.error("dropping the broken project failed", error);
    closeProject();
  }
  try {
    createProject().catch((error: unknown) => console.error("showing the default project failed", error));
  } catch (error) {
    console.error("creating the default project failed", error);
    closeProject();
  }
}

// Replaces the open project by `document`: editor, first floor, history.
// The new editor and its history are the open project at once; the old
// editor stays on the page, and its history as it was, until the new one has
// shown its first floor. When that fails, the old project is the open one
// again with its drawing, history and file path as they were. Without a
// floor to show nothing would replace the old project's editor in the title
// bar, so the title bar is told that no floor is open.
async function replaceProject(document: ProjectDocument, filePath: string): Promise<void> {
  const previous = getProject();
  const { editor, change, shown } = installEditor(document, filePath);
  try {
    await shown;
  } catch (error) {
    const restored = change.revert();
    try {
      editor.destroy();
    } finally {
      // Showing the new floor began by taking the old floor's heat map away.
      if (restored && previous?.floor) renderHeatmap(previous);
    }
    throw error;
  }
  change.keep();
  previous?.destroy();
  change.history.notifyChange();
  if (document.floors.length === 0) emitAppEvent(AppEvents.TITLEBAR_EDIT, "floor", undefined);
}

// ---- the unsaved-changes prompt --------------------------------------------------

let pendingPrompt: Promise<boolean> | undefined;

// True when the caller may go on: the project is clean, or the user chose
// Discard, or Save and the save succeeded. A prompt already on screen is
// shared by everyone who asks while it is open. Text still being typed into a
// property field is committed first, as a save does, so that the prompt sees
// it and it is never dropped unasked.
export function confirmDiscardChanges(): Promise<boolean> {
  commitPendingEdit();
  const history = getHistory();
  if (!history || !history.dirty()) return Promise.resolve(true);
  if (pendingPrompt) return pendingPrompt;
  const prompt = new Promise<boolean>((resolve) => {
    let saving = false;
    const answer =
      (value: boolean): MessageBoxButton["callback"] =>
      (modal) => {
        if (saving) return;
        modal.remove();
        resolve(value);
      };
    showMessageBox(i18nLabel("titlebar-save-alert-message"), [
      { text: "Cancel", callback: answer(false) },
      { text: "Discard", className: "danger", callback: answer(true) },
      {
        text: "Save",
        className: "primary",
        callback: (modal) => {
          if (saving) return;
          saving = true;
          history.save().then(
            (saved) => {
              modal.remove();
              resolve(saved);
            },
            (error: unknown) => {
              console.error("save from the prompt failed", error);
              modal.remove();
              resolve(false);
            },
          );
        },
      },
    ]);
  });
  pendingPrompt = prompt;
  void prompt.finally(() => {
    if (pendingPrompt === prompt) pendingPrompt = undefined;
  });
  return prompt;
}

// ---- new and open ---------------------------------------------------------------

// True when a new project replaced the open one; false when the user kept it.
export async function newProject(): Promise<boolean> {
  if (!(await confirmDiscardChanges())) return false;
  try {
    destroyProject();
    await createProject();
    return true;
  } catch (error) {
    console.error("new project failed", error);
    recoverWithDefaultProject();
    return false;
  }
}

// Opens the project file at `path`, or one chosen in the open dialog. True
// when a project was opened. A file that cannot be read, holds no project or
// cannot be shown leaves the open project, its editor, history and file path
// as they were.
export async function openProject(path?: string): Promise<boolean> {
  if (!(await confirmDiscardChanges())) return false;
  let chosen: string;
  let document: ProjectDocument;
  try {
    if (path === undefined) {
      const picked = await dialog.open({
        defaultPath: await paths.documentDir(),
        filters: [{ name: OPEN_FILTER_NAME, extensions: ["tw"] }],
      });
      const first = Array.isArray(picked) ? picked[0] : picked;
      if (first === null || first === undefined || first === "") return false;
      chosen = first;
    } else {
      chosen = path;
    }
    const text: unknown = await invoke("open_tw", { path: chosen });
    if (typeof text !== "string") throw new Error("open_tw answered something other than a text");
    const checked = parseProjectText(text);
    if (!checked.ok) throw new RefusedDocument(checked.failure);
    document = checked.document;
  } catch (error) {
    return failed(OPEN_FAILED, error);
  }
  try {
    await replaceProject(document, chosen);
  } catch (error) {
    return failed(OPEN_FAILED, error);
  }
  try {
    await addRecentProject(chosen);
  } catch (error) {
    return failed(OPEN_FAILED, error);
  }
  return true;
}

// ---- what a save needs of the files ---------------------------------------------------

// `path` with ".tw" appended unless it already ends so (case-sensitive).
export function withProjectExtension(path: string): string {
  return path.endsWith(PROJECT_EXTENSION) ? path : `${path}${PROJECT_EXTENSION}`;
}

// The path Save As writes to: the save dialog, always proposing "Untitled
// Project.tw" in the documents folder; null when it is cancelled.
async function choosePath(): Promise<string | null> {
  const defaultPath = await paths.join(await paths.documentDir(), UNTITLED_FILE_NAME);
  const picked = await dialog.save({ defaultPath });
  if (picked === null || picked === "") return null;
  const path = withProjectExtension(picked);
  console.log("filePath", path);
  return path;
}

// The project file: `save_tw` with the project text, which goes to the
// shell ahead of the call in slices.
async function writeFile(path: string, text: ProjectText): Promise<void> {
  await invokeWithText("save_tw", { path }, "data", await text.parts());
}

export const projectFiles: ProjectFiles = {
  choosePath,
  write: writeFile,
  saved: (path, replaced) => addRecentProject(path, replaced ?? ""),
  failed: (error) => void failed(SAVE_FAILED, error),
};

// Gives the histories this module's project files, the bus as their
// HISTORY_CHANGE and the drawing's appliers as their undo and redo.
export function installProjectFiles(): void {
  configureHistory({
    files: projectFiles,
    emit: () => emitAppEvent(AppEvents.HISTORY_CHANGE),
    apply: historyApplier,
  });
}
