// Sample records for the model's tests: one of each element, and a floor
// holding a locator and a dimension.
import type { Dimension, Floor, Locator, PlanImage } from "./document";

export function sampleLocator(withConstraint: boolean): Locator {
  const locator: Locator = {
    id: "L1",
    name: "Locator",
    model: "LX320-V",
    mac: "AA:BB",
    locked: true,
    position: { x: 1, y: 2, z: 3 },
    angles: { yaw: 10, pitch: 20, roll: 30 },
  };
  if (withConstraint)
    locator.constraint = [
      { x: -1, y: -1 },
      { x: 1, y: -1 },
      { x: 0, y: 1 },
    ];
  return locator;
}

export function samplePicture(): PlanImage {
  return {
    id: "I1",
    name: "Picture",
    dataUrl: "data:image/png;base64,AAAA",
    locked: false,
    x: 1,
    y: 2,
    width: 640,
    height: 480,
    scaleX: 0.02,
    scaleY: 0.02,
    rotation: 15,
  };
}

export function sampleDimension(): Dimension {
  return { id: "D1", name: "", points: [0, 1, 2, 3], locked: false };
}

export function sampleFloor(): Floor {
  return {
    id: "F1",
    name: "Ground",
    width: 30,
    height: 20,
    origin: { x: 10, y: 5 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 1, pitch: 2, roll: 3 },
    locators: [sampleLocator(false)],
    images: [],
    dimensions: [sampleDimension()],
  };
}
