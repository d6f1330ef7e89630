// The shell's services through the real window: the permission table, the
// window controls (with real pointer input from xdotool), clipboard, file
// access within the granted scope, the opener, the store's last write at
// exit, and the persisted scope on the next run.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ACL = (name) => ({ err: `Command ${name} not allowed by ACL` });

// Files the test build reads: queued dialog answers, the opener's record.
function testFiles(home) {
  return {
    answers: join(home, "dialog-answers.json"),
    dialogLog: join(home, "dialogs.jsonl"),
    opened: join(home, "opened.jsonl"),
  };
}

function appEnv(home) {
  const files = testFiles(home);
  return {
    TARNWICK_TEST_DIALOGS: files.answers,
    TARNWICK_TEST_DIALOG_LOG: files.dialogLog,
    TARNWICK_TEST_OPENER_LOG: files.opened,
  };
}

function readLines(file) {
  return existsSync(file)
    ? readFileSync(file, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];
}

describe("shell services in the real window", () => {
  let display;
  let app;
  let home;
  let files;
  let dir; // files the user "chooses"
  const xdo = (...args) =>
    execFileSync("xdotool", args.map(String), { env: { ...process.env, DISPLAY: display.display } }).toString();

  // Lets the page ask for a file as the user would: the next dialog answers `answer`.
  const queueDialog = (...answers) => writeFileSync(files.answers, JSON.stringify(answers));
  const openDialog = (options = {}) => app.invoke("shell:dialog|open", options);

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-services-"));
    files = testFiles(home);
    dir = join(home, "chosen");
    mkdirSync(dir);
    app = await startApp({ display: display.display, home, env: appEnv(home) });
    await app.request("POST", "/timeouts", { script: 180000 });
  });
  after(async () => {
    await app?.close();
    display?.stop();
    if (home) await removeDir(home);
  });

  it("offers the platform name and the global interface as the page starts", async () => {
    const seen = await app.run(`async () => {
      const own = Object.getOwnPropertyDescriptor(window.__tarnwick, "platform");
      return {
        platform: window.__tarnwick.platform,
        synchronous: typeof own.value,
        frozen: Object.isFrozen(window.__tarnwick),
        members: Object.keys(window.__TARNWICK_SHELL__).sort(),
        osPlatform: window.__TARNWICK_SHELL__.os.platform(),
        arch: window.__TARNWICK_SHELL__.os.arch(),
      };
    }`);
    assert.deepEqual(seen, {
      platform: "linux",
      synchronous: "string",
      frozen: true,
      members: ["app", "clipboard", "dialog", "fs", "opener", "os", "path", "store", "window"],
      osPlatform: "linux",
      arch: execFileSync("uname", ["-m"]).toString().trim(),
    });
  });

  it("refuses window changes the table does not grant and answers the controls", async () => {
    for (const op of ["set_size", "set_title", "set_position", "set_decorations", "set_always_on_top", "destroy"]) {
      const name = `shell:window|${op}`;
      assert.deepEqual(await app.invoke(name, { width: 10, height: 10, title: "x" }), ACL(name));
    }
    for (const op of ["minimize", "maximize", "unmaximize", "toggle_maximize", "toggle_maximize", "start_dragging"]) {
      assert.deepEqual(await app.invoke(`shell:window|${op}`), { ok: null }, op);
    }
    assert.equal(typeof (await app.invoke("shell:window|is_maximized")).ok, "boolean");
    assert.deepEqual(await app.invoke("shell:window|title"), { ok: "Tarnwick" });
    assert.deepEqual(await app.invoke("shell:window|is_decorated"), { ok: false });
    assert.deepEqual(await app.invoke("shell:window|is_resizable"), { ok: true });
    assert.deepEqual(await app.invoke("shell:window|get_all_windows"), { ok: ["main"] });
    // Granted by the table, but not something this shell has.
    assert.deepEqual(await app.invoke("shell:tray|new"), { err: "Command shell:tray|new not found" });
    assert.deepEqual(await app.invoke("shell:menu|new"), { err: "Command shell:menu|new not found" });
    // Unknown services and names without an operation never pass.
    assert.deepEqual(await app.invoke("shell:process|exit"), ACL("shell:process|exit"));
    assert.deepEqual(await app.invoke("shell:window"), ACL("shell:window"));
  });

  it("moves the window by its drag region and resizes it from its edge, with real pointer input", async () => {
    await app.run(`async () => {
      const region = document.createElement("div");
      region.id = "test-drag-region";
      region.setAttribute("data-tarnwick-drag-region", "");
      region.style.cssText = "position:fixed;left:300px;top:0;width:400px;height:40px;z-index:99999;background:#c33";
      document.body.append(region);
      // Once the window system has the move, the shell tells the page that
      // the button is up, although the real button is still held.
      window.__moveStarted = false;
      document.addEventListener("mouseup", () => (window.__moveStarted = true), { once: true });
    }`);
    const before = await app.request("GET", "/window/rect");
    xdo("mousemove", "--sync", before.x + 500, before.y + 20);
    await sleep(200);
    xdo("mousedown", "1");
    // The page's handler asks the shell while the button is held.
    await app.waitFor(() => app.run("async () => window.__moveStarted"), "the shell to start the move");
    for (let step = 1; step <= 5; step++) {
      xdo("mousemove", "--sync", before.x + 500 + step * 24, before.y + 20 + step * 12);
      await sleep(60);
    }
    xdo("mouseup", "1");
    const moved = await app.waitFor(async () => {
      const rect = await app.request("GET", "/window/rect");
      return rect.x !== before.x ? rect : null;
    }, "the window to move");
    assert.ok(Math.abs(moved.x - before.x - 120) <= 4, `moved by ${moved.x - before.x}`);
    assert.ok(Math.abs(moved.y - before.y - 60) <= 4, `moved by ${moved.y - before.y}`);
    assert.equal(moved.width, before.width);

    // The right edge: a press in its band resizes instead of reaching the page.
    const edgeX = moved.x + moved.width - 2;
    const edgeY = moved.y + Math.floor(moved.height / 2);
    xdo("mousemove", "--sync", edgeX - 30, edgeY);
    await sleep(100);
    xdo("mousemove", "--sync", edgeX, edgeY);
    await sleep(200);
    xdo("mousedown", "1");
    await sleep(200);
    for (let step = 1; step <= 4; step++) {
      xdo("mousemove", "--sync", edgeX + step * 20, edgeY);
      await sleep(60);
    }
    xdo("mouseup", "1");
    const resized = await app.waitFor(async () => {
      const rect = await app.request("GET", "/window/rect");
      return rect.width !== moved.width ? rect : null;
    }, "the window to grow");
    assert.ok(Math.abs(resized.width - moved.width - 80) <= 4, `grew by ${resized.width - moved.width}`);
    assert.equal(resized.x, moved.x);
    await app.request("POST", "/window/rect", { x: before.x, y: before.y, width: 1200, height: 700 });
  });

  it("writes text to the clipboard but does not let the page read it", async () => {
    assert.deepEqual(await app.invoke("shell:clipboard|write_text", { text: "a1b2c3d4e5f6" }), { ok: null });
    const held = execFileSync(
      "/usr/bin/python3",
      [
        "-c",
        "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk; " +
          "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text())",
      ],
      { env: { ...process.env, DISPLAY: display.display } },
    )
      .toString()
      .trim();
    assert.equal(held, "a1b2c3d4e5f6");
    assert.deepEqual(await app.invoke("shell:clipboard|read_text"), ACL("shell:clipboard|read_text"));
    assert.equal(await app.run("async () => typeof window.__TARNWICK_SHELL__.clipboard.readText"), "undefined");
  });

  it("reads only files the dialogs granted", async () => {
    const picture = join(dir, "floor.png");
    const sibling = join(dir, "other.png");
    writeFileSync(picture, Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 255]));
    writeFileSync(sibling, "x");
    const refused = await app.invoke("shell:fs|read_file", { path: picture });
    assert.equal(refused.err, `forbidden path: ${picture} is outside the file-access scope`);
    assert.match((await app.invoke("shell:fs|exists", { path: "/etc/passwd" })).err, /^forbidden path/);
    assert.match(
      (await app.invoke("shell:fs|read_text_file", { path: `${dir}/../dialogs.jsonl` })).err,
      /^forbidden path/,
    );

    queueDialog(picture);
    const filters = [{ name: "Images", extensions: ["png", "jpg"] }];
    assert.deepEqual(await openDialog({ title: "Select picture", filters }), { ok: picture });
    assert.deepEqual(readLines(files.dialogLog).at(-1), { operation: "open", title: "Select picture", filters });
    assert.deepEqual(await app.invoke("shell:fs|read_file", { path: picture }), { ok: [137, 80, 78, 71, 0, 255] });
    const viaUrl = await app.run(
      "async (path) => Array.from(await window.__TARNWICK_SHELL__.fs.readFile(path))",
      picture,
    );
    assert.deepEqual(viaUrl, [137, 80, 78, 71, 0, 255]);
    assert.match((await app.invoke("shell:fs|read_file", { path: sibling })).err, /^forbidden path/);
    // A one-time address serves once, and only what was granted.
    const again = await app.run(
      `async (path) => {
      const { url } = await window.__tarnwick.invoke("shell:fs|read_file", { path, form: "url" });
      const first = (await fetch(url)).ok;
      let second;
      try { second = (await fetch(url)).ok; } catch { second = "failed"; }
      let guessed;
      try { guessed = (await fetch("/__file/00000000000000000000000000000000")).ok; } catch { guessed = "failed"; }
      return { first, second, guessed };
    }`,
      picture,
    );
    assert.deepEqual(again, { first: true, second: "failed", guessed: "failed" });
    // A cancelled dialog grants nothing.
    queueDialog(null);
    assert.deepEqual(await openDialog(), { ok: null });
  });

  // The bridge's usual form for bytes (a JSON array of numbers) takes tens of
  // seconds for a file of this size, so it is only measured on request:
  // TARNWICK_BENCH=1 prints both figures.
  it("reads a 20 MB file through its one-time address", async (t) => {
    const big = join(dir, "model.glb");
    const bytes = randomBytes(20 * 1024 * 1024);
    writeFileSync(big, bytes);
    const digest = createHash("sha256").update(bytes).digest("hex");
    queueDialog(big);
    assert.deepEqual(await openDialog({ filters: [{ name: "GLB", extensions: ["glb"] }] }), { ok: big });
    const measured = await app.run(
      `async (path, bench) => {
      const hex = async (data) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)),
        (b) => b.toString(16).padStart(2, "0")).join("");
      let t0 = performance.now();
      const viaUrl = await window.__TARNWICK_SHELL__.fs.readFile(path);
      const out = { urlMs: performance.now() - t0, urlDigest: await hex(viaUrl) };
      if (bench) {
        t0 = performance.now();
        const viaJson = new Uint8Array(await window.__tarnwick.invoke("shell:fs|read_file", { path }));
        out.jsonMs = performance.now() - t0;
        out.jsonDigest = await hex(viaJson);
      }
      return out;
    }`,
      big,
      !!process.env.TARNWICK_BENCH,
    );
    assert.equal(measured.urlDigest, digest);
    let figures = `20 MiB through the one-time URL: ${measured.urlMs.toFixed(0)} ms`;
    if (measured.jsonDigest) {
      assert.equal(measured.jsonDigest, digest);
      figures += `; as a JSON array of numbers: ${measured.jsonMs.toFixed(0)} ms`;
    }
    t.diagnostic(figures);
  });

  it("opens only mailto, tel, http and https addresses, and never really launches in tests", async () => {
    for (const url of [
      "https://example.com/help",
      "mailto:support@example.com",
      "tel:+4930123456",
      "http://10.77.0.1/",
    ]) {
      assert.deepEqual(await app.invoke("shell:opener|open_url", { url }), { ok: null }, url);
    }
    for (const url of [
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.com/",
      "tarnwick://localhost/index.html",
    ]) {
      assert.deepEqual(await app.invoke("shell:opener|open_url", { url }), { err: `Not allowed to open url ${url}` });
    }
    assert.deepEqual(
      readLines(files.opened).map((line) => line.open_url),
      ["https://example.com/help", "mailto:support@example.com", "tel:+4930123456", "http://10.77.0.1/"],
    );
  });

  it("sends clicked links that would open elsewhere to the system's handler", async () => {
    await app.run(`async () => {
      const add = (id, href, target) => {
        const a = document.createElement("a");
        a.id = id;
        a.href = href;
        if (target) a.target = target;
        a.textContent = id;
        a.style.cssText = "position:fixed;left:20px;z-index:99999;display:block;font-size:20px;top:" + (100 + 40 * document.querySelectorAll("a[id^=link-]").length) + "px";
        document.body.append(a);
      };
      add("link-blank", "https://example.com/blank", "_blank");
      add("link-file", "file:///etc/hosts", "_blank");
      add("link-cancelled", "https://example.com/cancelled", "_blank");
      document.getElementById("link-cancelled").addEventListener("click", (e) => e.preventDefault());
    }`);
    const click = async (id) => {
      const element = await app.request("POST", "/element", { using: "css selector", value: `#${id}` });
      await app.request("POST", `/element/${Object.values(element)[0]}/click`, {});
    };
    const before = readLines(files.opened).length;
    await click("link-cancelled");
    await click("link-file");
    await click("link-blank");
    await app.waitFor(() => readLines(files.opened).length > before, "the link to be opened");
    await sleep(300);
    assert.deepEqual(readLines(files.opened).slice(before), [{ open_url: "https://example.com/blank" }]);
    assert.equal(await app.run("async () => location.href"), "tarnwick://localhost/index.html");
  });

  it("gives remote content no way in: a frame of another origin never loads", async () => {
    const requests = [];
    const server = createServer((req, res) => {
      requests.push(req.url);
      res.setHeader("content-type", "text/html");
      res.end(
        "<script>window.webkit.messageHandlers.tarnwick.postMessage({name:'shell:window|close',args:{}})</script>",
      );
    });
    await new Promise((r) => server.listen(0, "127.0.0.1", r));
    try {
      const { port } = server.address();
      await app.run(
        `async (port) => {
        for (const src of ["http://127.0.0.1:" + port + "/frame", "data:text/html,<script>window.webkit.messageHandlers.tarnwick.postMessage({name:'shell:window|close',args:{}})</script>"]) {
          const frame = document.createElement("iframe");
          frame.src = src;
          document.body.append(frame);
        }
        await new Promise((r) => setTimeout(r, 1500));
      }`,
        port,
      );
      assert.deepEqual(requests, []);
      assert.deepEqual(await app.invoke("shell:window|is_visible"), { ok: true });
    } finally {
      server.close();
    }
  });

  it("leaves in store.json what the page last set when the window closes", async () => {
    const answer = await app.run(`async () => {
      const store = await window.__TARNWICK_SHELL__.store.load("store.json", { defaults: { recentProjects: [] }, autoSave: false });
      await store.set("recentProjects", ["/home/a/first.tw"]);
      await store.save();
      await store.set("recentProjects", ["/home/a/second.tw", "/home/a/first.tw"]);
      setTimeout(() => window.__TARNWICK_SHELL__.window.close(), 100);
      return store.get("recentProjects");
    }`);
    assert.deepEqual(answer, ["/home/a/second.tw", "/home/a/first.tw"]);
    const storeFile = join(home, "data", "org.tarnwick.planner", "store.json");
    const text = await app.waitFor(() => {
      if (!existsSync(storeFile)) return null;
      const t = readFileSync(storeFile, "utf8");
      return t.includes("second.tw") ? t : null;
    }, "store.json to be written at exit");
    assert.equal(text, '{\n  "recentProjects": [\n    "/home/a/second.tw",\n    "/home/a/first.tw"\n  ]\n}');
    await app.close();
    app = undefined;
  });

  it("keeps the granted files for the next run", async () => {
    app = await startApp({ display: display.display, home, env: appEnv(home) });
    const picture = join(dir, "floor.png");
    assert.deepEqual(await app.invoke("shell:fs|read_file", { path: picture }), { ok: [137, 80, 78, 71, 0, 255] });
    assert.match((await app.invoke("shell:fs|read_file", { path: join(dir, "other.png") })).err, /^forbidden path/);
    const kept = await app.run(`async () => {
      const store = await window.__TARNWICK_SHELL__.store.load("store.json", { defaults: { recentProjects: [] } });
      return store.get("recentProjects");
    }`);
    assert.deepEqual(kept, ["/home/a/second.tw", "/home/a/first.tw"]);
  });
});
