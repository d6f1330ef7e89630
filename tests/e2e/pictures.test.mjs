// Pictures whose records belie their data, in the real window: a file whose
// picture is larger than its record says, or whose pictures without size
// records pass the floor's limit together, is refused with the field and the
// limit; a 16384 x 16384 picture that reaches the drawing anyway (its record
// says 64 x 48) is neither drawn nor decoded for a thumbnail when the
// pictures panel opens: no image is ever given its data, and the web
// process's resident memory stays far below what decoding it takes (1 GiB).
// The pictures are made here: a one-colour PNG of 1 bit a pixel compresses
// 16384 x 16384 pixels into about 35 kB.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { removeDir, startApp, startDisplay } from "./harness.mjs";
import { encodePng } from "./png.mjs";

const root = resolve(import.meta.dirname, "../..");
const reference = join(root, "tests/tools/tw_reference.py");
const MIB = 1024 * 1024;

// A white PNG of 1 bit a pixel.
function whitePng(width, height) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 1;
  const row = Buffer.alloc(1 + Math.ceil(width / 8), 0xff);
  row[0] = 0;
  const rows = Buffer.alloc(row.length * height);
  for (let y = 0; y < height; y++) row.copy(rows, y * row.length);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const dataUrl = (png) => `data:image/png;base64,${png.toString("base64")}`;

let counter = 0;
const id = () => (0x6e000000 + counter++).toString(16).padStart(24, "0");

const picture = (name, url, size = {}) => ({ id: id(), name, dataUrl: url, locked: false, x: 0, y: 0, ...size });

const floor = (name, images) => ({
  id: id(),
  name,
  width: 40,
  height: 30,
  origin: { x: 20, y: 15 },
  default_locator_height: 3,
  default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
  locators: [],
  images,
  // The page's editor is found through a dimension's node.
  dimensions: [{ id: id(), name: "", points: [0, 0, 1, 0], locked: false }],
});

// Resident memory of the web processes of the app whose data lives under
// `home`, in bytes: the app is found by its environment, its web processes
// as its children.
function webProcessMemory(home) {
  const pids = readdirSync("/proc").filter((name) => /^\d+$/.test(name));
  const read = (pid, file) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, "latin1");
    } catch {
      return "";
    }
  };
  const apps = pids.filter(
    (pid) =>
      read(pid, "cmdline").includes("tarnwick-test") &&
      read(pid, "environ").includes(`XDG_DATA_HOME=${join(home, "data")}\0`),
  );
  const parentOf = (pid) => /^PPid:\s*(\d+)/m.exec(read(pid, "status"))?.[1];
  const web = pids.filter(
    (pid) => apps.includes(parentOf(pid)) && /^Name:\s*WebKitWebProces/m.test(read(pid, "status")),
  );
  if (web.length === 0) throw new Error("no web process of the app");
  return web.reduce((sum, pid) => sum + Number(/^VmRSS:\s*(\d+) kB/m.exec(read(pid, "status"))?.[1] ?? 0) * 1024, 0);
}

