// The deployment panel in the real window against the simulated deployment
// server (tests/deploy/server.py, loopback only): settings typed and saved,
// Check Connection, a deployment end to end with the page's own fetch (the
// uploaded bytes compared with the saved file on disk), every failure path
// with its status, the saved settings after a restart of the app, redirects
// and huge answers, the busy button's colour, a project opened while the
// panel is in front, Deploy beside other panel actions, answers the web
// view's cache must not replay, what reaches the console, and a model too
// large to save.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { removeDir, startApp, startDisplay } from "./harness.mjs";

const root = resolve(import.meta.dirname, "../..");
const shots = process.env.TARNWICK_SHOTS ?? join(root, "test-results/e2e");
const PASSWORD = "kelp-Secret-77";
// Loopback here; tests/deploy/lan_test.py runs the file inside a network
// namespace with the server on an address of the test network, as a server on
// the site's network would be.
const GIS = { lng: "-123.456789", lat: "24.5", angle: "45" };
const HOST = process.env.TARNWICK_DEPLOY_HOST ?? "127.0.0.1";

// The simulated server, ended by its pid (its standard input closing ends it too).
async function startServer() {
  const child = spawn(
    "/usr/bin/python3",
    [join(root, "tests/deploy/server.py"), "--password", PASSWORD, "--host", HOST],
    {
      stdio: ["pipe", "pipe", "inherit"],
    },
  );
  const line = await new Promise((done, failed) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", done);
    child.once("exit", (code) => failed(new Error(`the simulated server ended (${code})`)));
  });
  const { port, refused_port: refusedPort } = JSON.parse(line);
  const base = `http://${HOST}:${port}`;
  const control = async (method, name, body) => {
    const response = await fetch(`${base}/__control/${name}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`control ${name}: HTTP ${response.status}`);
    return name === "upload" ? Buffer.from(await response.arrayBuffer()) : response.json();
  };
  return {
    base,
    refused: `http://${HOST}:${refusedPort}`,
    scenario: (scenario, polls = 2, more = {}) => control("POST", "scenario", { scenario, polls, ...more }),
    reset: () => control("POST", "reset", {}),
    requests: () => control("GET", "requests"),
    upload: () => control("GET", "upload"),
    hugeSent: async () => (await control("GET", "huge")).sent,
    tokens: () => control("GET", "tokens"),
    release: () => control("POST", "release", {}),
    stop() {
      child.stdin.end();
      child.kill();
    },
  };
}

