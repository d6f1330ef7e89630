import { afterEach, describe, expect, it } from "vitest";
import { closeProject, getOpenProject, getProject, openEditor, setCurrentProject } from "./current-project";
import type { ProjectEditor } from "./project-editor";
import { createDefaultProject } from "../project/document";
import { createHistory, getHistory } from "../project/history";
import { floorOp } from "../project/ops";

// An editor as the open project's record sees it.
const editor = (filePath = "") => ({ filePath, twData: createDefaultProject() }) as unknown as ProjectEditor;

// What every reader of the open project sees, at one moment.
function seen() {
  const open = getOpenProject();
  return { project: getProject(), history: getHistory(), open, belongs: getHistory()?.project === getProject() };
}

afterEach(() => closeProject());

describe("the open project", () => {
  it("is an editor and a new history of its own, made current in one step", () => {
    const first = editor("/a.tw");
    const change = openEditor(first);
    expect(seen()).toEqual({
      project: first,
      history: change.history,
      open: { project: first, history: change.history },
      belongs: true,
    });
    expect(change.history.project).toBe(first);
    expect([change.history.canUndo(), change.history.dirty()]).toEqual([false, false]);
  });

  it("goes back whole, history and all, when a replacement is taken back", () => {
    const old = editor("/old.tw");
    const oldHistory = setCurrentProject(old)!;
    oldHistory.push(floorOp("F", { name: "a" }, { name: "b" }));
    oldHistory.flush();
    const change = openEditor(editor());
    expect(change.revert()).toBe(true);
    expect(seen()).toEqual({
      project: old,
      history: oldHistory,
      open: { project: old, history: oldHistory },
      belongs: true,
    });
    expect([oldHistory.canUndo(), oldHistory.dirty()]).toEqual([true, true]);
    // The history taken back forms no more steps.
    change.history.push(floorOp("F", { name: "b" }, { name: "c" }));
    change.history.flush();
    expect(change.history.items).toEqual([]);
  });

  it("is not put back over a project that became current meanwhile", () => {
    setCurrentProject(editor());
    const change = openEditor(editor());
    const later = editor();
    const laterHistory = setCurrentProject(later);
    expect(change.revert()).toBe(false);
    expect(seen()).toEqual({
      project: later,
      history: laterHistory,
      open: { project: later, history: laterHistory },
      belongs: true,
    });
  });

  it("drops the replaced history once the replacement is kept", () => {
    const oldHistory = setCurrentProject(editor())!;
    openEditor(editor()).keep();
    oldHistory.push(floorOp("F", { name: "a" }, { name: "b" }));
    oldHistory.flush();
    expect(oldHistory.items).toEqual([]);
  });

  it("keeps its editor when the history is made anew", () => {
    const open = editor();
    setCurrentProject(open);
    const next = createHistory();
    expect(seen()).toEqual({ project: open, history: next, open: { project: open, history: next }, belongs: true });
  });

  it("shows no editor beside a history made for another project", () => {
    setCurrentProject(editor());
    const other = { filePath: "/other.tw", twData: createDefaultProject() };
    const history = createHistory({ project: other });
    expect(seen()).toEqual({ project: undefined, history, open: undefined, belongs: false });
  });

  it("is none once closed: neither editor nor history", () => {
    const history = setCurrentProject(editor())!;
    expect(closeProject()).toBeDefined();
    expect(seen()).toEqual({ project: undefined, history: undefined, open: undefined, belongs: true });
    history.push(floorOp("F", { name: "a" }, { name: "b" }));
    history.flush();
    expect(history.items).toEqual([]);
  });
});
