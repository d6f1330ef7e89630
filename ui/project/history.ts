// Undo/redo history of the open project.
//
// Callers change the document (and the drawing) first and then push the ops
// that describe the change. Ops pushed less than 200 ms apart form one step,
// which is undone (its ops last to first) and redone (first to last) as a
// whole through the step applier. The saved mark (`savedIndex`) decides
// whether the project has unsaved changes.
//
// Saving is the history's too (`save`, `saveAs`): it takes the project text
// and its saved mark in one turn and moves the mark once the file is
// written, so that an edit made while a save runs stays unsaved and the mark
// names the state the file holds. How a path is asked for and a file
// written is injected (`ProjectFiles`), as are the event bus and the
// appliers (`configureHistory` once at start-up, or per history).
//
// The current history is the open project's (`getHistory`, open-project.ts).

import type { ProjectDocument } from "./document";
import { currentOpenProject, replaceOpenProject } from "./open-project";
import type { HistoryOp, HistoryStep } from "./ops";
import { takeProjectText, type ProjectText } from "./project-text";

export const HISTORY_CHANGE = "HISTORY_CHANGE";
export type HistoryChangeEvent = typeof HISTORY_CHANGE;

// Ops pushed within this many milliseconds of each other form one step.
export const GROUP_DELAY_MS = 200;

// `savedIndex` when the saved state is no longer reachable by undo or redo
// (its step was dropped); no value of `index` equals it.
export const NO_SAVED_STATE = -2;

export type HistoryDirection = "undo" | "redo";

// Applies one step in one direction (undo: its ops last to first, redo:
// first to last); may wait (a picture's bitmap loading).
export type StepApplier = (step: HistoryStep, direction: HistoryDirection) => void | Promise<void>;

export type HistoryEmitter = (event: HistoryChangeEvent, history: ProjectHistory) => void;

// What the history needs of the editor it belongs to: the project's file
// (empty before it has one) and its document.
export interface HistoryProject {
  filePath: string;
  readonly twData: ProjectDocument;
}

export interface HistoryLogger {
  log(...args: unknown[]): void;
  error(...args: unknown[]): void;
}

// What a save needs besides the history: a path for Save As and the file
// written. The history itself sets its saved mark and the project's path.
export interface ProjectFiles {
  // The path Save As writes to, asked of the user; null when they cancel.
  choosePath(): Promise<string | null>;
  // Writes the project file at `path` with `text`; settles when it is on
  // disk, or rejects with why not.
  write(path: string, text: ProjectText): Promise<void>;
  // After a save of `path` moved the mark (the recent list); `replaced` is
  // the project's former path after a Save As.
  saved(path: string, replaced: string | undefined): Promise<void>;
  // Any failure of the steps above (a cancelled dialog is none).
  failed(error: unknown): void;
}

export interface HistoryHooks {
  emit?: HistoryEmitter;
  apply?: StepApplier;
  files?: ProjectFiles;
  log?: HistoryLogger;
}

export interface HistoryOptions extends HistoryHooks {
  project?: HistoryProject;
}

// The position a save wrote, and the step that stood there.
export interface SaveMark {
  readonly index: number;
  readonly step: HistoryStep | undefined;
}

const LOGGED_DATA_URL_HEAD = 48;

// A copy of the steps for the console, with picture data URLs cut short.
export function summarizeSteps(items: readonly HistoryStep[]): unknown[] {
  return items.map(summarizeStep);
}

export function summarizeStep(step: HistoryStep): unknown[] {
  return step.map((op) => ({ type: op.type, id: op.id, data: shortenForLog(op.data) }));
}

function shortenForLog(value: unknown): unknown {
  if (typeof value === "string") {
    if (value.startsWith("data:") && value.length > LOGGED_DATA_URL_HEAD) {
      return `${value.slice(0, LOGGED_DATA_URL_HEAD)}... (${value.length} characters)`;
    }
    return value;
  }
  if (Array.isArray(value)) return value.map(shortenForLog);
  if (value !== null && typeof value === "object") {
    // Built from entries, so a key such as "__proto__" stays a key of its own.
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, shortenForLog(inner)]));
  }
  return value;
}

