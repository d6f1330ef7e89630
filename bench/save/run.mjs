// Saves large projects in the real app (the test build under its own Xvfb,
// driven by WebKitWebDriver) and prints, round by round: how long the save
// takes, the longest the page's main thread was blocked meanwhile, the
// longest a bridge call waited for the app's main thread meanwhile, and the
// same figures for the save as it was before (the page serialising the
// document and handing the whole text to `save_tw` as one argument), with
// their ratios. Every round also checks that the two files, opened with the
// independent reader, hold the same bytes.
//
// Scenarios: Ctrl+S of a project holding a 20 MB scan; Save Settings of the
// deployment panel in a project holding a 3-D model of 5, 20 or 60 MB.
// Usage: node bench/save/run.mjs [--rounds N] [scenario ...]
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { removeDir, startApp, startDisplay } from "../../tests/e2e/harness.mjs";

const root = resolve(import.meta.dirname, "../..");
const reference = join(root, "tests/tools/tw_reference.py");
const MB = 1e6;

// A PNG of random grey pixels, about `bytes` long (noise does not compress).
function scanPng(bytes) {
  const side = Math.ceil(Math.sqrt(bytes));
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8; // 8-bit grey
  const rows = randomBytes((side + 1) * side);
  for (let y = 0; y < side; y++) rows[y * (side + 1)] = 0; // no filter
  const png = Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 0 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
  return { png, side };
}

let counter = 0;
const id = () => (0x6b000000 + counter++).toString(16).padStart(24, "0");

