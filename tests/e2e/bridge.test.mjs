// The real window: size and decorations, and the command bridge's answers.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const reference = join(resolve(import.meta.dirname, "../.."), "tests/tools/tw_reference.py");

describe("main window and command bridge", () => {
  let display;
  let app;
  let dir;

  before(async () => {
    display = await startDisplay();
    app = await startApp({ display: display.display });
    dir = mkdtempSync(join(tmpdir(), "tarnwick-files-"));
  });
  after(async () => {
    await app?.close();
    display?.stop();
    if (dir) await removeDir(dir);
  });

  it("opens the embedded page at 1200 x 700 without system decorations", async () => {
    const rect = await app.request("GET", "/window/rect");
    assert.equal(rect.width, 1200);
    assert.equal(rect.height, 700);
    const location = await app.run("async () => location.href");
    assert.equal(location, "tarnwick://localhost/index.html");
    // The X window is titled "Tarnwick" whatever the page's own title, and
    // has no frame of the window manager's: an undecorated GTK window asks
    // for none through _MOTIF_WM_HINTS.
    const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tarnwick$"], {
      env: { ...process.env, DISPLAY: display.display },
    })
      .toString()
      .trim()
      .split("\n");
    const hints = execFileSync("xprop", ["-id", ids[0], "_MOTIF_WM_HINTS"], {
      env: { ...process.env, DISPLAY: display.display },
    }).toString();
    assert.match(hints, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0, 0x0, 0x0/);
  });

  it("rejects unknown names and faulty arguments with their texts", async () => {
    assert.deepEqual(await app.invoke("Save_tw", {}), { err: "Command Save_tw not found" });
    assert.deepEqual(await app.invoke("save_tw", { data: "x" }), {
      err: "invalid args `path` for command `save_tw`: command save_tw missing required key path",
    });
    assert.deepEqual(await app.invoke("open_tw", { path: 7 }), {
      err: "invalid args `path` for command `open_tw`: invalid type: integer `7`, expected a string",
    });
  });

  it("refuses a path with a NUL byte instead of cutting it there", async () => {
    const path = join(dir, "cut.tw");
    for (const [name, args] of [
      ["save_tw", { path: path + "\0.other", data: "{}" }],
      ["open_tw", { path: path + "\0.other" }],
      ["add_file", { filename: "a.bin", path: path + "\0.other" }],
    ]) {
      const { err } = await app.invoke(name, args);
      assert.equal(
        err,
        `invalid args \`path\` for command \`${name}\`: invalid value: string ${JSON.stringify(path + "\0.other")}, ` +
          "expected a path without NUL bytes",
      );
    }
    assert.equal(existsSync(path), false);
  });

  it("reads text with a lone surrogate with U+FFFD in its place", async () => {
    const path = join(dir, "lone \ud800 surrogate.tw");
    const text = JSON.stringify({ id: "x", name: "half \udc00 pair", floors: [] });
    assert.deepEqual(await app.invoke("save_tw", { path, data: text }), { ok: null });
    const saved = join(dir, "lone \ufffd surrogate.tw");
    assert.ok(existsSync(saved));
    assert.deepEqual(await app.invoke("open_tw", { path: saved }), { ok: text.replace("\udc00", "\ufffd") });
    // The call keeps its name when it cannot be carried out.
    assert.deepEqual(await app.invoke("open_tw", { path: 7, note: "\ud800" }), {
      err: "invalid args `path` for command `open_tw`: invalid type: integer `7`, expected a string",
    });
  });

  it("carries a long text sent ahead of its call into the file, slice by slice", async () => {
    const path = join(dir, "long text.tw");
    // More than two slices of non-ASCII text, a surrogate pair across the
    // first slice's end, and a lone half, which is read as U+FFFD.
    const answer = await app.run(
      `async (path) => {
        const parts = ['{"a":"', "é".repeat((1 << 20) - 1) + "📡" + "x".repeat(1 << 20) + "\\ud800", '"}'];
        return window.__tarnwick.invokeWithText("save_tw", { path }, "data", parts);
      }`,
      path,
    );
    assert.equal(answer, null);
    const expected = '{"a":"' + "é".repeat((1 << 20) - 1) + "📡" + "x".repeat(1 << 20) + "\ufffd" + '"}';
    const out = join(dir, "long text.json");
    execFileSync("/usr/bin/python3", [reference, "open", path, out]);
    assert.ok(readFileSync(out).equals(Buffer.from(expected, "utf8")));
    // A call naming a text that never came is answered, and runs not.
    const missing = join(dir, "missing text.tw");
    const refused = await app.run(
      `async (path) => window.webkit.messageHandlers.tarnwick.postMessage({
        name: "save_tw", args: { path }, text: { id: 1e9, key: "data" } })`,
      missing,
    );
    assert.deepEqual(refused, { err: "Command save_tw failed: the text sent ahead of it did not arrive" });
    assert.equal(existsSync(missing), false);
  });

  it("answers a call too long for the web view's JSON writer under its name, with the reason", async () => {
    // One text of more than 2^31 / 6 characters (about 341 Mi).
    const path = join(dir, "too long.tw");
    const answer = await app.run(
      `async (path) => {
        try {
          return { ok: await window.__tarnwick.invoke("save_tw", { path, data: "x".repeat(357913942) }) };
        } catch (err) {
          return { err };
        }
      }`,
      path,
    );
    assert.match(answer.err, /^Command save_tw failed: the web view could not write the call as JSON \(.+\)$/);
    assert.equal(existsSync(path), false);
  });

  it("answers generate_coverage_points with 32 points", async () => {
    const { ok } = await app.invoke("generate_coverage_points", {
      locatorPoint: [0, 0, 3],
      rotate: { yaw: 0, pitch: 0, roll: 0 },
      availableAngle: Math.PI / 4,
    });
    assert.equal(ok.length, 32);
    assert.deepEqual(ok[0], { x: 3, y: 0, z: 0 });
    assert.ok(Math.abs(ok[8].y - 3) < 1e-5);
  });

  it("saves and opens a project file", async () => {
    const path = join(dir, "round trip.tw");
    const text = JSON.stringify({ id: "x", name: "Étage 1 — 東京", floors: [] });
    assert.deepEqual(await app.invoke("save_tw", { path, data: text }), { ok: null });
    assert.ok(readFileSync(path).length >= 28);
    assert.deepEqual(await app.invoke("open_tw", { path }), { ok: text });
    // The native side never looks inside the text: quotes, backslashes and
    // control characters come back as they went.
    const raw = 'a "quoted" \\ name\n\t\u0000\u0001\u001f\u007f \u2028 📡';
    assert.deepEqual(await app.invoke("save_tw", { path, data: raw }), { ok: null });
    assert.deepEqual(await app.invoke("open_tw", { path }), { ok: raw });
    const missing = await app.invoke("open_tw", { path: join(dir, "missing.tw") });
    assert.equal(missing.err, "No such file or directory (os error 2)");
  });
});