export class ProjectHistory {
  readonly project: HistoryProject | undefined;
  // Steps, oldest first.
  items: HistoryStep[] = [];
  // Position of the last applied step; -1 = none applied.
  index = -1;
  // `index` at the last successful save; -1 = the state the history started
  // from; NO_SAVED_STATE once that state can no longer be reached.
  savedIndex = -1;
  // An undo or redo is being applied.
  busy = false;
  // Ops pushed since the last step was formed.
  buffer: HistoryOp[] = [];
  timer: ReturnType<typeof setTimeout> | undefined = undefined;

  private readonly emit: HistoryEmitter | undefined;
  private readonly applier: StepApplier | undefined;
  private readonly files: ProjectFiles | undefined;
  private readonly logger: HistoryLogger;
  // The grouping timer ran out while an undo or redo was being applied.
  private commitWhenIdle = false;
  // The console's copy of each step, made once, when the step is formed: the
  // console line of every new step lists all the steps, and copying them all
  // again each time cost time in proportion to the whole history (about
  // 0.3 s a step once it held fifty steps of a thousand ops).
  private readonly summaries = new WeakMap<HistoryStep, unknown[]>();
  private disposed = false;

  constructor(options: HistoryOptions = {}) {
    this.project = options.project;
    this.emit = options.emit;
    this.applier = options.apply;
    this.files = options.files;
    this.logger = options.log ?? console;
  }

