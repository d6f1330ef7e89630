// The benchmark's floors: locators of every model at random places, heights
// and turns (a quarter pitched, some rolled, a fifth with an octagon), the
// same for the same seed.

import { constraintOctagon } from "../../ui/editor/locator-models";
import type { Floor, Locator } from "../../ui/project/document";

const MODELS = ["LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"];

export function makeFloor(width: number, height: number, count: number, seed: number): Floor {
  let state = seed;
  const rand = (): number => (state = (state * 1103515245 + 12345) >>> 0) / 2 ** 32;
  const origin = { x: width / 2, y: height / 2 };
  const locators: Locator[] = [];
  for (let i = 0; i < count; i++) {
    const model = MODELS[Math.floor(rand() * MODELS.length)]!;
    const z = 2 + rand() * 3;
    const locator: Locator = {
      id: (i + 1).toString(16).padStart(24, "0"),
      name: "L" + i,
      model,
      mac: "",
      locked: false,
      position: { x: -origin.x + rand() * width, y: -origin.y + rand() * height, z },
      angles: {
        yaw: rand() * 360 - 180,
        pitch: rand() < 0.25 ? rand() * 30 - 15 : 0,
        roll: rand() < 0.15 ? rand() * 20 - 10 : 0,
      },
    };
    if (rand() < 0.2) locator.constraint = constraintOctagon(model, z * 0.8);
    locators.push(locator);
  }
  return {
    id: "f" + seed,
    name: "Bench",
    width,
    height,
    origin,
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators,
    images: [],
    dimensions: [],
  };
}
