import {
  GROUP_DELAY_MS,
  HISTORY_CHANGE,
  NO_SAVED_STATE,
  ProjectHistory,
  configureHistory,
  createHistory,
  getHistory,
  summarizeSteps,
  makeHistory,
  type HistoryDirection,
  type HistoryLogger,
  type HistoryOptions,
  type HistoryProject,
  type ProjectFiles,
  type StepApplier,
} from "./history";
import { createDefaultProject } from "./document";
import { currentOpenProject, replaceOpenProject } from "./open-project";
import { addImageOp, floorOp, type HistoryOp } from "./ops";
import type { ProjectText } from "./project-text";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A project as the history sees it, with its file path.
const project = (filePath: string): HistoryProject => ({ filePath, twData: createDefaultProject() });

// A step applier over one applier per op, in the order the page's applies
// them (undo: last to first), stopping at the first that throws.
function inOrder(apply: (op: HistoryOp, direction: HistoryDirection) => void): StepApplier {
  return (step, direction) => {
    for (const o of direction === "undo" ? [...step].reverse() : step) apply(o, direction);
  };
}

// A floor op whose name tells the ops apart in the recording.
const op = (name: string): HistoryOp => floorOp("F1", { name: `${name}-before` }, { name });
const names = (ops: readonly HistoryOp[]) => ops.map((o) => (o.data as { curr: { name: string } }).curr.name);

interface Harness {
  history: ProjectHistory;
  applied: [string, HistoryDirection][];
  changes: number;
  logger: { log: ReturnType<typeof vi.fn>; error: ReturnType<typeof vi.fn> };
}

function harness(options: HistoryOptions = {}): Harness {
  const h: Harness = {
    history: undefined as unknown as ProjectHistory,
    applied: [],
    changes: 0,
    logger: { log: vi.fn(), error: vi.fn() },
  };
  h.history = new ProjectHistory({
    apply: inOrder((o, direction) => {
      h.applied.push([names([o])[0]!, direction]);
    }),
    emit: (event, history) => {
      expect(event).toBe(HISTORY_CHANGE);
      expect(history).toBe(h.history);
      h.changes++;
    },
    log: h.logger as HistoryLogger,
    ...options,
  });
  return h;
}

