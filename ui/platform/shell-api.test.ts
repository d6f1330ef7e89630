// The shell's global script interface (src/shell/services/scripts/*.js) and
// the page's services client are two writings of the same operations, both
// typed by shell-api.d.ts. Each script runs here as the shell runs it: as the
// body of a function given the bridge, `invoke` bound to its service and the
// facts the shell hands it (`values`), on the same fake bridge as the client.
// For every member both send the same calls and give the same answers, apart
// from the differences that shell-api.d.ts lists. The member lists below are
// checked against the types when the tests compile, and against the scripts
// and the client when they run.
import { beforeEach, describe, expect, it, vi } from "vitest";
import bridgeScript from "../../src/shell/gtk/bridge.js?raw";
import appScript from "../../src/shell/services/scripts/app.js?raw";
import clipboardScript from "../../src/shell/services/scripts/clipboard.js?raw";
import dialogScript from "../../src/shell/services/scripts/dialog.js?raw";
import fsScript from "../../src/shell/services/scripts/fs.js?raw";
import openerScript from "../../src/shell/services/scripts/opener.js?raw";
import osScript from "../../src/shell/services/scripts/os.js?raw";
import pathScript from "../../src/shell/services/scripts/path.js?raw";
import storeScript from "../../src/shell/services/scripts/store.js?raw";
import windowScript from "../../src/shell/services/scripts/window.js?raw";
import * as client from "./services";
import type {
  AppService,
  ClipboardService,
  DialogService,
  FsService,
  NativeBridge,
  OpenerService,
  OsService,
  PageApp,
  PageOs,
  PathService,
  Store,
  StoreService,
  TarnwickShell,
  WindowService,
} from "./shell-api";

type Names<T> = Record<keyof T, true>;

const BRIDGE_MEMBERS = {
  invoke: true,
  invokeWithText: true,
  listen: true,
  platform: true,
} satisfies Names<NativeBridge>;

const STORE_MEMBERS = {
  path: true,
  get: true,
  set: true,
  has: true,
  delete: true,
  clear: true,
  reset: true,
  keys: true,
  values: true,
  entries: true,
  length: true,
  reload: true,
  save: true,
} satisfies Names<Store>;

const WINDOW_MEMBERS = {
  label: true,
  close: true,
  minimize: true,
  maximize: true,
  unmaximize: true,
  toggleMaximize: true,
  startDragging: true,
  title: true,
  theme: true,
  scaleFactor: true,
  innerPosition: true,
  outerPosition: true,
  innerSize: true,
  outerSize: true,
  cursorPosition: true,
  availableMonitors: true,
  currentMonitor: true,
  primaryMonitor: true,
  monitorFromPoint: true,
  allWindows: true,
  isAlwaysOnTop: true,
  isClosable: true,
  isDecorated: true,
  isEnabled: true,
  isFocused: true,
  isFullscreen: true,
  isMaximizable: true,
  isMaximized: true,
  isMinimizable: true,
  isMinimized: true,
  isResizable: true,
  isVisible: true,
} satisfies Names<WindowService>;

const APP_MEMBERS = {
  getName: true,
  getVersion: true,
  getIdentifier: true,
  getShellVersion: true,
  getBundleType: true,
} satisfies Names<AppService>;

const MEMBERS = {
  store: { load: true, getStore: true } satisfies Names<StoreService>,
  dialog: { open: true, save: true, ask: true, confirm: true, message: true } satisfies Names<DialogService>,
  fs: {
    exists: true,
    readFile: true,
    readTextFile: true,
    readTextFileLines: true,
    mkdir: true,
    readDir: true,
  } satisfies Names<FsService>,
  path: {
    sep: true,
    delimiter: true,
    resolveDirectory: true,
    homeDir: true,
    documentDir: true,
    desktopDir: true,
    downloadDir: true,
    pictureDir: true,
    tempDir: true,
    appDataDir: true,
    appConfigDir: true,
    appCacheDir: true,
    join: true,
    resolve: true,
    normalize: true,
    basename: true,
    dirname: true,
    extname: true,
    isAbsolute: true,
  } satisfies Names<PathService>,
  clipboard: { writeText: true } satisfies Names<ClipboardService>,
  window: WINDOW_MEMBERS,
  os: {
    platform: true,
    arch: true,
    family: true,
    type: true,
    version: true,
    exeExtension: true,
    eol: true,
    locale: true,
  } satisfies Names<OsService>,
  opener: { openUrl: true, revealItemInDir: true } satisfies Names<OpenerService>,
  app: APP_MEMBERS,
} satisfies Record<keyof TarnwickShell, object>;

