import {
  addRecentProject,
  confirmDiscardChanges,
  createProject,
  destroyProject,
  installProjectFiles,
  newProject,
  OPEN_FAILED,
  openAppStore,
  openProject,
  readRecentProjects,
  SAVE_FAILED,
  forgetAppStore,
  withProjectExtension,
} from "./files";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { getProject, setCurrentProject } from "../editor/current-project";
import type { ProjectEditor } from "../editor/project-editor";
import { AppEvents, eventBus } from "../platform/events";
import { registerWidgets } from "../widgets";
import { createDefaultProject, type Floor, type Locator, type ProjectDocument } from "../project/document";
import { createHistory, getHistory, type ProjectHistory } from "../project/history";
import { takeProjectText } from "../project/project-text";
import { floorOp } from "../project/ops";
import { requestWindowClose } from "./titlebar/window-controls";

// What committing the property field being typed in does; nothing unless a
// case says so.
const pending = vi.hoisted(() => ({ commit: () => {} }));
vi.mock("./editors", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./editors")>()),
  commitPendingEdit: () => pending.commit(),
}));

// The drawing needs a real canvas; the flows only need its life cycle.
const editorModule = vi.hoisted(() => {
  class FakeEditor {
    static made: FakeEditor[] = [];
    static failOpen: (document: { name?: string }) => boolean = () => false;
    // Called as a floor starts to be drawn.
    static drawing: () => void = () => {};
    filePath = "";
    destroyed = false;
    opened: unknown[] = [];
    constructor(public twData: { name?: string }) {
      FakeEditor.made.push(this);
    }
    async openFloor(floor: unknown): Promise<void> {
      FakeEditor.drawing();
      if (FakeEditor.failOpen(this.twData)) throw new Error("cannot draw this floor");
      this.opened.push(floor);
    }
    destroy(): void {
      this.destroyed = true;
    }
  }
  return { ProjectEditor: FakeEditor, stageSize: () => ({ width: 0, height: 0 }) };
});
vi.mock("../editor/project-editor", () => editorModule);
type FakeEditor = InstanceType<typeof editorModule.ProjectEditor>;
const FakeEditor = editorModule.ProjectEditor;

// ---- a fake native side: commands and the shell's operations -------------------

type DialogAnswer = string | null | Error;

interface FakeNative {
  // Project files on the fake disk: path -> project text.
  disk: Map<string, string>;
  failingWrites: Set<string>;
  // Commands (not shell operations) in the order called.
  commands: [string, Record<string, unknown>][];
  // Queued dialog answers, and the dialogs asked for.
  answers: DialogAnswer[];
  dialogs: [string, Record<string, unknown>][];
  // The store file's entries.
  stored: Record<string, unknown>;
  saves: number;
  loads: number;
  storeFails: boolean;
}

let native: FakeNative;

async function fakeInvoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const path = String(args["path"]);
  if (!name.startsWith("shell:")) native.commands.push([name, args]);
  switch (name) {
    case "save_tw":
      if (native.failingWrites.has(path)) throw "Permission denied (os error 13)";
      native.disk.set(path, String(args["data"]));
      return null;
    case "open_tw": {
      const text = native.disk.get(path);
      if (text === undefined) throw "No such file or directory (os error 2)";
      return text;
    }
    case "shell:dialog|open":
    case "shell:dialog|save": {
      native.dialogs.push([name.slice("shell:dialog|".length), args]);
      const answer = native.answers.shift();
      if (answer instanceof Error) throw answer.message;
      if (answer === undefined) throw "no answer queued";
      return answer;
    }
    case "shell:path|resolve_directory":
      if (args["directory"] !== "document") throw "unexpected folder";
      return "/home/u/Documents";
    case "shell:path|join":
      return (args["paths"] as string[]).join("/");
    case "shell:store|load": {
      native.loads += 1;
      if (native.storeFails) throw `cannot load ${path}`;
      const defaults = args["defaults"] as Record<string, unknown>;
      for (const [key, value] of Object.entries(defaults)) if (!(key in native.stored)) native.stored[key] = value;
      return path;
    }
    case "shell:store|get": {
      const key = String(args["key"]);
      return { exists: key in native.stored, value: native.stored[key] ?? null };
    }
    case "shell:store|set":
      if (native.storeFails) throw "store write failed";
      native.stored[String(args["key"])] = args["value"];
      return null;
    case "shell:store|save":
      if (native.storeFails) throw "store save failed";
      native.saves += 1;
      return null;
    default:
      throw `Command ${name} not found`;
  }
}