// Pushes each name as a step of its own.
function steps(history: ProjectHistory, ...stepNames: string[]): void {
  for (const name of stepNames) {
    history.push([op(name)]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
  }
}

// A promise the test settles by hand.
function gate() {
  let open!: () => void;
  let fail!: (error: Error) => void;
  const promise = new Promise<void>((resolve, reject) => {
    open = resolve;
    fail = reject;
  });
  return { promise, open, fail };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("grouping", () => {
  it.each([
    { gaps: [150], steps: [["a", "b"]] },
    { gaps: [250], steps: [["a"], ["b"]] },
    { gaps: [199], steps: [["a", "b"]] },
    { gaps: [200], steps: [["a"], ["b"]] },
    // A continuous series of short gaps is one step however long it lasts.
    { gaps: [150, 150, 150, 150], steps: [["a", "b", "c", "d", "e"]] },
    {
      gaps: [150, 250, 100],
      steps: [
        ["a", "b"],
        ["c", "d"],
      ],
    },
  ])("pushes $gaps ms apart give $steps", ({ gaps, steps: expected }) => {
    const { history } = harness();
    const labels = "abcdefgh";
    history.push([op(labels[0]!)]);
    gaps.forEach((gap, i) => {
      vi.advanceTimersByTime(gap);
      history.push([op(labels[i + 1]!)]);
    });
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(history.items.map(names)).toEqual(expected);
    expect(history.index).toBe(expected.length - 1);
    expect(history.buffer).toEqual([]);
  });

  it("raises HISTORY_CHANGE and logs only when the step is formed", () => {
    const h = harness();
    h.history.push([op("a"), op("b")]);
    vi.advanceTimersByTime(GROUP_DELAY_MS - 1);
    expect(h.changes).toBe(0);
    expect(h.history.items).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(h.changes).toBe(1);
    expect(h.logger.log).toHaveBeenCalledWith("history", [[expect.anything(), expect.anything()]]);
  });

  it("lists every step in each console line, copying each step once", () => {
    const h = harness();
    steps(h.history, "a", "b", "c");
    const lines = h.logger.log.mock.calls.map(([, logged]) => logged as unknown[]);
    expect(lines.map((line) => line.length)).toEqual([1, 2, 3]);
    expect(lines.at(-1)).toEqual(summarizeSteps(h.history.items));
    // The earlier steps are the copies the earlier lines held.
    expect(lines[2]![0]).toBe(lines[0]![0]);
    expect(lines[2]![1]).toBe(lines[1]![1]);
  });

  it("ignores an empty push", () => {
    const h = harness();
    h.history.push([]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(h.history.items).toEqual([]);
    expect(h.changes).toBe(0);
  });

  it("drops the steps that could be redone when a new step is formed", async () => {
    const { history } = harness();
    steps(history, "a", "b", "c");
    await history.undo();
    await history.undo();
    expect(history.canRedo()).toBe(true);
    steps(history, "d");
    expect(history.items.map(names)).toEqual([["a"], ["d"]]);
    expect(history.index).toBe(1);
    expect(history.canRedo()).toBe(false);
  });
});

describe("undo and redo", () => {
  it("undo applies a step last to first, redo first to last", async () => {
    const h = harness();
    h.history.push([op("a"), op("b")]);
    h.history.push([op("c")]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(await h.history.undo()).toBe(true);
    expect(h.history.index).toBe(-1);
    expect(await h.history.redo()).toBe(true);
    expect(h.history.index).toBe(0);
    expect(h.applied).toEqual([
      ["c", "undo"],
      ["b", "undo"],
      ["a", "undo"],
      ["a", "redo"],
      ["b", "redo"],
      ["c", "redo"],
    ]);
  });

  it("walks the steps one at a time and stops at both ends", async () => {
    const h = harness();
    steps(h.history, "a", "b");
    const results = [
      await h.history.undo(),
      await h.history.undo(),
      await h.history.undo(),
      await h.history.redo(),
      await h.history.redo(),
      await h.history.redo(),
    ];
    expect(results).toEqual([true, true, false, true, true, false]);
    expect(h.applied.map((a) => a.join(" "))).toEqual(["b undo", "a undo", "a redo", "b redo"]);
  });

  it("is busy while an undo is pending and ignores a second undo or redo", async () => {
    const pending = gate();
    const apply = vi.fn(() => pending.promise);
    const h = harness({ apply });
    steps(h.history, "a", "b");
    const first = h.history.undo();
    await Promise.resolve();
    expect(h.history.busy).toBe(true);
    expect(await h.history.undo()).toBe(false);
    expect(await h.history.redo()).toBe(false);
    expect(apply).toHaveBeenCalledTimes(1);
    pending.open();
    expect(await first).toBe(true);
    expect(h.history.busy).toBe(false);
    expect(h.history.index).toBe(0);
  });
});

describe("dirty tracking", () => {
  it("follows the saved mark", async () => {
    const { history } = harness({ project: project("/p.tw") });
    const table: [string, () => unknown, boolean][] = [
      ["new", () => undefined, false],
      ["edit", () => steps(history, "a"), true],
      ["save", () => history.markSaved(history.beginSave()), false],
      ["edit", () => steps(history, "b"), true],
      ["undo back to the saved step", () => history.undo(), false],
      ["redo", () => history.redo(), true],
      ["undo", () => history.undo(), false],
      ["undo past the saved step", () => history.undo(), true],
    ];
    for (const [label, action, dirty] of table) {
      await action();
      expect([label, history.dirty()]).toEqual([label, dirty]);
    }
  });

  it.each([
    { name: "no project", project: undefined, edit: false, expected: true },
    { name: "no path, clean", project: project(""), edit: false, expected: true },
    { name: "path, clean", project: project("/a.tw"), edit: false, expected: false },
    { name: "path, dirty", project: project("/a.tw"), edit: true, expected: true },
  ])("needSaveFirst with $name is $expected", ({ project: open, edit, expected }) => {
    const { history } = harness(open ? { project: open } : {});
    if (edit) steps(history, "a");
    expect(history.needSaveFirst()).toBe(expected);
  });

  it("a new history can neither undo nor redo and is clean", () => {
    const { history } = harness();
    expect([history.canUndo(), history.canRedo(), history.dirty()]).toEqual([false, false, false]);
    expect([history.index, history.savedIndex, history.busy, history.timer]).toEqual([-1, -1, false, undefined]);
  });
});

describe("mended faults", () => {
  it("an undo while ops wait in the buffer undoes those ops first", async () => {
    const h = harness();
    steps(h.history, "a");
    h.history.push([op("b")]);
    expect(h.history.canUndo()).toBe(true);
    await h.history.undo();
    expect(h.applied).toEqual([["b", "undo"]]);
    expect(h.history.items.map(names)).toEqual([["a"], ["b"]]);
    expect(h.history.index).toBe(0);
    // The cancelled timer forms no further step.
    vi.advanceTimersByTime(GROUP_DELAY_MS * 2);
    expect(h.history.items).toHaveLength(2);
    await h.history.undo();
    expect(h.applied.at(-1)).toEqual(["a", "undo"]);
  });

  it("a redo while ops wait in the buffer keeps them and drops the redoable steps", async () => {
    const h = harness();
    steps(h.history, "a", "b");
    await h.history.undo();
    h.history.push([op("c")]);
    expect(h.history.canRedo()).toBe(false);
    expect(await h.history.redo()).toBe(false);
    expect(h.history.items.map(names)).toEqual([["a"], ["c"]]);
    expect(h.history.index).toBe(1);
    expect(h.applied).toEqual([["b", "undo"]]);
  });

  it("a save while ops wait in the buffer counts them as saved", () => {
    const { history } = harness();
    history.push([op("a")]);
    expect(history.dirty()).toBe(true);
    history.markSaved(history.beginSave());
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(history.items).toHaveLength(1);
    expect(history.dirty()).toBe(false);
  });

  it("markSaved without a mark also closes the pending step", () => {
    const { history } = harness();
    history.push([op("a")]);
    history.markSaved();
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect([history.index, history.savedIndex, history.dirty()]).toEqual([0, 0, false]);
  });

  it("dropping the saved step leaves the project dirty at every later position", async () => {
    const { history } = harness();
    steps(history, "a", "b");
    history.markSaved();
    await history.undo();
    await history.undo();
    steps(history, "c", "d");
    // index 1 again, but the state is [c, d], not the saved [a, b].
    expect(history.index).toBe(1);
    expect(history.savedIndex).toBe(NO_SAVED_STATE);
    expect(history.dirty()).toBe(true);
    await history.undo();
    await history.undo();
    expect(history.dirty()).toBe(true);
  });

  it("keeps the saved mark when only steps after it are dropped", async () => {
    const { history } = harness();
    steps(history, "a", "b");
    await history.undo();
    history.markSaved();
    steps(history, "c");
    await history.undo();
    expect([history.savedIndex, history.dirty()]).toEqual([0, false]);
  });

  it("a save whose step was replaced while it was writing marks nothing as saved", async () => {
    const { history } = harness();
    steps(history, "a");
    const mark = history.beginSave();
    await history.undo();
    steps(history, "b");
    history.markSaved(mark);
    expect(history.savedIndex).toBe(NO_SAVED_STATE);
    expect(history.dirty()).toBe(true);
  });

  it("a save that finishes after more edits leaves those edits unsaved", () => {
    const { history } = harness();
    steps(history, "a");
    const mark = history.beginSave();
    steps(history, "b");
    history.markSaved(mark);
    expect([history.savedIndex, history.dirty()]).toEqual([0, true]);
  });

  it.each([
    { direction: "undo" as const, startIndex: 0 },
    { direction: "redo" as const, startIndex: -1 },
  ])("an applier that throws during $direction leaves the history usable", async ({ direction, startIndex }) => {
    let failing = true;
    const seen: string[] = [];
    const h = harness({
      apply: inOrder((o) => {
        const [name] = names([o]);
        seen.push(name!);
        if (failing && name === "b") throw new Error("applier broke");
      }),
    });
    h.history.push([op("a"), op("b"), op("c")]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    if (direction === "redo") {
      failing = false;
      await h.history.undo();
      failing = true;
      seen.length = 0;
    }
    const changesBefore = h.changes;
    expect(await h.history[direction]()).toBe(false);
    // The ops after the failing one are not applied.
    expect(seen).toEqual(direction === "undo" ? ["c", "b"] : ["a", "b"]);
    expect(h.history.busy).toBe(false);
    expect(h.history.index).toBe(startIndex);
    expect(h.logger.error).toHaveBeenCalledWith(`history ${direction} failed`, expect.any(Error));
    expect(h.changes).toBe(changesBefore + 1);
    failing = false;
    expect(await h.history[direction]()).toBe(true);
  });

  it("an applier that rejects later leaves the history usable too", async () => {
    const pending = gate();
    const h = harness({ apply: () => pending.promise });
    steps(h.history, "a");
    const undo = h.history.undo();
    pending.fail(new Error("bitmap failed"));
    expect(await undo).toBe(false);
    expect([h.history.busy, h.history.index]).toEqual([false, 0]);
  });

  it("a listener that throws does not leave the history busy", async () => {
    let throwing = false;
    const h = harness({
      emit: () => {
        if (throwing) throw new Error("listener broke");
      },
    });
    steps(h.history, "a");
    throwing = true;
    await expect(h.history.undo()).rejects.toThrow("listener broke");
    expect(h.history.busy).toBe(false);
  });

  it("a step formed while an undo is pending waits for the undo", async () => {
    const pending = gate();
    const h = harness({ apply: () => pending.promise });
    steps(h.history, "a");
    const undo = h.history.undo();
    h.history.push([op("b")]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(h.history.items.map(names)).toEqual([["a"]]);
    pending.open();
    await undo;
    // The undone step is replaced by the edit made after it.
    expect(h.history.items.map(names)).toEqual([["b"]]);
    expect(h.history.index).toBe(0);
    expect(h.history.buffer).toEqual([]);
  });

  it("ops pushed during an undo whose timer is still running form their step later", async () => {
    const pending = gate();
    const h = harness({ apply: () => pending.promise });
    steps(h.history, "a");
    const undo = h.history.undo();
    h.history.push([op("b")]);
    pending.open();
    await undo;
    expect(h.history.buffer).toHaveLength(1);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(h.history.items.map(names)).toEqual([["b"]]);
  });

  it("shortens picture data URLs in the console line", () => {
    const h = harness();
    const dataUrl = `data:image/png;base64,${"A".repeat(200_000)}`;
    const picture = { id: "I1", name: "p", dataUrl, locked: false, x: 0, y: 0, width: 1, height: 1 };
    h.history.push([addImageOp("F1", 0, picture)]);
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    const logged = JSON.stringify(h.logger.log.mock.calls[0]);
    expect(logged.length).toBeLessThan(1000);
    expect(logged).toContain("data:image/png;base64,");
    expect(logged).toContain("200022 characters");
    // The recorded op itself keeps the whole picture.
    expect((h.history.items[0]![0]!.data as { dataUrl: string }).dataUrl).toBe(dataUrl);
  });
});

describe("the console's copy of the steps", () => {
  it("keeps a key such as __proto__ (from a crafted file) as a key of its own", () => {
    const data = JSON.parse('{"__proto__":{"x":1},"name":"n"}') as Record<string, unknown>;
    const [[logged]] = summarizeSteps([[{ type: "floor", id: "f", data } as unknown as HistoryOp]]) as [
      [{ data: object }],
    ];
    expect(Object.getPrototypeOf(logged.data)).toBe(Object.prototype);
    expect(JSON.stringify(logged.data)).toBe('{"__proto__":{"x":1},"name":"n"}');
  });
});

describe("current history", () => {
  afterEach(() => {
    configureHistory({ emit: undefined, apply: undefined, files: undefined, log: undefined });
    replaceOpenProject(undefined);
  });

  it("createHistory makes the history current, raises HISTORY_CHANGE and uses the configured hooks", async () => {
    const emit = vi.fn();
    const apply = vi.fn();
    const open = project("/x.tw");
    configureHistory({ emit, apply, log: { log: vi.fn(), error: vi.fn() } });
    replaceOpenProject({ project: open, history: makeHistory({ project: open }) });
    const history = createHistory();
    expect(getHistory()).toBe(history);
    expect(history.project).toBe(open);
    expect(currentOpenProject()).toEqual({ project: open, history });
    expect(emit).toHaveBeenCalledWith(HISTORY_CHANGE, history);
    steps(history, "a");
    await history.undo();
    expect(apply).toHaveBeenCalledWith([expect.objectContaining({ type: "floor" })], "undo");
  });

  it("drops the previous history whole", () => {
    const emit = vi.fn();
    configureHistory({ emit, log: { log: vi.fn(), error: vi.fn() } });
    const old = createHistory();
    old.push([op("a")]);
    const next = createHistory();
    emit.mockClear();
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(emit).not.toHaveBeenCalled();
    expect(old.items).toEqual([]);
    // A dropped history takes no more ops and forms no more steps.
    old.push([op("b")]);
    expect(names(old.buffer)).toEqual(["a"]);
    old.flush();
    vi.advanceTimersByTime(GROUP_DELAY_MS);
    expect(old.items).toEqual([]);
    expect(emit).not.toHaveBeenCalled();
    expect(getHistory()).toBe(next);
    expect([next.canUndo(), next.canRedo(), next.dirty()]).toEqual([false, false, false]);
  });

  it("save without project files fails", async () => {
    const error = vi.fn();
    const history = createHistory({ project: project("/y.tw"), log: { log: vi.fn(), error } });
    expect(await history.save()).toBe(false);
    expect(await history.saveAs()).toBe(false);
    expect(error).toHaveBeenCalled();
  });
});

describe("save and save as", () => {
  // Project files that record every step; `write` waits for `written` when
  // a case holds it.
  function files(answers: { path?: string | null; writeFails?: boolean; savedFails?: boolean } = {}) {
    const log: string[] = [];
    const texts: string[] = [];
    const failures: unknown[] = [];
    let hold: (() => void) | undefined;
    const held = { on: false };
    const projectFiles: ProjectFiles = {
      choosePath: async () => (log.push("choose"), answers.path ?? null),
      write: async (path: string, text: ProjectText) => {
        log.push(`write ${path}`);
        const written = (await text.parts()).join("");
        if (held.on) await new Promise<void>((resolve) => (hold = resolve));
        if (answers.writeFails) throw new Error("disk full");
        texts.push(written);
      },
      saved: async (path: string, replaced: string | undefined) => {
        log.push(`saved ${path} ${replaced}`);
        if (answers.savedFails) throw new Error("store gone");
      },
      failed: (error: unknown) => void failures.push(error),
    };
    return { projectFiles, log, texts, failures, held, release: () => hold?.() };
  }

  it("Save writes the project's file, then moves the mark, then tells the files", async () => {
    const open = project("/a.tw");
    const f = files();
    const { history } = harness({ project: open, files: f.projectFiles });
    steps(history, "a");
    expect(await history.save()).toBe(true);
    expect(f.log).toEqual(["write /a.tw", "saved /a.tw undefined"]);
    expect(f.texts).toEqual([JSON.stringify(open.twData)]);
    expect([history.dirty(), open.filePath]).toEqual([false, "/a.tw"]);
  });

  it.each([
    { name: "Save of a project without a file", run: (h: ProjectHistory) => h.save(), before: "" },
    { name: "Save As", run: (h: ProjectHistory) => h.saveAs(), before: "/old.tw" },
  ])("$name asks for the path and takes it once written", async ({ run, before }) => {
    const open = project(before);
    const f = files({ path: "/new.tw" });
    const { history } = harness({ project: open, files: f.projectFiles });
    steps(history, "a");
    expect(await run(history)).toBe(true);
    expect(f.log).toEqual(["choose", "write /new.tw", `saved /new.tw ${before}`]);
    expect([history.dirty(), open.filePath]).toEqual([false, "/new.tw"]);
  });

  it("changes nothing when the dialog is cancelled", async () => {
    const open = project("/a.tw");
    const f = files({ path: null });
    const { history } = harness({ project: open, files: f.projectFiles });
    steps(history, "a");
    expect(await history.saveAs()).toBe(false);
    expect(f.log).toEqual(["choose"]);
    expect([history.dirty(), open.filePath, f.failures]).toEqual([true, "/a.tw", []]);
  });

  it("keeps the mark and the path when the write fails", async () => {
    const open = project("/a.tw");
    const f = files({ path: "/b.tw", writeFails: true });
    const { history } = harness({ project: open, files: f.projectFiles });
    steps(history, "a");
    expect(await history.saveAs()).toBe(false);
    expect([history.dirty(), open.filePath]).toEqual([true, "/a.tw"]);
    expect(f.failures).toEqual([new Error("disk full")]);
    expect(f.log).toEqual(["choose", "write /b.tw"]);
  });

  it("keeps the mark of a written file when telling the files fails", async () => {
    const f = files({ savedFails: true });
    const { history } = harness({ project: project("/a.tw"), files: f.projectFiles });
    steps(history, "a");
    expect(await history.save()).toBe(false);
    expect(history.dirty()).toBe(false);
    expect(f.failures).toEqual([new Error("store gone")]);
  });

  it("fails without a project", async () => {
    const f = files();
    const { history } = harness({ files: f.projectFiles });
    expect(await history.save()).toBe(false);
    expect(f.failures).toHaveLength(1);
    expect(f.log).toEqual([]);
  });

  it("writes the state of the moment it began; an edit made meanwhile stays unsaved", async () => {
    const open = project("/a.tw");
    const f = files();
    f.held.on = true;
    const { history } = harness({ project: open, files: f.projectFiles });
    steps(history, "a");
    // Pushed but not yet a step: the save closes the step and writes it.
    history.push([op("b")]);
    open.twData.name = "as saved";
    const saving = history.save();
    const written = JSON.stringify(open.twData);
    open.twData.name = "changed meanwhile";
    history.push([op("c")]);
    await vi.advanceTimersByTimeAsync(GROUP_DELAY_MS);
    f.release();
    expect(await saving).toBe(true);
    expect(f.texts).toEqual([written]);
    expect(history.dirty()).toBe(true);
    await history.undo();
    expect(history.dirty()).toBe(false);
  });
});

describe("before start-up", () => {
  it("has no history, and pushing does nothing", async () => {
    vi.resetModules();
    const fresh = await import("./history");
    expect(fresh.getHistory()).toBeUndefined();
    expect(() => fresh.pushHistory([op("a")])).not.toThrow();
  });
});