// Members of the global that the page's client does not have.
const ONLY_ON_THE_GLOBAL: Partial<Record<keyof TarnwickShell, string[]>> = { os: ["eol"], app: ["getBundleType"] };

// The os facts that the global answers from the shell's facts and the client
// asks the shell for, with the name of the fact (which is the operation's).
const OS_FACTS = {
  arch: "arch",
  family: "family",
  type: "os_type",
  version: "version",
  exeExtension: "exe_extension",
} satisfies Record<Exclude<keyof PageOs, "platform" | "locale">, string>;

const OS_VALUES = {
  platform: "linux",
  arch: "x86_64",
  family: "unix",
  os_type: "linux",
  version: "6.1.0",
  exe_extension: "",
  eol: "\n",
};

const SCRIPTS: Record<keyof TarnwickShell, string> = {
  store: storeScript,
  dialog: dialogScript,
  fs: fsScript,
  path: pathScript,
  clipboard: clipboardScript,
  window: windowScript,
  os: osScript,
  opener: openerScript,
  app: appScript,
};

// ---- one fake bridge for the scripts and the client ---------------------------------

let calls: [string, unknown][] = [];
const ANSWERS: Record<string, unknown> = {
  "shell:store|load": "store.json",
  "shell:store|get_store": "store.json",
  "shell:store|get": { exists: true, value: ["/a.tw"] },
  "shell:dialog|open": ["/home/a/plan.tw", "/home/a/old.tw"],
  "shell:dialog|ask": true,
  "shell:fs|read_file": { url: "tarnwick://localhost/__file/abc", size: 3 },
  "shell:fs|read_dir": [{ name: "a.tw", is_directory: false, is_file: true, is_symlink: false }],
  "shell:path|join": "/home/a/b.tw",
  "shell:os|locale": "zh-CN",
  "shell:window|title": "Tarnwick",
};

const fake: NativeBridge = {
  platform: "linux",
  invoke: async (name, args) => {
    calls.push([name, args]);
    return name in ANSWERS ? structuredClone(ANSWERS[name]) : null;
  },
  invokeWithText: async () => null,
  listen: async () => () => {},
};

// The shell's wrapping of one service's script, as scripts.cpp writes it.
function runScript(service: keyof TarnwickShell): unknown {
  const invoke = (operation: string, args: unknown) =>
    fake.invoke(`shell:${service}|${operation}`, args as Record<string, unknown>);
  // eslint-disable-next-line @typescript-eslint/no-implied-eval -- the shell runs each script as a function body
  const body = new Function("bridge", "invoke", "values", SCRIPTS[service]) as (...a: unknown[]) => unknown;
  return Object.freeze(body(fake, invoke, OS_VALUES));
}

const global = Object.fromEntries(
  (Object.keys(SCRIPTS) as (keyof TarnwickShell)[]).map((service) => [service, runScript(service)]),
) as unknown as TarnwickShell;

// The client's member for each member of the global.
const page = {
  store: client.store,
  dialog: client.dialog,
  fs: client.fs,
  path: client.path,
  clipboard: client.clipboard,
  window: client.appWindow,
  os: client.os,
  opener: client.opener,
  app: client.app,
} satisfies Record<keyof TarnwickShell, unknown>;

beforeEach(() => {
  calls = [];
  window.__tarnwick = fake;
  vi.stubGlobal("fetch", async () => new Response(new Uint8Array([1, 2, 255])));
});

// The object with every member read recorded in `read`.
function watched<T extends object>(api: T, read: Set<string>): T {
  return new Proxy(api, {
    get(target, name, receiver) {
      if (typeof name === "string") read.add(name);
      return Reflect.get(target, name, receiver) as unknown;
    },
  });
}

