// The project document: plain JSON-compatible records, stored in files exactly
// as they are held in memory. Lengths in metres, angles in degrees; on the
// drawing x grows to the right and y downwards, element positions are measured
// from their floor's origin.

import { newId } from "./ids";
import type { LocatorModel } from "./locator-catalogue";

export { isLocatorModel, LOCATOR_MODELS, type LocatorModel } from "./locator-catalogue";

export interface Point2 {
  x: number;
  y: number;
}

export interface Point3 {
  x: number;
  y: number;
  z: number;
}

export interface Angles {
  yaw: number;
  pitch: number;
  roll: number;
}

export interface Locator {
  id: string;
  name: string;
  // One of LOCATOR_MODELS in everything the page writes; files are not checked.
  model: string;
  // The bound device's MAC as typed, or "" while none is bound.
  mac: string;
  locked: boolean;
  // z is the mounting height above the floor.
  position: Point3;
  angles: Angles;
  // Closed polygon relative to `position` that clips the coverage.
  constraint?: Point2[];
}

export interface PlanImage {
  id: string;
  name: string;
  dataUrl: string;
  locked: boolean;
  // Top-left corner, also the centre of rotation.
  x: number;
  y: number;
  // Bitmap pixels; filled in from the bitmap the first time it is drawn.
  width?: number;
  height?: number;
  // Metres per bitmap pixel.
  scaleX?: number;
  scaleY?: number;
  // Degrees, clockwise on screen.
  rotation?: number;
}

// [x1, y1, x2, y2]
export type DimensionPoints = [number, number, number, number];

export interface Dimension {
  id: string;
  name: string;
  points: DimensionPoints;
  locked: boolean;
}

export interface Floor {
  id: string;
  name: string;
  width: number;
  height: number;
  // Measured from the floor's top-left corner.
  origin: Point2;
  default_locator_height: number;
  default_locator_angles: Angles;
  locators: Locator[];
  // Back to front.
  images: PlanImage[];
  dimensions: Dimension[];
}

export interface ZrvServer {
  url: string;
  password: string;
}

export interface GlbModel {
  dataUrl: string;
  size: string;
}

// Geographic anchor, kept exactly as typed.
export interface GisAnchor {
  lng: string;
  lat: string;
  angle: string;
}

export interface FloorPlacement {
  x: number;
  y: number;
  z: number;
  angle: number;
}

export interface ProjectDocument {
  id: string;
  name: string;
  floors: Floor[];
  // Deployment settings; written only by the deployment panel.
  zrvServer?: ZrvServer;
  enable3d?: boolean;
  glb?: GlbModel;
  gis?: GisAnchor;
  floor3d?: Record<string, FloorPlacement>;
}

// The project's floor with `id`, if there is a project and it has one.
export function floorById(project: Pick<ProjectDocument, "floors"> | undefined, id: string): Floor | undefined {
  return project?.floors.find((floor) => floor.id === id);
}

export const DEFAULT_PROJECT_NAME = "Untitled Project";
export const DEFAULT_FLOOR_NAME = "Untitled Floor";
export const DEFAULT_LOCATOR_NAME = "Untitled Locator";
export const DEFAULT_DIMENSION_NAME = "Untitled Dimension";

// A new project with fresh ids, drawn in the order document, floor, the four
// locators, the dimension.
export function createDefaultProject(): ProjectDocument {
  const documentId = newId();
  const floorId = newId();
  const locator = (model: LocatorModel, x: number, y: number, constraint?: Point2[]): Locator => {
    const record: Locator = {
      id: newId(),
      name: DEFAULT_LOCATOR_NAME,
      model,
      mac: "",
      locked: false,
      position: { x, y, z: 2 },
      angles: { yaw: 0, pitch: 0, roll: 0 },
    };
    if (constraint) record.constraint = constraint;
    return record;
  };
  const locators = [
    locator("LX210-M2", 0, 0),
    locator("LX320-M2", -5, -5),
    locator("LX320-V", 5, 5, [
      { x: -3, y: -3 },
      { x: -3, y: 3 },
      { x: 3, y: 3 },
      { x: 3, y: -3 },
    ]),
    locator("LX320-K", -5, 5),
  ];
  const dimension: Dimension = {
    id: newId(),
    name: DEFAULT_DIMENSION_NAME,
    points: [0, 10, 5, 10],
    locked: false,
  };
  return {
    id: documentId,
    name: DEFAULT_PROJECT_NAME,
    floors: [
      {
        id: floorId,
        name: DEFAULT_FLOOR_NAME,
        width: 30,
        height: 20,
        origin: { x: 10, y: 10 },
        default_locator_height: 3,
        default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
        locators,
        images: [],
        dimensions: [dimension],
      },
    ],
  };
}