describe("pictures whose records belie their data, in the real window", { timeout: 300_000 }, () => {
  let display;
  let work;
  let answers;
  let app;

  const huge = dataUrl(whitePng(16_384, 16_384));
  const large = dataUrl(whitePng(8000, 8000));
  const plan = dataUrl(encodePng(1200, 600, (x) => (x < 600 ? [40, 90, 220] : [240, 150, 30])));

  const queueDialogs = (...list) => writeFileSync(answers, JSON.stringify(list));
  const page = (body, ...args) => app.run(body, ...args);
  const EDITOR = `
    const stage = Konva.stages.filter((s) => s.container().isConnected && s.container().classList.contains("project")).at(-1);
    const editor = stage?.findOne(".dimension-line")?.getParent().project;
    if (!editor) throw new Error("no editor");`;
  const inEditor = (body, ...args) => page(`async (...args) => { ${EDITOR} ${body} }`, ...args);

  const seal = (document, name) => {
    const text = join(work, `${name}.json`);
    const file = join(work, `${name}.tw`);
    writeFileSync(text, JSON.stringify(document));
    execFileSync("/usr/bin/python3", [reference, "seal", text, file]);
    return file;
  };
  const openFile = async (file) => {
    queueDialogs(file);
    await page(`async () => { document.getElementById("titlebar-open-project").click(); return true; }`);
  };
  const message = () =>
    page(`async () => {
      const box = document.querySelector("qz-modal .content");
      return box ? { key: box.querySelector("qz-i18n")?.getAttribute("key") ?? null,
        reason: box.querySelector(".failure-reason")?.textContent ?? null } : null;
    }`);

  before(async () => {
    display = await startDisplay();
    work = mkdtempSync(join(tmpdir(), "tarnwick-e2e-pictures-"));
    answers = join(work, "dialog-answers.json");
    queueDialogs();
    app = await startApp({ display: display.display, env: { TARNWICK_TEST_DIALOGS: answers } });
    await app.waitFor(() => page(`async () => !!document.querySelector(".project canvas")`), "the drawing");
  });

  after(async () => {
    await app?.close();
    display?.stop();
    if (work) await removeDir(work);
  });

  it("neither draws nor decodes for a thumbnail a 16384 x 16384 picture whose record says 64 x 48", async () => {
    // First, while the web process holds no other large picture. A file with
    // a plan on its second floor; the large picture is put beside
    // it on the page (past the file's check, which refuses it), before that
    // floor is first drawn.
    const ground = floor("ground", []);
    const upper = floor("upper", [
      picture("plan", plan, { width: 1200, height: 600, scaleX: 0.02, scaleY: 0.02, rotation: 0 }),
    ]);
    await openFile(seal({ id: id(), name: "Untitled Project", floors: [ground, upper] }, "two-floors"));
    await app.waitFor(() => inEditor(`return editor.floor?.name === "ground";`), "the ground floor");
    const lying = picture("scan", huge, { width: 64, height: 48, scaleX: 0.02, scaleY: 0.02, rotation: 0 });
    await inEditor(
      `const [record] = args;
       editor.twData.floors[1].images.push(record);
       window.__sources = [];
       const descriptor = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, "src");
       Object.defineProperty(HTMLImageElement.prototype, "src", { ...descriptor, set(value) {
         window.__sources.push(value.length + ":" + value.slice(0, 40));
         descriptor.set.call(this, value);
       } });
       return true;`,
      lying,
    );
    const memoryBefore = webProcessMemory(app.home);

    // The upper floor, chosen in the floors panel, is drawn.
    await page(`async () => { document.getElementById("sidebar-item-floors").click(); return true; }`);
    await page(
      `async (floorId) => { document.querySelector('#sidebar-menu-content .floor-item[data-id="' + floorId + '"]').click(); return true; }`,
      upper.id,
    );
    await app.waitFor(
      () => inEditor(`return editor.floor?.name === "upper" && editor.accessoryLayer.getChildren().length === 1;`),
      "the plan drawn on the upper floor",
    );
    // The pictures panel: both entries, the plan's thumbnail loaded.
    await page(`async () => { document.getElementById("sidebar-item-images").click(); return true; }`);
    const entries = await app.waitFor(
      () =>
        page(`async () => {
          const all = [...document.querySelectorAll("#sidebar-menu-content .image-item img")];
          if (all.length !== 2 || !all[0].complete || all[0].naturalWidth === 0) return false;
          // Whatever an entry's image holds is decoded before memory is read.
          await Promise.all(all.map((img) => (img.getAttribute("src") === null ? null : img.decode().catch(() => {}))));
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          return all.map((img) => ({ alt: img.alt, src: img.getAttribute("src") !== null,
            natural: [img.naturalWidth, img.naturalHeight] }));
        }`),
      "the thumbnails",
    );
    const drawn = await inEditor(`return editor.accessoryLayer.getChildren().map((node) => node.id());`);
    const sources = await page(`async () => window.__sources`);
    const memoryAfter = webProcessMemory(app.home);

    // Only the plan is drawn; its thumbnail is small, the scan has none.
    assert.deepEqual(drawn, [upper.images[0].id]);
    assert.equal(entries[0].alt, "plan");
    assert.equal(entries[0].src, true);
    assert.ok(entries[0].natural[0] <= 264 * 2 && entries[0].natural[0] < 1200, `thumbnail ${entries[0].natural}`);
    assert.deepEqual(entries[1], { alt: "scan", src: false, natural: [0, 0] });
    // No image was given the scan's data: the plan's once, for the drawing,
    // and its thumbnail.
    const scanSource = `${huge.length}:${huge.slice(0, 40)}`;
    assert.equal(sources.includes(scanSource), false, "the scan's data given to an image");
    assert.equal(sources.filter((s) => s === `${plan.length}:${plan.slice(0, 40)}`).length, 1, sources.join(" "));
    assert.equal(sources.length, 2, sources.join(" "));
    const grown = (memoryAfter - memoryBefore) / MIB;
    assert.ok(grown < 512, `the web process grew by ${grown.toFixed(0)} MiB`);
    console.log(`  web process memory ${(memoryBefore / MIB).toFixed(0)} -> ${(memoryAfter / MIB).toFixed(0)} MiB`);
  });

  it("refuses a picture larger than its record says, and pictures without size records past the floor's limit", async () => {
    const cases = [
      {
        name: "lying",
        images: [picture("scan", huge, { width: 64, height: 48, scaleX: 0.02, scaleY: 0.02, rotation: 0 })],
        reason: "floors[0].images[0].dataUrl has 268435456 pixels, above the limit of 64000000 px",
      },
      {
        name: "unsized",
        images: Array.from({ length: 6 }, (_, i) => picture(`sheet ${i}`, large)),
        reason: "floors[0] has pictures of 384000000 pixels together, above the limit of 128000000 px",
      },
    ];
    const current = () =>
      inEditor(`return JSON.stringify({ id: editor.twData.id, path: editor.filePath, floors: editor.twData.floors.length,
        name: editor.floor?.name });`);
    const before = await current();
    for (const { name, images, reason } of cases) {
      await openFile(seal({ id: id(), name: "Untitled Project", floors: [floor(name, images)] }, name));
      const shown = await app.waitFor(async () => {
        const now = await message();
        return now?.key ? now : false;
      }, `the failure for ${name}`);
      assert.deepEqual(shown, { key: "Failed to open project", reason });
      await page(`async () => { document.querySelector("qz-modal #OK").click(); return true; }`);
      await app.waitFor(async () => (await message()) === null, "the message closed");
      assert.equal(await current(), before);
    }
    // Two of them without size records are the floor's limit, and open.
    const two = floor("two", [picture("sheet a", large), picture("sheet b", large)]);
    await openFile(seal({ id: id(), name: "Untitled Project", floors: [two] }, "two"));
    await app.waitFor(
      () => inEditor(`return editor.floor?.name === "two" && editor.accessoryLayer.getChildren().length === 2;`),
      "two 8000 x 8000 pictures drawn",
    );
  });
});