describe("the deployment panel in the real window", () => {
  let display;
  let home;
  let work;
  let server;
  // A second server on loopback: where redirects point, and the server of
  // the project opened last.
  let other;
  let app;
  const answers = () => join(work, "dialog-answers.json");
  const plan = () => join(work, "site.tw");
  const queueDialogs = (...list) => writeFileSync(answers(), JSON.stringify(list));
  const launch = () => startApp({ display: display.display, home, env: { TARNWICK_TEST_DIALOGS: answers() } });

  const page = (body, ...args) => app.run(body, ...args);
  // The project text of the saved file, read by the independent reader.
  const readSaved = (file = plan()) => {
    const out = join(work, "read.json");
    execFileSync("/usr/bin/python3", [join(root, "tests/tools/tw_reference.py"), "open", file, out]);
    return JSON.parse(readFileSync(out, "utf8"));
  };
  // Writes a project file holding `document`, with the independent writer.
  const seal = (file, document) => {
    const text = join(work, "seal.json");
    writeFileSync(text, JSON.stringify(document));
    execFileSync("/usr/bin/python3", [join(root, "tests/tools/tw_reference.py"), "seal", text, file]);
  };
  const openedBytes = (bytes) => {
    const file = join(work, "uploaded.tw");
    writeFileSync(file, bytes);
    return readSaved(file);
  };
  const click = (id) => page(`async (id) => { document.getElementById(id).click(); return true; }`, id);
  const element = async (css) =>
    Object.values(await app.request("POST", "/element", { using: "css selector", value: css }))[0];
  // Real keystrokes into an input, after emptying it.
  const type = async (css, text) => {
    const id = await element(css);
    await app.request("POST", `/element/${id}/clear`, {});
    await app.request("POST", `/element/${id}/value`, { text });
  };
  const buttonState = (id) =>
    page(
      `async (id) => { const b = document.getElementById(id);
         return { disabled: b.disabled, classes: [...b.classList], text: b.textContent }; }`,
      id,
    );
  const waitButton = (id, className, timeoutMs = 20000) =>
    app.waitFor(async () => (await buttonState(id)).classes.includes(className), `${id} ${className}`, timeoutMs);
  const waitEnabled = (id, timeoutMs = 30000) =>
    app.waitFor(async () => !(await buttonState(id)).disabled, `${id} enabled`, timeoutMs);
  const statusRows = () =>
    page(`async () => [...document.querySelectorAll("#deployStatus .item")].map((row) => ({
      key: row.querySelector("qz-i18n")?.getAttribute("key"),
      state: row.classList.contains("green") ? "OK" : row.classList.contains("red") ? "ERROR" : "",
      text: row.querySelector(".result")?.textContent ?? "",
    }))`);

  // Clicks Deploy and waits until the run has ended.
  const deploy = async (timeoutMs = 30000) => {
    // Blocked from the click on: a second click in the same turn is refused.
    const blocked = await page(`async () => {
      const button = document.getElementById("deployBtn");
      button.click();
      const disabled = button.disabled;
      button.click();
      return disabled;
    }`);
    assert.equal(blocked, true);
    await app.waitFor(
      async () => {
        const rows = await statusRows();
        const last = rows.at(-1);
        return last && last.state !== "" && !(await buttonState("deployBtn")).disabled;
      },
      "the deployment's end",
      timeoutMs,
    );
    return (await statusRows()).map((row) => `${row.key} ${row.state}`);
  };

  // Clicks Check Connection and gives the feedback it shows.
  const check = async (timeoutMs = 20000) => {
    await waitEnabled("checkBtn");
    await click("checkBtn");
    const text = await app.waitFor(
      async () => {
        const state = await buttonState("checkBtn");
        if (state.classes.includes("bg-success")) return "success";
        if (state.classes.includes("bg-error")) return "error";
        return false;
      },
      "the check's answer",
      timeoutMs,
    );
    await waitEnabled("checkBtn", 10000);
    return text;
  };

  // The requests a server got, without the preflights.
  const sentTo = async (target) =>
    (await target.requests()).filter((r) => r.method !== "OPTIONS").map((r) => `${r.method} ${r.path}`);
  const FULL_RUN = [
    "POST /api/auth",
    "PUT /api/tw",
    "GET /api/status/master",
    "PUT /api/uninstall/master",
    "GET /api/status/master",
    "GET /api/status/master",
    "GET /api/status/master",
    "PUT /api/install/master",
  ];
  const ALL_OK = ["Connecting to server OK", "Uploading files OK", "Restarting service OK"];

  // Opens `file` in a fresh run of the app and brings the panel forward with
  // that project's settings in the form.
  const reopen = async (file) => {
    queueDialogs(file);
    await click("titlebar-open-project");
    // The form is filled when the panel comes forward: bring it forward again
    // until the opened project has replaced the start-up one.
    return app.waitFor(async () => {
      await click("sidebar-item-floors");
      await click("sidebar-item-deploy");
      const values = await page(
        `async () => ({ url: document.getElementById("zrvUrl").value, password: document.getElementById("password").value })`,
      );
      return values.url !== "" ? values : false;
    }, "the filled form");
  };

  // Every console line the page writes from now on, kept where the test can
  // read it (console errors are also in window.__tarnwickConsoleErrors).
  const recordConsole = () =>
    page(`async () => {
      window.__consoleLines = [];
      for (const kind of ["log", "info", "warn", "error", "debug"]) {
        const write = console[kind].bind(console);
        console[kind] = (...args) => {
          window.__consoleLines.push(args.map((a) => (a instanceof Error ? a.stack ?? a.message : String(a))).join(" "));
          write(...args);
        };
      }
      return true;
    }`);
  const consoleLines = () => page(`async () => [...window.__consoleLines, ...window.__tarnwickConsoleErrors]`);

  // Chooses `file` in the file chooser that Upload GLB opens.
  const chooseModel = async (file) => {
    await click("uploadGlb");
    const input = await app.waitFor(
      async () =>
        Object.values(await app.request("POST", "/element", { using: "css selector", value: "input[type=file]" }))[0],
      "the model chooser",
    );
    await app.request("POST", `/element/${input}/value`, { text: file });
  };
  const modelSize = () => page(`async () => document.getElementById("glbSize").textContent`);
  const unsaved = () =>
    page(`async () => document.getElementById("titlebar-controls-close").classList.contains("dirty")`);
  // Waits until the deployment has ended; gives its rows.
  const deployEnd = () =>
    app.waitFor(
      async () => {
        const rows = await statusRows();
        const done = rows.length > 0 && rows.every((row) => row.state !== "");
        return done && !(await buttonState("deployBtn")).disabled && rows.map((row) => `${row.key} ${row.state}`);
      },
      "the deployment's end",
      60000,
    );

  before(async () => {
    display = await startDisplay();
    home = mkdtempSync(join(tmpdir(), "tarnwick-e2e-deploy-"));
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-deploy-work-"));
    queueDialogs();
    server = await startServer();
    other = await startServer();
    app = await launch();
  });

  after(async () => {
    await app?.close();
    server?.stop();
    other?.stop();
    display?.stop();
    if (home) await removeDir(home);
    if (work) await removeDir(work);
  });

  it("comes forward on Deploy, and its settings are saved into a new project file", async () => {
    await (async () => {
      const id = await element("#sidebar-item-deploy");
      await app.request("POST", `/element/${id}/click`, {});
    })();
    const shown = await page(`async () => {
      const panel = document.querySelector(".deploy");
      const r = panel.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + 10);
      return { z0: panel.classList.contains("z-0"), inert: panel.inert, hit: panel.contains(hit),
               left: r.left, top: r.top };
    }`);
    assert.deepEqual(shown, { z0: false, inert: false, hit: true, left: 72, top: 0 });
    // The page starts in Chinese: the address's placeholder is translated.
    assert.equal(
      await page(`async () => document.getElementById("zrvUrl").placeholder`),
      "例如：http://192.168.1.100:8880",
    );
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "deploy-empty.png"), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
    await type("#zrvUrl", server.base);
    await type("#password", PASSWORD);
    queueDialogs(plan());
    await click("saveBtn");
    await waitButton("saveBtn", "bg-success");
    const saved = readSaved();
    assert.deepEqual(saved.zrvServer, { url: server.base, password: PASSWORD });
    // Showing the panel gave every floor a zero placement, written by the save.
    assert.deepEqual(
      Object.values(saved.floor3d),
      saved.floors.map(() => ({ x: 0, y: 0, z: 0, angle: 0 })),
    );
  });

  it("saves the 3-D mode, the GIS anchor and a floor placement as typed", async () => {
    const visible = (css) => page(`async (css) => !document.querySelector(css).classList.contains("hidden")`, css);
    await click("modeToggle");
    await app.waitFor(() => visible("#glbContent"), "the model row");
    await app.waitFor(() => readSaved().enable3d === true, "the saved 3-D mode");
    await click("gisToggle");
    await app.waitFor(() => visible(".gis-card .stat-row"), "the GIS rows");
    // Each keystroke is tested: 181 is out of bounds.
    await type("#gisLng", "181");
    assert.equal(await page(`async () => document.getElementById("gisLng").classList.contains("is-invalid")`), true);
    await type("#gisLng", GIS.lng);
    await type("#gisLat", GIS.lat);
    await type("#gisAngle", GIS.angle);
    assert.equal(await page(`async () => document.querySelectorAll(".gis-card .is-invalid").length`), 0);
    await click("saveGisBtn");
    await waitButton("saveGisBtn", "bg-success");
    await type(".floor-card input[name='x']", "-1.25");
    await type(".floor-card input[name='angle']", "90");
    await page(`async () => { document.querySelector(".floor-card button[name='save']").click(); return true; }`);
    await app.waitFor(
      () =>
        page(`async () => document.querySelector(".floor-card button[name='save']").classList.contains("bg-success")`),
      "the saved placement",
    );
    const saved = readSaved();
    assert.equal(saved.enable3d, true);
    assert.deepEqual(saved.gis, GIS);
    assert.deepEqual(saved.floor3d[saved.floors[0].id], { x: -1.25, y: 0, z: 0, angle: 90 });
  });

  it("checks the connection with the page's own fetch, and fails where it must", async () => {
    await server.scenario("ok");
    await server.reset();
    assert.equal(await check(), "success");
    const sent = await server.requests();
    const login = sent.find((r) => r.method === "POST");
    assert.equal(login.path, "/api/auth");
    assert.equal(login.origin, "tarnwick://localhost");
    assert.equal(login.contentType, "application/json");
    assert.deepEqual(login.json, { password: PASSWORD });

    // Each check holds its button for the 3 s of its feedback, so only the
    // paths that differ in the window are here; an empty token and an answer
    // that is not JSON fail the login of the failing deployments below.
    await type("#password", "wrong");
    assert.equal(await check(), "error", "a wrong password");
    await type("#password", PASSWORD);
    await type("#zrvUrl", server.refused);
    assert.equal(await check(), "error", "a refused port");
    // No scheme: nothing is sent, not even to the page's own origin.
    await server.reset();
    await type("#zrvUrl", server.base.replace("http://", ""));
    assert.equal(await check(), "error", "an address without a scheme");
    assert.deepEqual(await server.requests(), []);
    // A server that takes the connection and never answers: the request's
    // bound ends it and the button comes back. This is the suite's one wait
    // for the full bound; the same bound on the other requests is tested on
    // the client with a short one.
    await server.scenario("hang:/api/auth");
    await type("#zrvUrl", server.base);
    assert.equal(await check(40000), "error", "a server that never answers");
    await server.scenario("ok");
  });

  it("deploys end to end: login, the saved file's bytes, uninstall, polls and install", async () => {
    await server.scenario("ok", 2);
    await server.reset();
    assert.deepEqual(await deploy(), ["Connecting to server OK", "Uploading files OK", "Restarting service OK"]);
    assert.deepEqual(await server.upload(), readFileSync(plan()));
    const sent = (await server.requests()).filter((r) => r.method !== "OPTIONS");
    assert.deepEqual(
      sent.map((r) => `${r.method} ${r.path}`),
      [
        "POST /api/auth",
        "PUT /api/tw",
        "GET /api/status/master",
        "PUT /api/uninstall/master",
        "GET /api/status/master",
        "GET /api/status/master",
        "GET /api/status/master",
        "PUT /api/install/master",
      ],
    );
    const bearer = sent[1].authorization;
    assert.match(bearer, /^Bearer [0-9a-f]{32}$/);
    assert.ok(sent.slice(1).every((r) => r.authorization === bearer));
    assert.deepEqual(
      sent.map((r) => r.contentType),
      [
        "application/json",
        "application/octet-stream",
        "application/json",
        null,
        "application/json",
        "application/json",
        "application/json",
        null,
      ],
    );
    assert.equal(sent[1].length, readFileSync(plan()).length);
    assert.ok(
      [3, 7].every((i) => sent[i].length === 0),
      "uninstall and install carry no body",
    );
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "deploy-panel.png"), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
  });

  // Five status polls a second apart for the service that never stops.
  it("shows every failing step as its row's ERROR and adds no later row", { timeout: 120000 }, async () => {
    const login = ["Connecting to server ERROR"];
    const upload = ["Connecting to server OK", "Uploading files ERROR"];
    const restart = ["Connecting to server OK", "Uploading files OK", "Restarting service ERROR"];
    const cases = [
      ["empty-token", login],
      ["non-json", login],
      ["upload-413", upload],
      ["upload-500", upload],
      ["uninstall-500", restart],
      ["install-500", restart],
      ["never-stops", restart],
    ];
    for (const [scenario, rows] of cases) {
      await server.scenario(scenario);
      assert.deepEqual(await deploy(40000), rows, scenario);
      assert.equal((await buttonState("deployBtn")).classes.includes("bg-processing"), false, scenario);
    }
    await server.scenario("not-installed");
    await server.reset();
    assert.deepEqual(await deploy(), ["Connecting to server OK", "Uploading files OK", "Restarting service OK"]);
    assert.deepEqual(
      (await server.requests())
        .filter((r) => r.method !== "OPTIONS")
        .map((r) => r.path)
        .slice(2),
      ["/api/status/master", "/api/install/master"],
    );
    const errors = await page(`async () => window.__tarnwickConsoleErrors`);
    assert.ok(errors.length > 0);
    assert.equal(errors.filter((line) => line.includes(PASSWORD)).length, 0, "the password is never logged");
  });

  it("keeps the saved settings across a restart of the app", async () => {
    await app.close();
    app = await launch();
    const form = await reopen(plan());
    assert.deepEqual(form, { url: server.base, password: PASSWORD });
    const saved = readSaved();
    assert.deepEqual(saved.zrvServer, form);
    const rest = await page(`async () => ({
      mode: document.getElementById("modeToggle").getAttribute("checked"),
      gis: document.getElementById("gisToggle").getAttribute("checked"),
      anchor: { lng: document.getElementById("gisLng").value, lat: document.getElementById("gisLat").value,
                angle: document.getElementById("gisAngle").value },
      placement: [...document.querySelectorAll(".floor-card")[0].querySelectorAll("input")].map((i) => i.value),
    })`);
    assert.deepEqual(rest, { mode: "true", gis: "true", anchor: GIS, placement: ["-1.25", "0", "0", "90"] });
    assert.deepEqual(saved.gis, GIS);
    await server.scenario("ok");
    assert.deepEqual(await deploy(), ["Connecting to server OK", "Uploading files OK", "Restarting service OK"]);
    assert.deepEqual(await server.upload(), readFileSync(plan()));
  });

  it("follows no redirect: the check and the upload fail, and the other host gets nothing", async () => {
    await other.reset();
    for (const status of [307, 308, 302]) {
      await server.scenario("redirect:/api/auth", 2, { status, location: other.base });
      assert.equal(await check(), "error", `a login answered ${status}`);
    }
    await server.scenario("redirect:/api/tw", 2, { status: 307, location: other.base });
    assert.deepEqual(await deploy(), ["Connecting to server OK", "Uploading files ERROR"]);
    assert.deepEqual(await other.requests(), []);
    const errors = await page(`async () => window.__tarnwickConsoleErrors`);
    assert.ok(errors.some((line) => line.includes("redirect")));
    await server.scenario("ok");
  });

  it("cancels a huge login answer once over the bound and fails the check", async () => {
    await server.reset();
    await server.scenario("huge:/api/auth");
    assert.equal(await check(), "error");
    const errors = await page(`async () => window.__tarnwickConsoleErrors`);
    assert.ok(errors.some((line) => line.includes("larger than 65536 bytes")));
    // The page stopped reading long before the 512 MiB were written.
    const sent = await server.hugeSent();
    assert.ok(sent < 64 * 1024 * 1024, `${sent} bytes written`);
    await server.scenario("ok");
  });

  it("recolours a busy Deploy button, and shows each step's dots right after its text", async () => {
    // The colour once the button's colour transition has run.
    const colour = () =>
      page(`async () => {
        const button = document.getElementById("deployBtn");
        await Promise.all(button.getAnimations().map((animation) => animation.finished));
        return getComputedStyle(button).backgroundColor;
      }`);
    await waitEnabled("deployBtn");
    const idle = await colour();
    // A service that never stops keeps the button busy for five polls.
    await server.scenario("never-stops");
    await click("deployBtn");
    await waitButton("deployBtn", "bg-processing");
    const busy = await colour();
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, "deploy-busy.png"), Buffer.from(await app.request("GET", "/screenshot"), "base64"));
    assert.equal(idle, "rgb(59, 130, 246)");
    assert.notEqual(busy, idle);
    assert.notEqual(busy, "rgb(75, 85, 99)", "not the disabled grey either");
    await app.waitFor(async () => !(await buttonState("deployBtn")).disabled, "the deployment's end", 30000);
    const gaps = await page(`async () => [...document.querySelectorAll("#deployStatus .item")].map((row) => {
      const label = row.querySelector("qz-i18n");
      const dots = [...label.parentElement.childNodes].find((n) => n.nodeType === Node.TEXT_NODE);
      const range = document.createRange();
      range.selectNodeContents(dots);
      return { text: label.parentElement.textContent,
               gap: range.getBoundingClientRect().left - label.getBoundingClientRect().right };
    })`);
    assert.equal(gaps.length, 3);
    for (const { text, gap } of gaps) {
      assert.ok(text.endsWith("..."), text);
      assert.ok(Math.abs(gap) < 0.5, `${text}: ${gap} px between the text and its dots`);
    }
    await server.scenario("ok");
  });

  it("shows a project opened while it is in front, saves only that project's settings, and deploys its newest file", async () => {
    await waitEnabled("deployBtn");
    await other.reset();
    const second = join(work, "second.tw");
    const floor = (id, name) => ({
      id,
      name,
      width: 20,
      height: 10,
      origin: { x: 0, y: 0 },
      default_locator_height: 3,
      default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
      locators: [],
      images: [],
      dimensions: [],
    });
    // Floor ids that name what every plain object has; a model large enough
    // that a save takes a while.
    const ids = ["__proto__", "constructor", "toString"];
    seal(second, {
      id: "5f0000000000000000000002",
      name: "Second",
      floors: ids.map((id, i) => floor(id, `Hall ${i}`)),
      zrvServer: { url: other.base, password: PASSWORD },
      enable3d: true,
      glb: { dataUrl: `data:model/gltf-binary;base64,${"QUJD".repeat(3 * 1024 * 1024)}`, size: "9.00 MB" },
      gis: GIS,
    });
    const oldFloors = readSaved().floors.map((f) => f.id);
    // The panel stays in front; Ctrl+O, answered with the second file.
    queueDialogs(second);
    await app.request("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [
            { type: "keyDown", value: "\uE009" },
            { type: "keyDown", value: "o" },
            { type: "keyUp", value: "o" },
            { type: "keyUp", value: "\uE009" },
          ],
        },
      ],
    });
    await app.request("DELETE", "/actions");
    await app.waitFor(
      async () => (await page(`async () => document.getElementById("zrvUrl").value`)) === other.base,
      "the opened project's address in the form",
    );
    const cards = await page(`async () => ({
      front: !document.querySelector(".deploy").classList.contains("z-0"),
      floors: [...document.querySelectorAll(".floor-card")].map((c) => [c.dataset.floorId, c.querySelector(".card-title").textContent]),
      size: document.getElementById("glbSize").textContent,
    })`);
    assert.deepEqual(cards, { front: true, floors: ids.map((id, i) => [id, `Hall ${i}`]), size: "9.00 MB" });

    await click("saveBtn");
    await waitButton("saveBtn", "bg-success");
    let saved = readSaved(second);
    assert.deepEqual(saved.zrvServer, { url: other.base, password: PASSWORD });
    assert.deepEqual(Object.keys(saved.floor3d), ids);
    assert.ok(oldFloors.every((id) => !ids.includes(id)));
    assert.deepEqual(
      readSaved().floors.map((f) => f.id),
      oldFloors,
      "the first project's file is as it was",
    );

    // A placement of the floor whose id is "__proto__" reaches the file.
    await type(".floor-card[data-floor-id='__proto__'] input[name='x']", "3.5");
    await page(
      `async () => { document.querySelector(".floor-card[data-floor-id='__proto__'] button").click(); return true; }`,
    );
    await app.waitFor(
      () =>
        page(
          `async () => document.querySelector(".floor-card[data-floor-id='__proto__'] button").classList.contains("bg-success")`,
        ),
      "the saved placement",
    );
    saved = readSaved(second);
    assert.deepEqual(saved.floor3d.__proto__, { x: 3.5, y: 0, z: 0, angle: 0 });

    // Deploy pressed while a panel save (GIS off) still writes: the server
    // gets the file that save wrote.
    await page(`async () => {
      document.getElementById("gisToggle").click();
      document.getElementById("deployBtn").click();
      return true;
    }`);
    await app.waitFor(
      async () => {
        const rows = await statusRows();
        return rows.length === 3 && rows.every((row) => row.state !== "") && !(await buttonState("deployBtn")).disabled;
      },
      "the deployment's end",
      60000,
    );
    assert.deepEqual(
      (await statusRows()).map((row) => row.state),
      ["OK", "OK", "OK"],
    );
    const uploaded = await other.upload();
    assert.deepEqual(uploaded, readFileSync(second));
    assert.equal(openedBytes(uploaded).gis, undefined);
    assert.equal(readSaved(second).gis, undefined);
  });

  // From here on the project is the second one, whose saved server is `other`.
  it("deploys where Save Settings, clicked just before it, leaves the server, and uploads that file", async () => {
    const second = join(work, "second.tw");
    // A model of 12 MiB that hardly compresses: a save takes a while.
    const model = join(work, "site.glb");
    writeFileSync(model, randomBytes(12 * 1024 * 1024));
    await chooseModel(model);
    await app.waitFor(async () => (await modelSize()) === "12.00 MB", "the saved model's size");
    // One unsaved change of the drawing: the floor's name.
    await click("sidebar-item-floors");
    const name = await app.waitFor(() => element(".titlebar-edit-area #name"), "the floor editor");
    await app.request("POST", `/element/${name}/click`, {});
    await page(`async () => {
      const field = document.querySelector(".titlebar-edit-area #name");
      const range = document.createRange();
      range.selectNodeContents(field);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return true;
    }`);
    await app.request("POST", `/element/${name}/value`, { text: "renamed hall\uE007" });
    await app.waitFor(unsaved, "the unsaved mark");
    await click("sidebar-item-deploy");
    assert.equal(await page(`async () => document.getElementById("zrvUrl").value`), other.base);
    await type("#zrvUrl", server.base);
    await type("#password", PASSWORD);
    for (const target of [server, other]) {
      await target.scenario("ok");
      await target.reset();
    }
    // Deploy comes while Save Settings first saves the drawing's change.
    const unsavedAtDeploy = await page(`async () => {
      document.getElementById("saveBtn").click();
      document.getElementById("deployBtn").click();
      return document.getElementById("titlebar-controls-close").classList.contains("dirty");
    }`);
    assert.equal(unsavedAtDeploy, true);
    await waitButton("saveBtn", "bg-success", 60000);
    assert.deepEqual(await deployEnd(), ALL_OK);
    assert.deepEqual(await sentTo(server), FULL_RUN);
    assert.deepEqual(await other.requests(), [], "the old server gets nothing");
    const uploaded = await server.upload();
    assert.deepEqual(uploaded, readFileSync(second));
    const inFile = openedBytes(uploaded);
    assert.deepEqual(inFile.zrvServer, { url: server.base, password: PASSWORD });
    assert.equal(inFile.floors[0].name, "renamed hall");
    assert.equal(inFile.glb.size, "12.00 MB");
  });

  it("logs in where the file it uploads names, also when Save Settings runs meanwhile", async () => {
    const second = join(work, "second.tw");
    await waitEnabled("saveBtn");
    // The login waits until the test lets it go on.
    await server.scenario("hold:/api/auth");
    await server.reset();
    await other.reset();
    await click("deployBtn");
    await app.waitFor(async () => (await server.requests()).some((r) => r.path === "/api/auth"), "the login");
    // Begun after Deploy: the other server, saved while the login waits.
    await type("#zrvUrl", other.base);
    await type("#password", PASSWORD);
    await click("saveBtn");
    await waitButton("saveBtn", "bg-success", 60000);
    assert.deepEqual(readSaved(second).zrvServer, { url: other.base, password: PASSWORD });
    await server.release();
    assert.deepEqual(await deployEnd(), ALL_OK);
    assert.deepEqual(await sentTo(server), FULL_RUN);
    assert.deepEqual(await other.requests(), []);
    assert.deepEqual(openedBytes(await server.upload()).zrvServer, { url: server.base, password: PASSWORD });
    await server.scenario("ok");
  });

  it("asks the server itself for every status poll and every later Deploy, also after a restart", async () => {
    const second = join(work, "second.tw");
    await waitEnabled("saveBtn");
    await type("#zrvUrl", server.base);
    await click("saveBtn");
    await waitButton("saveBtn", "bg-success", 60000);
    // Status answers a cache would keep and replay: the polls must still
    // reach the server and see the service stop.
    for (const cache of ["max-age", "last-modified"]) {
      await server.scenario("ok", 2, { cache });
      await server.reset();
      assert.deepEqual(await deploy(), ALL_OK, cache);
      assert.deepEqual(await sentTo(server), FULL_RUN, cache);
    }
    // A permanent redirect of the status request fails that deployment, and
    // only that one.
    for (const status of [301, 308]) {
      await server.scenario("redirect:/api/status/master", 2, { status, location: other.base });
      assert.deepEqual(
        await deploy(),
        ["Connecting to server OK", "Uploading files OK", "Restarting service ERROR"],
        `${status}`,
      );
      await server.scenario("ok");
      await server.reset();
      assert.deepEqual(await deploy(), ALL_OK, `after a ${status}`);
      assert.deepEqual(await sentTo(server), FULL_RUN, `after a ${status}`);
    }
    // The app again, on the same data and cache folders.
    await server.scenario("redirect:/api/status/master", 2, { status: 301, location: other.base });
    await deploy();
    await app.close();
    app = await launch();
    assert.equal((await reopen(second)).url, server.base);
    await server.scenario("ok");
    await server.reset();
    assert.deepEqual(await deploy(), ALL_OK, "after a restart");
    assert.deepEqual(await sentTo(server), FULL_RUN, "after a restart");
    assert.deepEqual(await other.requests(), []);
  });

  it("writes neither the password of an address nor a token to the console", async () => {
    await recordConsole();
    await waitEnabled("saveBtn");
    const secret = "pw-in-the-address-5521";
    await type("#zrvUrl", server.base.replace("://", `://deployer:${secret}@`));
    assert.equal(await check(), "error");
    await click("saveBtn");
    await waitButton("saveBtn", "bg-success", 60000);
    await server.reset();
    assert.deepEqual(await deploy(), ["Connecting to server ERROR"]);
    assert.deepEqual(await server.requests(), [], "nothing is sent to such an address");
    // A token that can be no header value: the upload fails in the web view.
    await type("#zrvUrl", server.base);
    await waitEnabled("saveBtn");
    await click("saveBtn");
    await waitButton("saveBtn", "bg-success", 60000);
    await server.scenario("crlf-token");
    assert.deepEqual(await deploy(), ["Connecting to server OK", "Uploading files ERROR"]);
    const [token] = await server.tokens();
    assert.match(token, /\r\n/);
    const lines = await consoleLines();
    assert.ok(
      lines.some((line) => line.includes("/api/auth")) && lines.some((line) => line.includes("/api/tw")),
      "the failures are written",
    );
    const leaked = [secret, ...token.split(/\r\n|: /)].filter((part) => lines.some((line) => line.includes(part)));
    assert.deepEqual(leaked, [], "what reached the console");
    await server.scenario("ok");
  });

  it("refuses a model too large to save, naming the bound, before anything changes", async () => {
    const second = join(work, "second.tw");
    await waitEnabled("saveBtn");
    assert.equal(await unsaved(), false);
    const before = { file: readFileSync(second), size: await modelSize() };
    // One byte above the bound of 200 MiB, sparse: nothing of it is read.
    const model = join(work, "huge.glb");
    writeFileSync(model, "");
    truncateSync(model, 200 * 1024 * 1024 + 1);
    await chooseModel(model);
    const message = await app.waitFor(
      () =>
        page(`async () => {
          const text = document.querySelector("qz-modal .content qz-i18n");
          return text && { key: text.getAttribute("key"), limit: text.dataset.limit, text: text.textContent };
        }`),
      "the message",
    );
    // The page starts in Chinese.
    assert.deepEqual(message, {
      key: "deploy-model-too-large",
      limit: "200.00 MB",
      text: "模型文件大小为 200.00 MB，项目中的模型最大为 200.00 MB。",
    });
    await page(`async () => { document.querySelector("qz-modal #OK").click(); return true; }`);
    await app.waitFor(
      async () => !(await page(`async () => !!document.querySelector("qz-modal")`)),
      "the closed message",
    );
    assert.deepEqual({ file: readFileSync(second), size: await modelSize() }, before);
    assert.equal(await unsaved(), false);
  });
});