let refreshes: number;
eventBus.on(AppEvents.TITLEBAR_REFRESH_RECENT_PROJECTS, () => void (refreshes += 1));

// ---- helpers ------------------------------------------------------------------

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise<void>((resolve) => setTimeout(resolve, 0));
};

function startPage(): { editor: FakeEditor; history: ProjectHistory } {
  void createProject();
  const history = createHistory({ project: getProject()!, apply: () => {} });
  return { editor: getProject() as unknown as FakeEditor, history };
}

function current(): { editor: FakeEditor | undefined; history: ProjectHistory | undefined } {
  return { editor: getProject() as unknown as FakeEditor | undefined, history: getHistory() };
}

function edit(history = getHistory()!): void {
  history.push(floorOp("F", { name: "before" }, { name: "after" }));
  history.flush();
}

// The default project with its first floor changed by `change`.
function brokenFloor(
  change: (floor: Partial<Omit<Floor, "locators">> & { locators: Partial<Locator>[] }) => void,
): ProjectDocument {
  const document = createDefaultProject();
  change(document.floors[0]!);
  return document;
}

function projectFile(document: object): string {
  return JSON.stringify(document);
}

function message(): string | undefined {
  return document.querySelector("qz-modal .content qz-i18n")?.getAttribute("key") ?? undefined;
}

function click(id: string): void {
  const button = document.querySelector<HTMLElement>(`qz-modal #${id}`);
  if (!button) throw new Error(`no ${id} button on screen`);
  button.click();
}

beforeAll(() => {
  registerWidgets();
  installProjectFiles();
});