function floor(fields = {}) {
  return {
    id: id(),
    name: "bench save",
    width: 30,
    height: 20,
    origin: { x: 0, y: 0 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: [],
    images: [],
    // The bench finds the editor through a dimension's node.
    dimensions: [{ id: id(), name: "", points: [1, 1, 6, 1], locked: false }],
    ...fields,
  };
}

function withScan(megabytes) {
  const { png, side } = scanPng(megabytes * MB);
  const image = {
    id: id(),
    name: "scan",
    dataUrl: `data:image/png;base64,${png.toString("base64")}`,
    locked: false,
    x: 0,
    y: 0,
    width: side,
    height: side,
    scaleX: 20 / side,
    scaleY: 20 / side,
    rotation: 0,
  };
  return { id: id(), name: "Untitled Project", floors: [floor({ images: [image] })] };
}

function withModel(megabytes) {
  const model = randomBytes(megabytes * MB);
  return {
    id: id(),
    name: "Untitled Project",
    floors: [floor()],
    zrvServer: { url: "http://127.0.0.1:9/", password: "bench" },
    enable3d: true,
    glb: { dataUrl: `data:model/gltf-binary;base64,${model.toString("base64")}`, size: `${megabytes} MB` },
  };
}

const SCENARIOS = {
  "scan-20MB-ctrl-s": { make: () => withScan(20), how: "shortcut", pictures: 1 },
  "model-5MB-panel": { make: () => withModel(5), how: "panel", pictures: 0 },
  "model-20MB-panel": { make: () => withModel(20), how: "panel", pictures: 0 },
  "model-60MB-panel": { make: () => withModel(60), how: "panel", pictures: 0 },
};

const args = process.argv.slice(2);
let rounds = 3;
const roundsAt = args.indexOf("--rounds");
if (roundsAt >= 0) {
  rounds = Number(args[roundsAt + 1]);
  args.splice(roundsAt, 2);
}
const chosen = args.length > 0 ? args : Object.keys(SCENARIOS);
for (const name of chosen) if (!SCENARIOS[name]) throw new Error(`no scenario ${name}`);

const display = await startDisplay();
const work = mkdtempSync(join(tmpdir(), "tarnwick-bench-save-"));
const answers = join(work, "answers.json");
writeFileSync(answers, "[]");
const app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
const page = (body, ...rest) => app.run(body, ...rest);

// In the page: the editor, and a measurement of a save. The page's longest
// pause between 5 ms timer ticks is its main thread's longest block; a bridge
// call made every 5 ms (a shell operation answered at once) waits for the
// app's main thread, so its longest round trip is that thread's longest
// block (plus the page's, when both are blocked at once).
const PAGE_TOOLS = `async () => {
  window.__benchEditor = () => {
    const stage = Konva.stages.filter((s) => s.container().isConnected && s.container().classList.contains("project")).at(-1);
    return stage?.findOne(".dimension-line")?.getParent().project;
  };
  window.__benchStart = () => {
    const m = { longest: 0, last: performance.now(), ping: 0, stop: false, start: performance.now() };
    m.timer = setInterval(() => {
      const now = performance.now();
      m.longest = Math.max(m.longest, now - m.last);
      m.last = now;
    }, 5);
    m.pinging = (async () => {
      while (!m.stop) {
        const t = performance.now();
        await window.__tarnwick.invoke("shell:event|unlisten", { event: "bench-ping" });
        m.ping = Math.max(m.ping, performance.now() - t);
        await new Promise((r) => setTimeout(r, 5));
      }
    })();
    window.__bench = m;
  };
  window.__benchStop = async () => {
    const m = window.__bench;
    const duration = performance.now() - m.start;
    m.longest = Math.max(m.longest, performance.now() - m.last);
    m.stop = true;
    clearInterval(m.timer);
    await m.pinging;
    return { duration, page: m.longest, app: m.ping, failure: document.querySelector("qz-modal .content")?.textContent ?? null };
  };
  return true;
}`;

const inode = (file) => {
  try {
    return statSync(file).ino;
  } catch {
    return 0;
  }
};

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the measurement and the save, waits until `done` (in the page)
// holds and the file is a new one, and gives the figures.
async function measured(file, startSave, done) {
  const before = inode(file);
  await page(
    `async () => { window.__benchStart(); await new Promise((r) => setTimeout(r, 30)); ${startSave}; return true; }`,
  );
  await app.waitFor(async () => inode(file) !== before && (await page(`async () => ${done}`)), "the save", 600_000);
  return page(`async () => window.__benchStop()`);
}

// The save as it was: the document serialised whole and passed as one
// argument of save_tw.
async function oldRoad(file) {
  return measured(
    file,
    `window.__oldDone = false;
     window.__tarnwick.invoke("save_tw", { path: ${JSON.stringify(file)}, data: JSON.stringify(window.__benchEditor().twData) })
       .then(() => (window.__oldDone = true), (e) => (window.__oldDone = String(e)))`,
    "window.__oldDone === true",
  );
}

function textOf(file) {
  const out = `${file}.json`;
  execFileSync("/usr/bin/python3", [reference, "open", file, out]);
  return readFileSync(out);
}

const f0 = (v) => v.toFixed(0).padStart(7);
const ratio = (now, before) => (before > 0 ? (now / before).toFixed(2) : "-").padStart(6);
let differ = false;
try {
  await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  await page(PAGE_TOOLS);
  const cores = (await import("node:os")).cpus().length;
  console.log(
    `real app window (WebKitGTK), ${cores} logical processors, load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(" ")}`,
  );
  console.log(
    "scenario           round  text MB |  save ms  page ms   app ms | before: save ms  page ms   app ms | ratio save  page   app | bytes",
  );
  for (const name of chosen) {
    const scenario = SCENARIOS[name];
    const document = scenario.make();
    const json = JSON.stringify(document);
    const source = join(work, `${name}.json`);
    const opened = join(work, `${name}.tw`);
    writeFileSync(source, json);
    execFileSync("/usr/bin/python3", [reference, "seal", source, opened]);
    writeFileSync(answers, JSON.stringify([opened]));
    console.error(`${name}: opening ${(json.length / MB).toFixed(0)} MB of project text`);
    await page(`async () => { document.getElementById("titlebar-open-project").click(); return true; }`);
    await app.waitFor(
      () =>
        page(
          `async (pictures) => {
            const editor = window.__benchEditor();
            if (!editor || editor.twData.floors[0]?.name !== "bench save") return false;
            const drawn = editor.layers.get(editor.twData.floors[0].id)?.layer.find((n) => n.getAttr("editType") === "image").length ?? 0;
            const refusal = document.querySelector("qz-modal .content")?.textContent;
            if (refusal) throw new Error(refusal);
            return drawn >= pictures;
          }`,
          scenario.pictures,
        ),
      `the open of ${name}`,
      600_000,
    );
    if (scenario.how === "panel") {
      await page(`async () => { document.getElementById("sidebar-item-deploy").click(); return true; }`);
      await app.waitFor(() => page(`async () => !!document.querySelector(".deploy:not(.z-0) #saveBtn")`), "the panel");
    }
    // The open's own work ends first (the opened text let go, its pictures
    // decoded). The floor of the figures: the same measurement for a while
    // without a save.
    await sleep(3000);
    const idle = await page(
      `async () => { window.__benchStart(); await new Promise((r) => setTimeout(r, 1500)); return window.__benchStop(); }`,
    );
    console.log(`${name.padEnd(18)}  idle          |        -  ${f0(idle.page)}  ${f0(idle.app)} |`);
    const oldFile = join(work, `${name}-before.tw`);
    for (let round = 1; round <= rounds; round++) {
      await sleep(500);
      let now;
      if (scenario.how === "shortcut") {
        now = await measured(
          opened,
          `document.dispatchEvent(new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, bubbles: true }))`,
          "true",
        );
      } else {
        // A setting that changes every round; the panel saves it at once.
        await app.waitFor(() => page(`async () => !document.getElementById("saveBtn").disabled`), "the button");
        now = await measured(
          opened,
          `document.getElementById("zrvUrl").value = "http://127.0.0.1:9/round-${round}";
           document.getElementById("saveBtn").click()`,
          `document.getElementById("saveBtn").classList.contains("bg-success") || !!document.querySelector("qz-modal")`,
        );
      }
      if (now.failure) throw new Error(`the save failed: ${now.failure}`);
      await sleep(500);
      const before = await oldRoad(oldFile);
      const same = textOf(opened).equals(textOf(oldFile));
      differ ||= !same;
      const mb = (await page(`async () => JSON.stringify(window.__benchEditor().twData).length`)) / MB;
      console.log(
        `${name.padEnd(18)} ${String(round).padStart(5)} ${mb.toFixed(1).padStart(8)} |` +
          `${f0(now.duration)}  ${f0(now.page)}  ${f0(now.app)} |        ${f0(before.duration)}  ${f0(before.page)}  ${f0(before.app)} |` +
          `     ${ratio(now.duration, before.duration)}${ratio(now.page, before.page)}${ratio(now.app, before.app)} | ${same ? "same" : "DIFFER"}`,
      );
    }
  }
  console.log(
    `load average ${loadavg()
      .map((l) => l.toFixed(1))
      .join(" ")}`,
  );
} finally {
  await app.close();
  display.stop();
  await removeDir(work);
}
if (differ) {
  console.error("the saved files differ from the old road's");
  process.exit(1);
}
