// Sample records for tests: one of each element, a floor holding a locator
// and a dimension, and a floor without elements. Each takes the fields a
// test sets on top of the sample's.
import type { Dimension, Floor, Locator, PlanImage } from "./document";

export function sampleLocator(withConstraint = false, fields: Partial<Locator> = {}): Locator {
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
  return { ...locator, ...fields };
}

export function samplePicture(fields: Partial<PlanImage> = {}): PlanImage {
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
    ...fields,
  };
}

export function sampleDimension(fields: Partial<Dimension> = {}): Dimension {
  return { id: "D1", name: "", points: [0, 1, 2, 3], locked: false, ...fields };
}

export function sampleFloor(fields: Partial<Floor> = {}): Floor {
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
    ...fields,
  };
}

// A floor named by its id, 30 m by 20 m with its origin at the corner, new
// locators 3 m up and not turned, and no elements.
export function emptyFloor(id: string, fields: Partial<Floor> = {}): Floor {
  return {
    id,
    name: id,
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