beforeEach(() => {
  native = {
    disk: new Map(),
    failingWrites: new Set(),
    commands: [],
    answers: [],
    dialogs: [],
    stored: {},
    saves: 0,
    loads: 0,
    storeFails: false,
  };
  refreshes = 0;
  FakeEditor.made = [];
  FakeEditor.failOpen = () => false;
  FakeEditor.drawing = () => {};
  window.__tarnwick = {
    platform: "linux",
    invoke: vi.fn(fakeInvoke),
    // The shell joins the parts into the argument `key`.
    invokeWithText: vi.fn((name: string, args: Record<string, unknown>, key: string, parts: readonly string[]) =>
      fakeInvoke(name, { ...args, [key]: parts.join("") }),
    ),
    listen: vi.fn(async () => () => {}),
  };
  forgetAppStore();
  setCurrentProject(undefined);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

// ---- tests ---------------------------------------------------------------------

describe("project text", () => {
  it("is the document as compact JSON", async () => {
    const document = createDefaultProject();
    document.name = "Étage — 東京";
    const text = (await takeProjectText(document).parts()).join("");
    expect(text).toBe(JSON.stringify(document));
    expect(text).not.toMatch(/\n|": |, "/);
    expect(JSON.parse(text)).toEqual(document);
  });
});

describe("the unsaved-changes prompt", () => {
  it("answers at once while the project is clean", async () => {
    startPage();
    expect(await confirmDiscardChanges()).toBe(true);
    expect(document.querySelector("qz-modal")).toBeNull();
  });

  it("asks with Cancel, Discard and Save, in that order", () => {
    startPage();
    edit();
    void confirmDiscardChanges();
    expect(message()).toBe("titlebar-save-alert-message");
    const buttons = [...document.querySelectorAll("qz-modal .footer button")];
    expect(buttons.map((b) => [b.id, b.className])).toEqual([
      ["Cancel", ""],
      ["Discard", "danger"],
      ["Save", "primary"],
    ]);
    click("Cancel");
  });

  const cases: {
    name: string;
    filePath: string;
    button: string;
    answers?: DialogAnswer[];
    failWrite?: boolean;
    result: boolean;
    dirtyAfter: boolean;
    shown?: string;
  }[] = [
    { name: "Cancel", filePath: "/p/a.tw", button: "Cancel", result: false, dirtyAfter: true },
    { name: "Discard", filePath: "/p/a.tw", button: "Discard", result: true, dirtyAfter: true },
    { name: "Save that succeeds", filePath: "/p/a.tw", button: "Save", result: true, dirtyAfter: false },
    {
      name: "Save that fails",
      filePath: "/p/a.tw",
      button: "Save",
      failWrite: true,
      result: false,
      dirtyAfter: true,
      shown: SAVE_FAILED,
    },
    {
      name: "untitled Save cancelled in its dialog",
      filePath: "",
      button: "Save",
      answers: [null],
      result: false,
      dirtyAfter: true,
    },
    {
      name: "untitled Save through Save As",
      filePath: "",
      button: "Save",
      answers: ["/p/new"],
      result: true,
      dirtyAfter: false,
    },
  ];

  it.each(cases)("$name", async ({ filePath, button, answers, failWrite, result, dirtyAfter, shown }) => {
    const { editor, history } = startPage();
    editor.filePath = filePath;
    edit(history);
    if (failWrite) native.failingWrites.add(filePath);
    native.answers.push(...(answers ?? []));
    const answer = confirmDiscardChanges();
    click(button);
    expect(await answer).toBe(result);
    await settle();
    expect(history.dirty()).toBe(dirtyAfter);
    expect(document.querySelector("qz-modal .content qz-i18n[key='titlebar-save-alert-message']")).toBeNull();
    expect(message()).toBe(shown);
    expect(native.answers).toEqual([]);
  });

  it("is shared by everyone who asks while it is open", async () => {
    startPage();
    edit();
    const first = confirmDiscardChanges();
    const second = confirmDiscardChanges();
    expect(document.querySelectorAll("qz-modal").length).toBe(1);
    click("Discard");
    expect(await first).toBe(true);
    expect(await second).toBe(true);
  });
});

describe("text typed into a property field and not yet committed", () => {
  // The field commits what it holds when asked, as the property editors do.
  let typing: boolean;
  beforeAll(() => {
    pending.commit = () => {
      if (!typing) return;
      typing = false;
      edit();
    };
  });
  afterAll(() => {
    pending.commit = () => {};
  });

  const flows: [string, () => Promise<boolean>][] = [
    ["New Project", () => newProject()],
    ["Open", () => openProject()],
    ["Open Recent", () => openProject("/p/recent.tw")],
    ["closing the window", () => requestWindowClose()],
  ];

  it.each(flows)("is committed before %s asks, so the prompt appears and Cancel keeps it", async (_name, flow) => {
    const before = startPage();
    typing = true;
    const asked = flow();
    expect(message()).toBe("titlebar-save-alert-message");
    expect(before.history.dirty()).toBe(true);
    click("Cancel");
    expect(await asked).toBe(false);
    expect(current()).toEqual(before);
    expect(native.dialogs).toEqual([]);
  });
});

describe("new project", () => {
  it("asks nothing on a clean project and replaces editor and history", async () => {
    const before = startPage();
    expect(await newProject()).toBe(true);
    const after = current();
    expect(before.editor.destroyed).toBe(true);
    expect(after.editor).not.toBe(before.editor);
    expect(after.history).not.toBe(before.history);
    expect(after.history!.project).toBe(after.editor);
    expect(after.editor!.filePath).toBe("");
    expect(after.editor!.opened).toEqual([(after.editor!.twData as ProjectDocument).floors[0]]);
    expect(after.history!.dirty()).toBe(false);
  });

  it("keeps everything when the prompt is cancelled", async () => {
    const before = startPage();
    edit(before.history);
    const made = newProject();
    click("Cancel");
    expect(await made).toBe(false);
    expect(current()).toEqual(before);
    expect(before.editor.destroyed).toBe(false);
  });

  it("drops the file path of the project it replaces", async () => {
    const { editor } = startPage();
    editor.filePath = "/p/a.tw";
    await newProject();
    expect(getProject()!.filePath).toBe("");
  });
});

describe("save as", () => {
  it.each([
    ["p", "p.tw"],
    ["/p/p.tw", "/p/p.tw"],
    ["/p/p.TW", "/p/p.TW.tw"],
    ["/p/p.tw.bak", "/p/p.tw.bak.tw"],
  ])("writes %s as %s", async (chosen, written) => {
    expect(withProjectExtension(chosen)).toBe(written);
    const { editor, history } = startPage();
    edit(history);
    native.answers.push(chosen);
    expect(await history.saveAs()).toBe(true);
    expect(native.disk.get(written)).toBe(JSON.stringify(editor.twData));
    expect(editor.filePath).toBe(written);
    expect(history.dirty()).toBe(false);
  });

  it("proposes Untitled Project.tw in the documents folder without a filter, whatever the file", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/elsewhere/old.tw";
    native.answers.push(null);
    await history.saveAs();
    expect(native.dialogs).toEqual([
      ["save", { title: null, default_path: "/home/u/Documents/Untitled Project.tw", filters: [] }],
    ]);
  });

  it("changes nothing when its dialog is cancelled", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    native.answers.push(null);
    expect(await history.saveAs()).toBe(false);
    expect(editor.filePath).toBe("/p/a.tw");
    expect(history.dirty()).toBe(true);
    expect(native.commands).toEqual([]);
    expect(message()).toBeUndefined();
    expect(native.saves).toBe(0);
  });

  it("keeps the old path and the saved mark when the write fails", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    native.failingWrites.add("/p/b.tw");
    native.answers.push("/p/b.tw");
    expect(await history.saveAs()).toBe(false);
    expect(editor.filePath).toBe("/p/a.tw");
    expect(history.dirty()).toBe(true);
    expect(message()).toBe(SAVE_FAILED);
  });

  it("treats a failing dialog as a failed save", async () => {
    const { history } = startPage();
    native.answers.push(new Error("portal gone"));
    expect(await history.saveAs()).toBe(false);
    expect(message()).toBe(SAVE_FAILED);
  });
});

