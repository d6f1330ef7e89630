import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appWindow, clipboard, dialog, fs, opener, os, path, store } from "./services";

// A fake bridge that answers from a table and keeps every call.
let calls: { name: string; args: Record<string, unknown> }[] = [];
let answers: Record<string, unknown> = {};

beforeEach(() => {
  calls = [];
  answers = {};
  window.__tarnwick = {
    platform: "linux",
    invoke: vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
      calls.push({ name, args });
      if (!(name in answers)) throw `Command ${name} not allowed by ACL`;
      const answer = answers[name];
      return typeof answer === "function" ? (answer as (a: unknown) => unknown)(args) : answer;
    }),
    invokeWithText: vi.fn(),
    listen: vi.fn(),
  };
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("store", () => {
  it("loads a store with its defaults and works on it by name", async () => {
    answers = {
      "shell:store|load": "store.json",
      "shell:store|get": (args: { key: string }) =>
        args.key === "recentProjects" ? { exists: true, value: ["/a.tw"] } : { exists: false, value: null },
      "shell:store|set": null,
      "shell:store|save": null,
    };
    const s = await store.load("store.json", { defaults: { recentProjects: [] }, autoSave: false });
    expect(await s.get("recentProjects")).toEqual(["/a.tw"]);
    expect(await s.get("missing")).toBeUndefined();
    await s.set("recentProjects", ["/b.tw"]);
    await s.set("gone", undefined);
    await s.save();
    expect(calls).toEqual([
      { name: "shell:store|load", args: { path: "store.json", defaults: { recentProjects: [] }, auto_save: false } },
      { name: "shell:store|get", args: { path: "store.json", key: "recentProjects" } },
      { name: "shell:store|get", args: { path: "store.json", key: "missing" } },
      { name: "shell:store|set", args: { path: "store.json", key: "recentProjects", value: ["/b.tw"] } },
      { name: "shell:store|set", args: { path: "store.json", key: "gone", value: null } },
      { name: "shell:store|save", args: { path: "store.json" } },
    ]);
  });

  it("gives no store for a name that was never loaded", async () => {
    answers = { "shell:store|get_store": null };
    expect(await store.getStore("other.json")).toBeNull();
  });
});

describe("dialog", () => {
  it("passes the chooser's settings in the shell's names", async () => {
    answers = { "shell:dialog|open": "/home/a/plan.tw", "shell:dialog|save": null };
    expect(
      await dialog.open({ defaultPath: "/home/a/Documents", filters: [{ name: "TW files", extensions: ["tw"] }] }),
    ).toBe("/home/a/plan.tw");
    expect(await dialog.save({ defaultPath: "/home/a/Documents/Untitled Project.tw" })).toBeNull();
    expect(calls[0]).toEqual({
      name: "shell:dialog|open",
      args: {
        title: null,
        default_path: "/home/a/Documents",
        filters: [{ name: "TW files", extensions: ["tw"] }],
        multiple: false,
        directory: false,
        recursive: false,
      },
    });
    expect(calls[1]).toEqual({
      name: "shell:dialog|save",
      args: { title: null, default_path: "/home/a/Documents/Untitled Project.tw", filters: [] },
    });
  });

  it("takes a title in place of the message box options", async () => {
    answers = { "shell:dialog|ask": true };
    expect(await dialog.ask("Sure?", "Tarnwick")).toBe(true);
    expect(calls[0].args).toEqual({
      message: "Sure?",
      title: "Tarnwick",
      kind: null,
      ok_label: null,
      cancel_label: null,
    });
  });
});

describe("fs", () => {
  it("reads a file's bytes from the one-time address", async () => {
    answers = { "shell:fs|read_file": { url: "tarnwick://localhost/__file/abc", size: 3 } };
    const fetched = vi.fn(async () => new Response(new Uint8Array([1, 2, 255])));
    vi.stubGlobal("fetch", fetched);
    expect(Array.from(await fs.readFile("/home/a/plan.png"))).toEqual([1, 2, 255]);
    expect(calls[0]).toEqual({ name: "shell:fs|read_file", args: { path: "/home/a/plan.png", form: "url" } });
    expect(fetched).toHaveBeenCalledWith("tarnwick://localhost/__file/abc");
  });

  it("passes the shell's refusal on", async () => {
    await expect(fs.readFile("/etc/passwd")).rejects.toBe("Command shell:fs|read_file not allowed by ACL");
  });

  it("fails with the path when the address cannot be fetched", async () => {
    answers = { "shell:fs|read_file": { url: "tarnwick://localhost/__file/gone", size: 3 } };
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Load failed");
    });
    await expect(fs.readFile("/home/a/x.png")).rejects.toBe(
      "failed to read file at path: /home/a/x.png with error: Load failed",
    );
  });

  it("turns folder entries into camel case", async () => {
    answers = { "shell:fs|read_dir": [{ name: "a.tw", is_directory: false, is_file: true, is_symlink: false }] };
    expect(await fs.readDir("/home/a")).toEqual([{ name: "a.tw", isDirectory: false, isFile: true, isSymlink: false }]);
  });
});

describe("paths, clipboard, window, os, opener", () => {
  it("call their shell operations", async () => {
    answers = {
      "shell:path|resolve_directory": "/home/a/Documents",
      "shell:path|join": "/home/a/Documents/Untitled Project.tw",
      "shell:clipboard|write_text": null,
      "shell:window|is_maximized": false,
      "shell:window|start_dragging": null,
      "shell:opener|open_url": null,
    };
    expect(await path.documentDir()).toBe("/home/a/Documents");
    expect(await path.join("/home/a/Documents", "Untitled Project.tw")).toBe("/home/a/Documents/Untitled Project.tw");
    await clipboard.writeText("a1b2c3d4e5f6");
    expect(await appWindow.isMaximized()).toBe(false);
    await appWindow.startDragging();
    await opener.openUrl("https://example.com");
    expect(os.platform()).toBe("linux");
    expect(calls.map((c) => [c.name, c.args])).toEqual([
      ["shell:path|resolve_directory", { directory: "document" }],
      ["shell:path|join", { paths: ["/home/a/Documents", "Untitled Project.tw"] }],
      ["shell:clipboard|write_text", { text: "a1b2c3d4e5f6" }],
      ["shell:window|is_maximized", {}],
      ["shell:window|start_dragging", {}],
      ["shell:opener|open_url", { url: "https://example.com" }],
    ]);
  });
});