  // Appends ops to the step being gathered and restarts the grouping timer.
  push(ops: HistoryOp | readonly HistoryOp[]): void {
    if (this.disposed) return;
    const list: readonly HistoryOp[] = Array.isArray(ops) ? ops : [ops as HistoryOp];
    if (list.length === 0) return;
    this.clearTimer();
    this.commitWhenIdle = false;
    this.buffer.push(...list);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.commit();
    }, GROUP_DELAY_MS);
  }

  // Turns the buffer into a step now instead of when the timer runs out.
  // Returns whether a step was formed.
  flush(): boolean {
    this.clearTimer();
    return this.commit();
  }

  canUndo(): boolean {
    return this.index >= 0 || this.buffer.length > 0;
  }

  canRedo(): boolean {
    // Pending ops would become a new step first and drop the redoable ones.
    return this.buffer.length === 0 && this.index < this.items.length - 1;
  }

  dirty(): boolean {
    return this.buffer.length > 0 || this.index !== this.savedIndex;
  }

  needSaveFirst(): boolean {
    return !this.project?.filePath || this.dirty();
  }

  // Resolves true when a step was undone.
  async undo(): Promise<boolean> {
    if (this.busy) return false;
    this.flush();
    if (this.index < 0) return false;
    const start = this.index;
    return this.runStep(this.items[start]!, "undo", start - 1, start);
  }

  // Resolves true when a step was redone.
  async redo(): Promise<boolean> {
    if (this.busy) return false;
    this.flush();
    if (this.index >= this.items.length - 1) return false;
    const start = this.index;
    // Counted as applied while it is being applied.
    this.index = start + 1;
    return this.runStep(this.items[start + 1]!, "redo", start + 1, start);
  }

  // Closes the step being gathered and names the state about to be written.
  beginSave(): SaveMark {
    this.flush();
    return this.currentMark();
  }

  // Records a successful save of the state `mark` names (by default the
  // current one) and raises HISTORY_CHANGE.
  markSaved(mark?: SaveMark): void {
    if (!mark) {
      this.flush();
      mark = this.currentMark();
    }
    this.savedIndex = this.reachable(mark) ? mark.index : NO_SAVED_STATE;
    this.notifyChange();
  }

  // Records a change of the document that has no undo step (a new floor
  // order): the saved state can no longer be reached, so the project counts
  // as unsaved until the next save. Raises HISTORY_CHANGE.
  markChanged(): void {
    this.savedIndex = NO_SAVED_STATE;
    this.notifyChange();
  }

  // Save: to the project's file, or through Save As when it has none. True
  // when the project was saved.
  save(): Promise<boolean> {
    return this.saveTo(this.project?.filePath ?? "");
  }

  // Save As: to a path asked of the user. True when the project was saved.
  saveAs(): Promise<boolean> {
    return this.saveTo("");
  }

  // Writes the project to `path`, or to a path asked for when it is empty.
  // The text and the mark are taken in one turn; the mark (and, after Save
  // As, the project's path) moves only once the file is written.
  private async saveTo(path: string): Promise<boolean> {
    const files = this.files;
    if (!files) {
      this.logger.error("history: no project files installed");
      return false;
    }
    const project = this.project;
    if (!project) {
      files.failed(new Error("there is no project to save"));
      return false;
    }
    const asked = path === "";
    const previous = project.filePath;
    try {
      if (asked) {
        const chosen = await files.choosePath();
        if (chosen === null) return false;
        path = chosen;
      }
      const mark = this.beginSave();
      await files.write(path, takeProjectText(project.twData));
      if (asked) project.filePath = path;
      this.markSaved(mark);
    } catch (error) {
      files.failed(error);
      return false;
    }
    try {
      await files.saved(path, asked ? previous : undefined);
    } catch (error) {
      files.failed(error);
      return false;
    }
    return true;
  }

  // Raises HISTORY_CHANGE for this history.
  notifyChange(): void {
    this.emit?.(HISTORY_CHANGE, this);
  }

  // Stops the grouping timer; a dropped history forms no more steps.
  dispose(): void {
    this.disposed = true;
    this.clearTimer();
    this.commitWhenIdle = false;
  }

  // Applies a step; afterwards `index` is `appliedIndex`, or `failedIndex`
  // (where it stood before) when an applier failed part-way.
  private async runStep(
    step: HistoryStep,
    direction: HistoryDirection,
    appliedIndex: number,
    failedIndex: number,
  ): Promise<boolean> {
    this.busy = true;
    let applied = false;
    try {
      try {
        if (!this.applier) throw new Error("no step applier installed");
        await this.applier(step, direction);
        applied = true;
      } catch (error) {
        this.logger.error(`history ${direction} failed`, error);
      }
      this.index = applied ? appliedIndex : failedIndex;
      // Raised after a failure too: the document may have changed part-way.
      this.notifyChange();
    } finally {
      this.busy = false;
      if (this.commitWhenIdle) {
        this.commitWhenIdle = false;
        this.commit();
      }
    }
    return applied;
  }

  private commit(): boolean {
    if (this.disposed || this.buffer.length === 0) return false;
    if (this.busy) {
      this.commitWhenIdle = true;
      return false;
    }
    // Steps after `index` can no longer be redone; if the saved state was
    // among them, no position of this history matches the file any more.
    if (this.savedIndex > this.index) this.savedIndex = NO_SAVED_STATE;
    this.items.splice(this.index + 1);
    this.items.push(this.buffer);
    this.buffer = [];
    this.index += 1;
    this.notifyChange();
    this.logger.log("history", this.summarized());
    return true;
  }

  // Every step's console copy, oldest first.
  private summarized(): unknown[] {
    return this.items.map((step) => {
      let summary = this.summaries.get(step);
      if (!summary) {
        summary = summarizeStep(step);
        this.summaries.set(step, summary);
      }
      return summary;
    });
  }

  private currentMark(): SaveMark {
    return { index: this.index, step: this.index >= 0 ? this.items[this.index] : undefined };
  }

  private reachable(mark: SaveMark): boolean {
    if (mark.index === -1) return true;
    return mark.index >= 0 && mark.index < this.items.length && this.items[mark.index] === mark.step;
  }

  private clearTimer(): void {
    if (this.timer !== undefined) {
      clearTimeout(this.timer);
      this.timer = undefined;
    }
  }
}

let hooks: HistoryHooks = {};

// Installs the event emitter, step applier and project files that later
// histories use; fields left out keep their earlier value.
export function configureHistory(next: HistoryHooks): void {
  hooks = { ...hooks, ...next };
}

// The open project's history.
export function getHistory(): ProjectHistory | undefined {
  return currentOpenProject()?.history;
}

// A history with the configured hooks (`options` over them), not yet
// current: the file flows make it current together with its editor.
export function makeHistory(options: HistoryOptions = {}): ProjectHistory {
  return new ProjectHistory({ ...hooks, ...options });
}

// Makes a new history for the open project's editor (or `options.project`),
// makes it current in the open project's record (dropping the previous one
// whole), raises HISTORY_CHANGE and returns it.
export function createHistory(options: HistoryOptions = {}): ProjectHistory {
  const project = options.project ?? currentOpenProject()?.project;
  const history = makeHistory(project === undefined ? options : { ...options, project });
  replaceOpenProject({ project, history })?.history.dispose();
  history.notifyChange();
  return history;
}

// Pushes to the current history; does nothing before one exists.
export function pushHistory(ops: HistoryOp | readonly HistoryOp[]): void {
  getHistory()?.push(ops);
}