describe("save", () => {
  it("writes to the project's file and moves it to the front of the recent list", async () => {
    native.stored.recentProjects = ["/p/x.tw", "/p/a.tw"];
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    expect(await history.save()).toBe(true);
    expect(native.commands).toEqual([["save_tw", { path: "/p/a.tw", data: JSON.stringify(editor.twData) }]]);
    expect(native.stored.recentProjects).toEqual(["/p/a.tw", "/p/x.tw"]);
    expect(native.saves).toBe(1);
    expect(refreshes).toBe(1);
    expect(native.dialogs).toEqual([]);
  });

  it("asks for a path through Save As when the project has none", async () => {
    const { editor, history } = startPage();
    native.answers.push("/p/first");
    expect(await history.save()).toBe(true);
    expect(editor.filePath).toBe("/p/first.tw");
    expect(native.dialogs.map(([kind]) => kind)).toEqual(["save"]);
  });

  it("shows the failure, not the native text, and keeps the saved mark", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    native.failingWrites.add("/p/a.tw");
    expect(await history.save()).toBe(false);
    expect(history.dirty()).toBe(true);
    expect(message()).toBe(SAVE_FAILED);
    expect(document.body.textContent).not.toContain("Permission denied");
    expect(console.error).toHaveBeenCalledWith(SAVE_FAILED, "Permission denied (os error 13)");
    const ok = document.querySelector<HTMLElement>("qz-modal #OK")!;
    expect(ok.className).toBe("primary");
    ok.click();
    expect(document.querySelector("qz-modal")).toBeNull();
  });

  it("keeps the saved mark but reports a failed recent-list update", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    native.storeFails = true;
    expect(await history.save()).toBe(false);
    expect(native.disk.has("/p/a.tw")).toBe(true);
    expect(history.dirty()).toBe(false);
    expect(message()).toBe(SAVE_FAILED);
  });

  it("saves the state at the moment of the save, not later edits", async () => {
    const { editor, history } = startPage();
    editor.filePath = "/p/a.tw";
    edit(history);
    const saving = history.save();
    edit(history);
    expect(await saving).toBe(true);
    expect(history.dirty()).toBe(true);
  });
});

