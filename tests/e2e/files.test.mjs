// Project files in the real window: new, edit (a real pointer drag of a
// locator), save, the unsaved mark, undo and redo buttons, closing through the
// unsaved-changes prompt, and reopening from Open Recent in a second run. Dialogs are answered from the test build's
// queue (TARNWICK_TEST_DIALOGS); the saved file is read back with the
// independent reader tests/tools/tw_reference.py.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const root = resolve(import.meta.dirname, "../..");
const reference = join(root, "tests/tools/tw_reference.py");
const IDENTIFIER = "org.tarnwick.planner";
const GROUPING_MS = 200;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The project text inside a project file, read by the independent reader.
function openWithReference(file, scratch) {
  const out = join(scratch, `read-${Date.now()}.json`);
  execFileSync("/usr/bin/python3", [reference, "open", file, out]);
  return readFileSync(out, "utf8");
}

describe("project files in the real window", () => {
  let display;
  let home;
  let work;
  let answers;
  let dialogLog;
  let app;

  // Queues the answers of the next dialogs (absolute paths; null cancels).
  const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));

  const launch = () =>
    startApp({
      display: display.display,
      home,
      env: { TARNWICK_TEST_DIALOGS: answers, TARNWICK_TEST_DIALOG_LOG: dialogLog },
    });

  // Runs `body` (an async function's source) in the page.
  const page = (body, ...args) => app.run(body, ...args);

  const state = () =>
    page(`async () => {
      const close = document.getElementById("titlebar-controls-close");
      return {
        undo: !document.getElementById("titlebar-button-undo").disabled,
        redo: !document.getElementById("titlebar-button-redo").disabled,
        dirty: close.classList.contains("dirty"),
        closeIcon: close.querySelector("svg")?.dataset.icon ?? null,
        prompt: !!document.querySelector("qz-modal #Discard"),
        message: document.querySelector("qz-modal .content qz-i18n")?.getAttribute("key") ?? null,
      };
    }`);

  const waitState = (check, what) =>
    app.waitFor(async () => {
      const now = await state();
      return check(now) ? now : false;
    }, what);

  const clickById = (id) =>
    page(
      `async (id) => {
        const element = document.getElementById(id);
        if (!element) throw new Error("no element " + id);
        element.click();
        return true;
      }`,
      id,
    );

  // A real pointer click through the driver.
  const realClick = async (css) => {
    const found = await app.request("POST", "/element", { using: "css selector", value: css });
    const id = Object.values(found)[0];
    await app.request("POST", `/element/${id}/click`, {});
  };

  const clickInPrompt = (id) =>
    page(
      `async (id) => {
        const button = document.querySelector("qz-modal #" + id);
        if (!button) throw new Error("no prompt button " + id);
        button.click();
        return true;
      }`,
      id,
    );

  // Drags the first locator of the open floor `dx` screen pixels to the right
  // with the real pointer: its entry in the slide-out panel brings it to the
  // middle of the drawing, the panel folds away, and the driver drags from
  // the drawing's centre.
  const dragFirstLocator = async (dx) => {
    await page(`async () => {
      document.getElementById("sidebar-item-locators").click();
      await new Promise((r) => setTimeout(r, 50));
      const entry = document.querySelector("#sidebar-menu-content .element[data-id]");
      if (!entry) throw new Error("no locator entry");
      entry.click();
      document.getElementById("sidebar-item-locators").click();
      await new Promise((r) => setTimeout(r, 250));
      return true;
    }`);
    // The drawing, not the device lists that share its class.
    const found = await app.request("POST", "/element", {
      using: "css selector",
      value: ".project:not(.device-management-table)",
    });
    const drawing = Object.values(found)[0];
    await app.request("POST", "/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            {
              type: "pointerMove",
              duration: 0,
              origin: { "element-6066-11e4-a52e-4f735466cecf": drawing },
              x: 0,
              y: 0,
            },
            { type: "pointerDown", button: 0 },
            { type: "pointerMove", duration: 100, origin: "pointer", x: Math.round(dx / 2), y: 0 },
            { type: "pointerMove", duration: 100, origin: "pointer", x: dx - Math.round(dx / 2), y: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
    await app.request("DELETE", "/actions");
    await sleep(GROUPING_MS + 100);
  };

  // The first floor's locator positions in a project file.
  const positions = (text) => JSON.parse(text).floors[0].locators.map((l) => l.position);

  const storeFile = () => join(home, "data", IDENTIFIER, "store.json");

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-files-"));
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-plans-"));
    answers = join(work, "dialog-answers.json");
    dialogLog = join(work, "dialog-log.jsonl");
    queueDialogs();
    app = await launch();
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  });

  after(async () => {
    await app?.close();
    display?.stop();
    for (const dir of [home, work]) if (dir) await removeDir(dir);
  });

  const plan = () => join(work, "plan.tw");
  let fresh; // positions of an untouched new project
  let saved; // the text of plan.tw as saved

  it("starts clean and makes a new project without asking", async () => {
    assert.deepEqual(await state(), {
      undo: false,
      redo: false,
      dirty: false,
      closeIcon: "close",
      prompt: false,
      message: null,
    });
    await clickById("titlebar-new-project");
    await sleep(100);
    let now = await state();
    assert.equal(now.prompt, false);
    assert.equal(now.dirty, false);
    // The sample project as a file, to compare the edited one with.
    queueDialogs(join(work, "fresh"));
    await clickById("titlebar-save-as");
    await app.waitFor(() => existsSync(join(work, "fresh.tw")), "the untouched project's file");
    fresh = positions(openWithReference(join(work, "fresh.tw"), work));
    await clickById("titlebar-new-project");
    now = await waitState((s) => !s.dirty && !s.undo, "a new untitled project");
    assert.equal(now.prompt, false);
  });

  it("shows the unsaved mark after an edit and follows undo and redo", async () => {
    await dragFirstLocator(40);
    let now = await waitState((s) => s.undo, "undo enabled");
    assert.equal(now.dirty, true);
    assert.equal(now.closeIcon, "unsaved");
    assert.equal(now.redo, false);

    await clickById("titlebar-button-undo");
    now = await waitState((s) => s.redo, "redo enabled");
    assert.deepEqual([now.undo, now.dirty, now.closeIcon], [false, false, "close"]);

    await clickById("titlebar-button-redo");
    now = await waitState((s) => s.undo, "undo enabled again");
    assert.deepEqual([now.redo, now.dirty], [false, true]);
  });

  it("saves through Save As with .tw appended, clears the mark and lists the file", async () => {
    queueDialogs(join(work, "plan"));
    await clickById("titlebar-save");
    await app.waitFor(() => existsSync(plan()), "the project file");
    const now = await waitState((s) => !s.dirty, "the mark cleared");
    assert.equal(now.closeIcon, "close");
    assert.equal(now.message, null);

    const text = openWithReference(plan(), work);
    assert.equal(JSON.stringify(JSON.parse(text)), text, "compact JSON");
    // 40 screen pixels at 100 % are 0.8 m, recorded rounded to millimetres.
    const [moved, ...rest] = positions(text);
    assert.ok(Math.abs(moved.x - fresh[0].x - 0.8) < 0.05, `moved by ${moved.x - fresh[0].x}`);
    assert.equal(moved.y, fresh[0].y);
    assert.equal(Math.round(moved.x * 1000) / 1000, moved.x);
    assert.deepEqual(rest, fresh.slice(1));
    saved = text;

    const store = JSON.parse(readFileSync(storeFile(), "utf8"));
    assert.deepEqual(store.recentProjects, [plan(), join(work, "fresh.tw")]);
    await app.waitFor(
      () => page(`async () => document.querySelectorAll("#titlebar-recent-projects > *").length === 2`),
      "the Open Recent entry",
    );
  });

  it("asks before closing with unsaved changes and stays open on Cancel", async () => {
    await dragFirstLocator(40);
    await waitState((s) => s.dirty, "dirty again");
    await realClick("#titlebar-controls-close");
    await waitState((s) => s.prompt, "the prompt");
    await clickInPrompt("Cancel");
    let now = await waitState((s) => !s.prompt, "the prompt gone");
    assert.equal(now.dirty, true);

    // A close asked for by the window system goes through the same prompt.
    execFileSync("/usr/bin/python3", [join(root, "tests/e2e/wm_close.py"), "Tarnwick"], {
      env: { ...process.env, DISPLAY: display.display },
    });
    await waitState((s) => s.prompt, "the prompt for the system's close");
    await clickInPrompt("Cancel");
    now = await waitState((s) => !s.prompt, "the prompt gone again");
    assert.equal(now.dirty, true);
  });

  it("closes on Discard, and a second run reopens the saved project from Open Recent", async () => {
    await realClick("#titlebar-controls-close");
    await waitState((s) => s.prompt, "the prompt");
    // The window may be gone before the click's answer arrives.
    await clickInPrompt("Discard").catch(() => true);
    await app.waitFor(async () => {
      try {
        await app.request("GET", "/window");
        return false;
      } catch {
        return true;
      }
    }, "the window to close");
    await app.close();
    app = undefined;
    assert.deepEqual(JSON.parse(readFileSync(storeFile(), "utf8")).recentProjects, [plan(), join(work, "fresh.tw")]);
    // The discarded edit never reached the file.
    assert.equal(openWithReference(plan(), work), saved);

    // An entry that is no path (a store edited by hand) is left out, and
    // costs no other entry.
    const store = JSON.parse(readFileSync(storeFile(), "utf8"));
    const edited = JSON.stringify({ ...store, recentProjects: [plan(), 5, join(work, "fresh.tw")] }, null, 2);
    writeFileSync(storeFile(), edited);

    app = await launch();
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
    const entries = await app.waitFor(async () => {
      const list = await page(
        `async () => [...document.querySelectorAll("#titlebar-recent-projects > *")].map((e) => e.textContent)`,
      );
      return list.length > 0 ? list : false;
    }, "the Open Recent entries");
    assert.deepEqual(entries, [plan(), join(work, "fresh.tw")]);
    await page(`async () => { document.querySelector("#titlebar-recent-projects > *").click(); return true; }`);
    await app.waitFor(
      () =>
        page(`async () => document.querySelector("#titlebar-recent-projects > *")?.textContent`).then(
          (first) => first === plan(),
        ),
      "the reopened project",
    );
    const now = await state();
    assert.deepEqual([now.undo, now.redo, now.dirty, now.prompt, now.message], [false, false, false, false, null]);
    // The open wrote the list again, with the paths it held.
    await app.waitFor(() => readFileSync(storeFile(), "utf8") !== edited, "the recent list written");
    assert.deepEqual(JSON.parse(readFileSync(storeFile(), "utf8")).recentProjects, [plan(), join(work, "fresh.tw")]);
  });

  it("moves the recent entry on Save As to a second file", async () => {
    const second = join(work, "second.TW");
    queueDialogs(second);
    await clickById("titlebar-save-as");
    await app.waitFor(() => existsSync(`${second}.tw`), "the second file");
    // The store is written after the file, as its own step.
    const expected = [`${second}.tw`, join(work, "fresh.tw")];
    const recent = () => JSON.parse(readFileSync(storeFile(), "utf8")).recentProjects;
    await app.waitFor(() => JSON.stringify(recent()) === JSON.stringify(expected), "the recent list after Save As");
    assert.deepEqual(recent(), expected);
    // The reopened project is the one saved: written again, the same text.
    assert.equal(openWithReference(`${second}.tw`, work), saved);
    const log = readFileSync(dialogLog, "utf8")
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line));
    assert.ok(log.length >= 2);
  });

  it("keeps the open project, its history and file when an opened file's floor lacks its origin", async () => {
    const current = `${join(work, "second.TW")}.tw`;
    // A sealed project that is whole except for one field the drawing needs.
    const document = JSON.parse(saved);
    delete document.floors[0].origin;
    const textFile = join(work, "broken.json");
    const broken = join(work, "broken.tw");
    writeFileSync(textFile, JSON.stringify(document));
    execFileSync("/usr/bin/python3", [reference, "seal", textFile, broken]);

    await dragFirstLocator(40);
    await waitState((s) => s.dirty && s.undo, "an unsaved edit");
    queueDialogs(broken);
    await clickById("titlebar-open-project");
    await waitState((s) => s.prompt, "the unsaved-changes prompt");
    await clickInPrompt("Discard");
    await waitState((s) => s.message === "Failed to open project", "the failure message");
    await clickInPrompt("OK");
    const now = await waitState((s) => s.message === null, "the message closed");
    assert.deepEqual([now.undo, now.dirty, now.closeIcon], [true, true, "unsaved"]);
    const drawn = await page(`async () => document.querySelectorAll(".project:not(.device-management-table)").length`);
    assert.equal(drawn, 1);

    // Save goes to the project's own file, without a dialog, with the edit.
    queueDialogs();
    await clickById("titlebar-save");
    await waitState((s) => !s.dirty, "the edit saved");
    const [moved, ...rest] = positions(openWithReference(current, work));
    const [before, ...others] = positions(saved);
    assert.ok(Math.abs(moved.x - before.x - 0.8) < 0.05, `moved by ${moved.x - before.x}`);
    assert.deepEqual(rest, others);
    assert.deepEqual(JSON.parse(readFileSync(storeFile(), "utf8")).recentProjects, [current, join(work, "fresh.tw")]);
  });

  it("refuses a file nested too deep or with too long a text, naming the field, and saves one within the limits", async () => {
    const sealed = (name, text) => {
      const textFile = join(work, `${name}.json`);
      const file = join(work, `${name}.tw`);
      writeFileSync(textFile, text);
      execFileSync("/usr/bin/python3", [reference, "seal", textFile, file]);
      return file;
    };
    // The saved project with `fields` on the document and on its first
    // floor; NESTED stands for a value written as text (nested deeper than
    // JSON.stringify writes).
    const NESTED = "@nested";
    const project = ({ top = {}, floor = {}, nested = "" }) => {
      const document = { ...JSON.parse(saved), ...top };
      Object.assign(document.floors[0], floor);
      return JSON.stringify(document).replace(JSON.stringify(NESTED), nested);
    };
    const lists = (levels) => "[".repeat(levels) + "]".repeat(levels);
    const records = (levels) => '{"a":'.repeat(levels - 1) + "{}" + "}".repeat(levels - 1);
    const reason = () => page(`async () => document.querySelector("qz-modal .failure-reason")?.textContent ?? null`);

    for (const { name, text, failure } of [
      {
        name: "deep-lists",
        text: project({ floor: { extra: NESTED }, nested: lists(100_000) }),
        failure: "floors[0].extra nests deeper than the limit of 64 levels",
      },
      {
        name: "deep-records",
        text: project({ top: { future: NESTED }, nested: records(1_000_000) }),
        failure: "future nests deeper than the limit of 64 levels",
      },
      {
        name: "long-name",
        text: project({ floor: { name: "n".repeat(1_000_000) } }),
        failure: "floors[0].name is longer than the limit of 500 characters",
      },
      {
        name: "long-url",
        text: project({ top: { zrvServer: { url: `http://${"h".repeat(1_000_000)}`, password: "" } } }),
        failure: "zrvServer.url is longer than the limit of 2048 characters",
      },
    ]) {
      queueDialogs(sealed(name, text));
      await clickById("titlebar-open-project");
      await waitState((s) => s.message === "Failed to open project", `the failure to open ${name}`);
      assert.equal(await reason(), failure);
      await clickInPrompt("OK");
      await waitState((s) => s.message === null, "the message closed");
    }

    // Just within the limits: the project opens, and an edit of it saves.
    // The document is the first level, its floors list the second, a floor
    // the third.
    const longest = "n".repeat(500);
    const within = sealed(
      "within",
      project({ floor: { name: longest, extra: NESTED }, top: { future: { a: [1] } }, nested: lists(64 - 3) }),
    );
    queueDialogs(within);
    await clickById("titlebar-open-project");
    await app.waitFor(
      () => page(`async () => document.getElementById("name")?.textContent`).then((shown) => shown === longest),
      "the project just within the limits",
    );
    assert.equal((await state()).message, null);
    await dragFirstLocator(40);
    await waitState((s) => s.dirty, "an edit of it");
    queueDialogs();
    await clickById("titlebar-save");
    await waitState((s) => !s.dirty, "the edit saved");
    assert.equal((await state()).message, null);
    const written = openWithReference(within, work);
    const document = JSON.parse(written);
    assert.equal(JSON.stringify(document.floors[0].extra), lists(64 - 3));
    assert.deepEqual([document.floors[0].name, document.future], [longest, { a: [1] }]);
    const [moved] = positions(written);
    assert.ok(Math.abs(moved.x - positions(saved)[0].x - 0.8) < 0.05, `moved by ${moved.x - positions(saved)[0].x}`);
  });
});