// Runs `use` on the global's member and on the client's, and answers what
// each sent and gave, and which members `use` read.
async function bothWays<T extends object>(
  globalApi: T,
  pageApi: T,
  use: (api: T) => Promise<unknown[]>,
): Promise<{ global: unknown; page: unknown; read: Set<string> }> {
  const read = new Set<string>();
  calls = [];
  const globalAnswers = await use(watched(globalApi, read));
  const globalCalls = calls;
  calls = [];
  const pageAnswers = await use(watched(pageApi, read));
  return { global: [globalCalls, globalAnswers], page: [calls, pageAnswers], read };
}

const names = (members: object) => Object.keys(members).sort();

// ---- every member, called once each way ---------------------------------------------

// What the global and the client have in common.
type Common = Omit<TarnwickShell, "os" | "app"> & { os: Pick<OsService, "platform" | "locale">; app: PageApp };

const callAll = async (api: object, skip: string[] = []) => {
  const answers: unknown[] = [];
  for (const name of Object.keys(api).sort()) {
    if (skip.includes(name)) continue;
    const member = (api as Record<string, unknown>)[name];
    answers.push(typeof member === "function" ? await (member as () => Promise<unknown>)() : member);
  }
  return answers;
};

const EXERCISES: { [K in keyof TarnwickShell]: (api: Common[K]) => Promise<unknown[]> } = {
  store: async (s) => {
    const loaded = await s.load("store.json", { defaults: { recentProjects: [] }, autoSave: true });
    const plain = await s.load("other.json");
    const found = await s.getStore("store.json");
    return [loaded.path, plain.path, found?.path];
  },
  dialog: async (d) => [
    await d.open({ title: "Open", defaultPath: "/home/a", filters: [{ name: "TW files", extensions: ["tw"] }] }),
    await d.open({ multiple: true, directory: true, recursive: true }),
    await d.open(),
    await d.save({ defaultPath: "/home/a/Untitled Project.tw", filters: [] }),
    await d.save(),
    await d.ask("Sure?", "Tarnwick"),
    await d.confirm("Discard?", { title: "Tarnwick", kind: "warning", okLabel: "Yes", cancelLabel: "No" }),
    await d.message("Saved"),
  ],
  fs: async (f) => [
    await f.exists("/home/a/plan.tw"),
    await f.readFile("/home/a/plan.png"),
    await f.readTextFile("/home/a/notes.txt"),
    await f.readTextFileLines("/home/a/notes.txt"),
    await f.mkdir("/home/a/new"),
    await f.mkdir("/home/a/new/deeper", { recursive: true }),
    await f.readDir("/home/a"),
  ],
  path: async (p) => [
    p.sep,
    p.delimiter,
    await p.resolveDirectory("app_data"),
    await p.homeDir(),
    await p.documentDir(),
    await p.desktopDir(),
    await p.downloadDir(),
    await p.pictureDir(),
    await p.tempDir(),
    await p.appDataDir(),
    await p.appConfigDir(),
    await p.appCacheDir(),
    await p.join("/home/a", "b.tw"),
    await p.resolve("a", "..", "b"),
    await p.normalize("/home/a/../b"),
    await p.basename("/home/a/b.tw", ".tw"),
    await p.basename("/home/a/b.tw"),
    await p.dirname("/home/a/b.tw"),
    await p.extname("/home/a/b.tw"),
    await p.isAbsolute("b.tw"),
  ],
  clipboard: async (c) => [await c.writeText("a1b2c3d4e5f6")],
  window: async (w) => [...(await callAll(w, ["monitorFromPoint"])), await w.monitorFromPoint(10, 20)],
  os: async (o) => [o.platform(), await o.locale()],
  opener: async (o) => [await o.openUrl("https://example.com"), await o.revealItemInDir("/home/a/b.tw")],
  app: async (a) => [await a.getName(), await a.getVersion(), await a.getIdentifier(), await a.getShellVersion()],
};