describe("recent list", () => {
  it("after Save As to A then B holds B first and no A", async () => {
    native.stored.recentProjects = ["/p/x.tw"];
    const { history } = startPage();
    native.answers.push("/p/A", "/p/B");
    await history.saveAs();
    expect(native.stored.recentProjects).toEqual(["/p/A.tw", "/p/x.tw"]);
    await history.saveAs();
    expect(native.stored.recentProjects).toEqual(["/p/B.tw", "/p/x.tw"]);
  });

  it("after an open holds the opened file first, once", async () => {
    native.stored.recentProjects = ["/p/x.tw", "/p/c.tw", "/p/y.tw"];
    native.disk.set("/p/c.tw", projectFile(createDefaultProject()));
    startPage();
    expect(await openProject("/p/c.tw")).toBe(true);
    expect(native.stored.recentProjects).toEqual(["/p/c.tw", "/p/x.tw", "/p/y.tw"]);
  });

  it.each([
    ["a text", "oops"],
    ["a number", 7],
    ["an object", { a: 1 }],
    ["null", null],
  ])("treats %s in the store as an empty list", async (_, value) => {
    native.stored.recentProjects = value;
    expect(await readRecentProjects()).toEqual([]);
    await addRecentProject("/p/a.tw");
    expect(native.stored.recentProjects).toEqual(["/p/a.tw"]);
  });

  it("keeps the paths of a stored list that holds other entries too", async () => {
    native.stored.recentProjects = ["/a/site.tw", 5, "/x/keep-me.tw"];
    expect(await readRecentProjects()).toEqual(["/a/site.tw", "/x/keep-me.tw"]);
    native.disk.set("/p/c.tw", projectFile(createDefaultProject()));
    startPage();
    expect(await openProject("/p/c.tw")).toBe(true);
    expect(native.stored.recentProjects).toEqual(["/p/c.tw", "/a/site.tw", "/x/keep-me.tw"]);
  });

  it("has no length limit and keeps entries of missing files", async () => {
    const many = Array.from({ length: 50 }, (_, i) => `/p/${i}.tw`);
    native.stored.recentProjects = many;
    await addRecentProject("/p/new.tw");
    expect(native.stored.recentProjects).toEqual(["/p/new.tw", ...many]);
    startPage();
    expect(await openProject("/p/3.tw")).toBe(false);
    expect(native.stored.recentProjects).toEqual(["/p/new.tw", ...many]);
  });

  it("opens the store once, with automatic saving off and an empty default list", async () => {
    await readRecentProjects();
    await addRecentProject("/p/a.tw");
    const loads = vi.mocked(window.__tarnwick!.invoke).mock.calls.filter(([name]) => name === "shell:store|load");
    expect(loads).toEqual([
      ["shell:store|load", { path: "store.json", defaults: { recentProjects: [] }, auto_save: false }],
    ]);
    expect(await openAppStore()).toBe(await openAppStore());
  });

  it("tries the store again after it failed to open", async () => {
    native.storeFails = true;
    await expect(readRecentProjects()).rejects.toThrow("cannot load store.json");
    native.storeFails = false;
    expect(await readRecentProjects()).toEqual([]);
    expect(native.loads).toBe(2);
  });
});

