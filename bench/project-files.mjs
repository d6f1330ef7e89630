// Project files for the real-app benchmarks: documents built here, sealed
// into .tw files by the independent reference tool, and opened in the app
// through the Open button and the test build's dialog answers.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "..");
const reference = join(root, "tests/tools/tw_reference.py");

let counter = 0;
export const id = () => (0x6a000000 + counter++).toString(16).padStart(24, "0");
export const many = (count, make) => Array.from({ length: count }, (_, i) => make(i));
export const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];

export function floor(fields) {
  return {
    id: id(),
    name: "bench",
    width: 30,
    height: 20,
    origin: { x: 0, y: 0 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: [],
    images: [],
    dimensions: [],
    ...fields,
  };
}

// The octagon the drawing gives a locator at 3 m when asked.
function octagon() {
  const w = 3 * Math.tan((57 * Math.PI) / 180);
  const d = w - w * Math.cos(4 / Math.PI);
  return [
    [-w, 0],
    [-d, d],
    [0, w],
    [d, d],
    [w, 0],
    [d, -d],
    [0, -w],
    [-d, -d],
  ].map(([x, y]) => ({ x, y }));
}

// `count` locators on an even grid over a width x height m floor, rows as
// long as the floor is wide; every other one with an octagon when asked.
export function locatorGrid(count, width, height = width, constrained = false) {
  const perRow = Math.ceil(Math.sqrt((count * width) / height));
  const perColumn = Math.ceil(Math.sqrt((count * height) / width));
  const stepX = width / perRow;
  const stepY = height / perColumn;
  return many(count, (i) => {
    const record = {
      id: id(),
      name: `L${i}`,
      model: MODELS[i % MODELS.length],
      mac: "",
      locked: false,
      position: { x: stepX / 2 + (i % perRow) * stepX, y: stepY / 2 + Math.floor(i / perRow) * stepY, z: 3 },
      angles: { yaw: (i * 7) % 360, pitch: 0, roll: 0 },
    };
    if (constrained && i % 2 === 0) record.constraint = octagon();
    return record;
  });
}

// Writes the document as `name`.tw in `work`; gives the file and the size of
// its project text.
export function sealProject(work, name, document) {
  const text = join(work, `${name}.json`);
  const file = join(work, `${name}.tw`);
  const json = JSON.stringify(document);
  writeFileSync(text, json);
  execFileSync("/usr/bin/python3", [reference, "seal", text, file]);
  return { file, textBytes: json.length };
}