describe("the shell's global interface and the page's client", () => {
  it("have the members their types give", () => {
    for (const service of Object.keys(MEMBERS) as (keyof TarnwickShell)[]) {
      const all = names(MEMBERS[service]);
      const onlyGlobal = ONLY_ON_THE_GLOBAL[service] ?? [];
      expect(names(global[service]), service).toEqual(all);
      expect(names(page[service]), service).toEqual(all.filter((name) => !onlyGlobal.includes(name)));
    }
  });

  it.each(Object.keys(EXERCISES) as (keyof TarnwickShell)[])(
    "%s: send the same calls and give the same answers",
    async (service) => {
      const use = EXERCISES[service] as (api: object) => Promise<unknown[]>;
      const seen = await bothWays<object>(global[service], page[service], use);
      expect(seen.page).toEqual(seen.global);
      // Every member the client has was used, the os facts apart.
      const unused = names(page[service]).filter(
        (name) => !seen.read.has(name) && !(service === "os" && name in OS_FACTS),
      );
      expect(unused, service).toEqual([]);
    },
  );

  it("open stores with the same members that work on the same file", async () => {
    const opened = [await global.store.load("store.json"), await client.store.load("store.json")];
    expect(names(opened[0]!)).toEqual(names(STORE_MEMBERS));
    expect(names(opened[1]!)).toEqual(names(STORE_MEMBERS));
    const use = async (s: Store) => [
      s.path,
      await s.get("recentProjects"),
      await s.set("recentProjects", ["/b.tw"]),
      await s.set("gone", undefined),
      await s.has("recentProjects"),
      await s.delete("gone"),
      await s.clear(),
      await s.reset(),
      await s.keys(),
      await s.values(),
      await s.entries(),
      await s.length(),
      await s.reload(),
      await s.save(),
    ];
    const seen = await bothWays(opened[0]!, opened[1]!, use);
    expect(seen.page).toEqual(seen.global);
    expect(names(STORE_MEMBERS).filter((name) => !seen.read.has(name))).toEqual([]);
  });

  it("differ in the os facts: the global answers them at once, the client asks the shell", async () => {
    for (const [member, fact] of Object.entries(OS_FACTS) as [keyof typeof OS_FACTS, string][]) {
      calls = [];
      expect(global.os[member](), member).toBe(OS_VALUES[fact as keyof typeof OS_VALUES]);
      expect(calls).toEqual([]);
      await client.os[member]();
      expect(calls, member).toEqual([[`shell:os|${fact}`, {}]]);
    }
    expect(global.os.eol()).toBe("\n");
  });

  it("differ in arguments that are not texts: the global sends them as texts", async () => {
    const odd = 42 as unknown as string;
    const cases: [string, (api: Common) => Promise<unknown>][] = [
      ["shell:clipboard|write_text", (s) => s.clipboard.writeText(odd)],
      ["shell:opener|open_url", (s) => s.opener.openUrl(odd)],
      ["shell:path|join", (s) => s.path.join(odd)],
      ["shell:dialog|ask", (s) => s.dialog.ask(odd)],
    ];
    for (const [name, use] of cases) {
      calls = [];
      await use(global);
      await use(page);
      expect(calls.map(([called]) => called)).toEqual([name, name]);
      expect(JSON.stringify(calls[0]![1])).toContain('"42"');
      expect(JSON.stringify(calls[1]![1])).toContain("42");
      expect(JSON.stringify(calls[1]![1])).not.toContain('"42"');
    }
  });
});

// ---- the bridge global ----------------------------------------------------------------