describe("open", () => {
  const floor = (name: string): Floor => ({ ...createDefaultProject().floors[0]!, name });

  it("opens a chosen file: editor, first floor, history, path, recent list", async () => {
    const document = { ...createDefaultProject(), floors: [floor("one"), floor("two")] };
    native.disk.set("/p/c.tw", projectFile(document));
    const before = startPage();
    native.answers.push("/p/c.tw");
    expect(await openProject()).toBe(true);
    expect(native.dialogs).toEqual([
      [
        "open",
        {
          title: null,
          default_path: "/home/u/Documents",
          filters: [{ name: "TW files", extensions: ["tw"] }],
          multiple: false,
          directory: false,
          recursive: false,
        },
      ],
    ]);
    const after = current();
    expect(before.editor.destroyed).toBe(true);
    expect(after.editor!.twData).toEqual(document);
    expect(after.editor!.filePath).toBe("/p/c.tw");
    expect(after.editor!.opened).toEqual([document.floors[0]]);
    expect(after.history!.project).toBe(after.editor);
    expect(after.history!.dirty()).toBe(false);
    expect(native.stored.recentProjects).toEqual(["/p/c.tw"]);
  });

  it("makes the opened editor and its own history the open project together, before its floor is drawn", async () => {
    native.disk.set("/p/c.tw", projectFile(createDefaultProject()));
    const before = startPage();
    const seen: [boolean, boolean][] = [];
    FakeEditor.drawing = () =>
      void seen.push([current().editor !== before.editor, getHistory()?.project === getProject()]);
    expect(await openProject("/p/c.tw")).toBe(true);
    expect(seen).toEqual([[true, true]]);
  });

  it("opens a document without floors to an empty drawing and an empty edit area", async () => {
    const edits: unknown[][] = [];
    eventBus.on(AppEvents.TITLEBAR_EDIT, (...args) => void edits.push(args));
    native.disk.set("/p/empty.tw", projectFile({ id: "x", name: "n", floors: [] }));
    startPage();
    expect(await openProject("/p/empty.tw")).toBe(true);
    expect(current().editor!.opened).toEqual([]);
    expect(edits).toEqual([["floor", undefined]]);
  });

  it("skips the dialog for a path from the recent list", async () => {
    native.disk.set("/p/c.tw", projectFile(createDefaultProject()));
    startPage();
    await openProject("/p/c.tw");
    expect(native.dialogs).toEqual([]);
  });

  it("changes nothing, and shows nothing, when the dialog is cancelled", async () => {
    const before = startPage();
    native.answers.push(null);
    expect(await openProject()).toBe(false);
    expect(current()).toEqual(before);
    expect(message()).toBeUndefined();
  });

  it("asks first about unsaved changes and stops on Cancel", async () => {
    const before = startPage();
    edit(before.history);
    const opening = openProject("/p/c.tw");
    click("Cancel");
    expect(await opening).toBe(false);
    expect(native.commands).toEqual([]);
  });

  const failures: [string, () => void][] = [
    ["a missing file", () => {}],
    ["a text that is not JSON", () => native.disk.set("/p/c.tw", "not json {")],
    ["JSON that is not an object", () => native.disk.set("/p/c.tw", "[1, 2]")],
    ["an object without floors", () => native.disk.set("/p/c.tw", projectFile({ id: "x", name: "n" }))],
    ["floors that are not a list", () => native.disk.set("/p/c.tw", JSON.stringify({ floors: { a: 1 } }))],
    ["a floor that is not a record", () => native.disk.set("/p/c.tw", JSON.stringify({ floors: [3] }))],
    [
      "a floor without origin",
      () => native.disk.set("/p/c.tw", projectFile(brokenFloor((floor) => delete floor.origin))),
    ],
    [
      "a floor whose width is a text",
      () => native.disk.set("/p/c.tw", projectFile(brokenFloor((floor) => Object.assign(floor, { width: "30" })))),
    ],
    [
      "a locator without position",
      () => native.disk.set("/p/c.tw", projectFile(brokenFloor((floor) => delete floor.locators[0]!.position))),
    ],
    [
      "a failing dialog",
      () => {
        native.answers.push(new Error("portal gone"));
      },
    ],
  ];

  it.each(failures)("of %s keeps the editor and history", async (what, arrange) => {
    arrange();
    const before = startPage();
    edit(before.history);
    before.editor.filePath = "/p/mine.tw";
    const opening = what === "a failing dialog" ? openProject() : openProject("/p/c.tw");
    click("Discard");
    expect(await opening).toBe(false);
    expect(current()).toEqual(before);
    expect(before.editor.destroyed).toBe(false);
    expect(before.editor.filePath).toBe("/p/mine.tw");
    expect(before.history.dirty()).toBe(true);
    expect(message()).toBe(OPEN_FAILED);
    expect(document.body.textContent).not.toContain("os error");
    expect(native.stored.recentProjects ?? []).toEqual([]);
  });

  it("keeps the open project, its history and file when drawing the opened one fails", async () => {
    native.disk.set("/p/c.tw", projectFile({ ...createDefaultProject(), name: "cannot draw" }));
    FakeEditor.failOpen = (document) => document.name === "cannot draw";
    const before = startPage();
    edit(before.history);
    before.editor.filePath = "/p/mine.tw";
    const twData = before.editor.twData;
    const opening = openProject("/p/c.tw");
    click("Discard");
    expect(await opening).toBe(false);
    await settle();
    expect(message()).toBe(OPEN_FAILED);
    expect(current()).toEqual(before);
    expect(FakeEditor.made.filter((e) => !e.destroyed)).toEqual([before.editor]);
    expect([before.editor.twData, before.editor.filePath]).toEqual([twData, "/p/mine.tw"]);
    expect([before.history.project, before.history.dirty(), before.history.canUndo()]).toEqual([
      before.editor,
      true,
      true,
    ]);
    expect(native.stored.recentProjects ?? []).toEqual([]);
  });

  it("reports a failed recent-list update although the project is open", async () => {
    native.disk.set("/p/c.tw", projectFile(createDefaultProject()));
    startPage();
    native.storeFails = true;
    expect(await openProject("/p/c.tw")).toBe(false);
    expect(current().editor!.filePath).toBe("/p/c.tw");
    expect(message()).toBe(OPEN_FAILED);
  });

  it("round-trips what save wrote", async () => {
    const { editor, history } = startPage();
    (editor.twData as ProjectDocument).name = "Étage — 東京";
    native.answers.push("/p/round");
    await history.saveAs();
    await newProject();
    expect(await openProject("/p/round.tw")).toBe(true);
    expect(getProject()!.twData).toEqual(editor.twData);
  });
});

describe("destroy", () => {
  it("drops the current editor and leaves none", () => {
    const { editor } = startPage();
    destroyProject();
    expect(editor.destroyed).toBe(true);
    expect(getProject()).toBeUndefined();
    destroyProject();
  });

  it("is what the editor module sees as current", () => {
    startPage();
    expect(getProject()).toBeInstanceOf(FakeEditor as unknown as typeof ProjectEditor);
  });
});