describe("the bridge global", () => {
  // Runs bridge.js against a fake web view: `posted` keeps every message the
  // page posts to the shell's command handler.
  // `sliceAnswer` answers each message of the text handler (null takes the
  // slice); `inFlight` keeps the most slices that were on their way at once.
  function installBridge(
    answer: (message: { name: string; args: unknown }) => unknown,
    sliceAnswer: (message: { id: number; slice: string | null }) => unknown = () => null,
  ) {
    const posted: unknown[] = [];
    const slices: { id: number; slice: string | null }[] = [];
    const flight = { now: 0, most: 0 };
    const view = {
      document,
      webkit: {
        messageHandlers: {
          tarnwick: {
            postMessage: async (message: { name: string; args: unknown }) => {
              posted.push(message);
              return answer(message);
            },
          },
          tarnwickEvents: { postMessage: async () => null },
          tarnwickText: {
            postMessage: async (message: { id: number; slice: string | null }) => {
              slices.push(message);
              flight.most = Math.max(flight.most, ++flight.now);
              await new Promise((resolve) => setTimeout(resolve, 0));
              flight.now -= 1;
              return sliceAnswer(message);
            },
          },
        },
      },
    } as Record<string, unknown>;
    const script = bridgeScript.replace("__PLATFORM__", JSON.stringify("linux"));
    // eslint-disable-next-line @typescript-eslint/no-implied-eval -- the shell injects it as a script of its own
    (new Function("window", "document", script) as (w: unknown, d: Document) => void)(view, document);
    return { bridge: view.__tarnwick as NativeBridge, posted, slices, flight };
  }

  const SLICE = 1 << 20;
  const isHighHalf = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

  it("sends a long text ahead of its call in slices, none ending inside a surrogate pair", async () => {
    const { bridge, posted, slices, flight } = installBridge(() => ({ ok: null }));
    // A pair straddles the first slice's end; small parts travel together.
    const big = "x".repeat(SLICE - 12) + "\ud83d\ude00" + "y".repeat(SLICE + 5);
    const parts = ['{"a":"', big, '","b":', "1", "}"];
    await bridge.invokeWithText("save_tw", { path: "/a.tw" }, "data", parts);
    expect(slices.map((m) => m.id)).toEqual(slices.map(() => 1));
    const texts = slices.map((m) => m.slice!);
    expect(texts.join("")).toBe(parts.join(""));
    expect(texts.length).toBe(3);
    for (const text of texts) {
      expect(text.length).toBeLessThanOrEqual(SLICE);
      expect(isHighHalf(text.charCodeAt(text.length - 1))).toBe(false);
    }
    expect(flight.most).toBe(2);
    expect(posted).toEqual([{ name: "save_tw", args: { path: "/a.tw" }, text: { id: 1, key: "data" } }]);

    // A lone surrogate half goes as U+FFFD, as a call's arguments read it.
    await bridge.invokeWithText("save_tw", { path: "/c.tw" }, "data", ["a\ud800b", "\udc00"]);
    expect(slices.at(-1)).toEqual({ id: 2, slice: "a\ufffdb\ufffd" });
    slices.pop();
    posted.pop();

    // An empty text is one empty slice; every text has a number of its own.
    await bridge.invokeWithText("save_tw", { path: "/b.tw" }, "data", []);
    expect(slices.slice(3)).toEqual([{ id: 3, slice: "" }]);
    expect(posted[1]).toEqual({ name: "save_tw", args: { path: "/b.tw" }, text: { id: 3, key: "data" } });
  });

  it("drops a text the shell refuses and makes no call", async () => {
    const { bridge, posted, slices } = installBridge(
      () => ({ ok: null }),
      (message) => (message.slice !== null && message.slice.startsWith("b") ? "too long" : null),
    );
    // The slice after the refused one may be on its way already; none later.
    const parts = ["a", "b", "c", "d"].map((letter) => letter.repeat(SLICE));
    await expect(bridge.invokeWithText("save_tw", { path: "/a.tw" }, "data", parts)).rejects.toBe("too long");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(slices.at(-1)).toEqual({ id: 1, slice: null });
    expect(slices.map((m) => m.slice?.[0] ?? null)).toEqual(["a", "b", "c", null]);
    expect(posted).toEqual([]);
  });

  it("has the members its type gives, frozen, and sends each call as a name and its arguments", async () => {
    const { bridge, posted } = installBridge(({ name }) =>
      name === "fails" ? { err: "Command fails not found" } : { ok: name },
    );
    expect(names(bridge)).toEqual(names(BRIDGE_MEMBERS));
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(bridge.platform).toBe("linux");
    expect(await bridge.invoke("save_tw", { path: "/a.tw", data: "{}" })).toBe("save_tw");
    expect(await bridge.invoke("get_http_info")).toBe("get_http_info");
    await expect(bridge.invoke("fails", {})).rejects.toBe("Command fails not found");
    await bridge.listen("udp", () => {});
    expect(posted).toEqual([
      { name: "save_tw", args: { path: "/a.tw", data: "{}" } },
      { name: "get_http_info", args: {} },
      { name: "fails", args: {} },
      { name: "shell:event|listen", args: { event: "udp" } },
    ]);
  });
});
