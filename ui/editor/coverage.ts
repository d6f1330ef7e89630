// Coverage of one locator: the cone of the model, tipped by pitch and roll,
// turned by yaw, cut by the floor plane. Pure maths, no canvas.
//
// Units: raster pixels (RASTER_PIXELS_PER_METRE to the metre) in the floor
// frame, x right, y down, z up from the floor; angles in radians inside, the
// document's degrees at the edges.

import type { Angles, Point3 } from "../project/document";
import { locatorModelEntry, STANDARD_COVERAGE, type CoverageCone } from "../project/locator-catalogue";

export const RASTER_PIXELS_PER_METRE = 3;
export const FOOTPRINT_POINTS = 32;
// The good angle widened by the tilt never exceeds this many degrees.
const GOOD_ANGLE_CAP_DEG = 80;
const DEG = Math.PI / 180;

export interface Vec3 {
  x: number;
  y: number;
  z: number;
}

export interface Axis {
  p1: Vec3;
  p2: Vec3;
}

export type CoverageParameters = CoverageCone;

export interface Coverage {
  // The locator, position × 3 (z: the mounting height).
  point: Vec3;
  // The floor footprint, ring order, z = 0.
  max: Vec3[];
  rMax: number;
  rGood: number;
  dMax: number;
  dGood: number;
}

// What the computation reads of a locator.
export interface CoverageInput {
  model: string;
  position: Point3;
  angles: Angles;
}

// Cone limits of a model (degrees, metres), from the catalogue; a name outside
// it gets the standard limits. A fresh record each call.
export function coverageParameters(model: string): CoverageParameters {
  const { angle, distance } = locatorModelEntry(model)?.coverage ?? STANDARD_COVERAGE;
  return { angle: { ...angle }, distance: { ...distance } };
}

export function normalizeVector(v: Vec3): Vec3 {
  const length = Math.sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length >= 1e-6)) return { x: 0, y: 0, z: 1 };
  return { x: v.x / length, y: v.y / length, z: v.z / length };
}

// Tilt of the boresight from vertical and the heading it leans towards.
export function tiltFromPitchRoll(pitch: number, roll: number): { tilt: number; dir: number } {
  return {
    tilt: Math.acos(Math.cos(pitch) * Math.cos(roll)),
    dir: Math.atan2(Math.tan(roll), Math.tan(pitch)),
  };
}

type Rotation = (point: Vec3) => Vec3;

// The right-handed rotation by `angle` radians about the line p1 → p2.
function rotationAbout(axis: Axis, angle: number): Rotation {
  const { p1, p2 } = axis;
  const u = normalizeVector({ x: p2.x - p1.x, y: p2.y - p1.y, z: p2.z - p1.z });
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const t = 1 - c;
  const m00 = c + t * u.x * u.x;
  const m01 = t * u.x * u.y - u.z * s;
  const m02 = t * u.x * u.z + u.y * s;
  const m10 = t * u.x * u.y + u.z * s;
  const m11 = c + t * u.y * u.y;
  const m12 = t * u.y * u.z - u.x * s;
  const m20 = t * u.x * u.z - u.y * s;
  const m21 = t * u.y * u.z + u.x * s;
  const m22 = c + t * u.z * u.z;
  return (point) => {
    const vx = point.x - p1.x;
    const vy = point.y - p1.y;
    const vz = point.z - p1.z;
    return {
      x: p1.x + m00 * vx + m01 * vy + m02 * vz,
      y: p1.y + m10 * vx + m11 * vy + m12 * vz,
      z: p1.z + m20 * vx + m21 * vy + m22 * vz,
    };
  };
}

// Right-handed rotation of `point` by `angle` about the line p1 → p2.
export function rotateAroundAxis(point: Vec3, axis: Axis, angle: number): Vec3 {
  return rotationAbout(axis, angle)(point);
}

// `count` points of a circle on the floor, from +x towards +y.
export function circlePoints(centre: { x: number; y: number }, radius: number, count = FOOTPRINT_POINTS): Vec3[] {
  const points: Vec3[] = [];
  for (let i = 0; i < count; i++) {
    const a = (i / count) * Math.PI * 2;
    points.push({ x: centre.x + Math.cos(a) * radius, y: centre.y + Math.sin(a) * radius, z: 0 });
  }
  return points;
}

// Where the line through `point` along `direction` meets the floor.
export function intersectGround(point: Vec3, direction: Vec3): Vec3 {
  const k = -point.z / direction.z;
  return { x: point.x + direction.x * k, y: point.y + direction.y * k, z: 0 };
}

export function planarDistance(a: { x: number; y: number }, b: { x: number; y: number }): number {
  const dx = a.x - b.x;
  const dy = a.y - b.y;
  return Math.sqrt(dx * dx + dy * dy);
}

export function spatialDistance(a: Vec3, b: Vec3): number {
  const dx = a.x - b.x;
  const dy = a.y - b.y;
  const dz = a.z - b.z;
  return Math.sqrt(dx * dx + dy * dy + dz * dz);
}

// Cosine and sine of each ring point's angle, as circlePoints takes them.
const RING_ANGLES = Array.from({ length: FOOTPRINT_POINTS }, (_, i) => (i / FOOTPRINT_POINTS) * Math.PI * 2);
const RING_COS = RING_ANGLES.map(Math.cos);
const RING_SIN = RING_ANGLES.map(Math.sin);

// The helpers above, step by step, without a record per step: every
// operation is the one the helpers do, in the same order, so the numbers are
// theirs to the last bit (the tests hold them to it). A heat-map render runs
// this for every locator whose footprint it has not met before.
export function computeCoverage(locator: CoverageInput): Coverage {
  const k = RASTER_PIXELS_PER_METRE;
  const Lx = k * locator.position.x;
  const Ly = k * locator.position.y;
  const Lz = k * locator.position.z;
  const yaw = locator.angles.yaw * DEG;
  const pitch = locator.angles.pitch * DEG;
  const roll = locator.angles.roll * DEG;
  const { angle, distance } = locatorModelEntry(locator.model)?.coverage ?? STANDARD_COVERAGE;
  const aMax = angle.max * DEG;
  const aGood = angle.good * DEG;

  // tiltFromPitchRoll
  const tilt = Math.acos(Math.cos(pitch) * Math.cos(roll));
  const dir = Math.atan2(Math.tan(roll), Math.tan(pitch));
  const heading = dir + yaw;
  // The tilt axis through L towards the heading, normalised (normalizeVector).
  const ax = Lx + Math.cos(heading) - Lx;
  const ay = Ly + Math.sin(heading) - Ly;
  const az = Lz - Lz;
  const axisLength = Math.sqrt(ax * ax + ay * ay + az * az);
  const axisOk = axisLength >= 1e-6;
  const ux = axisOk ? ax / axisLength : 0;
  const uy = axisOk ? ay / axisLength : 0;
  const uz = axisOk ? az / axisLength : 1;
  // rotationAbout
  const c = Math.cos(tilt);
  const s = Math.sin(tilt);
  const t = 1 - c;
  const m00 = c + t * ux * ux;
  const m01 = t * ux * uy - uz * s;
  const m02 = t * ux * uz + uy * s;
  const m10 = t * ux * uy + uz * s;
  const m11 = c + t * uy * uy;
  const m12 = t * uy * uz - ux * s;
  const m20 = t * ux * uz - uy * s;
  const m21 = t * uy * uz + ux * s;
  const m22 = c + t * uz * uz;

  const rMax = Math.tan(aMax) * Lz;
  const rGood = Math.tan(aGood) * Lz;
  const reach = k * distance.max;
  let dMax = 0;
  const ring: Vec3[] = [];
  for (let i = 0; i < FOOTPRINT_POINTS; i++) {
    // circlePoints
    const ex = Lx + RING_COS[i]! * rMax;
    const ey = Ly + RING_SIN[i]! * rMax;
    // n = the ring point turned about the axis; r = n − L; w = r normalised
    const vx = ex - Lx;
    const vy = ey - Ly;
    const vz = 0 - Lz;
    const nx = Lx + m00 * vx + m01 * vy + m02 * vz;
    const ny = Ly + m10 * vx + m11 * vy + m12 * vz;
    const nz = Lz + m20 * vx + m21 * vy + m22 * vz;
    const rx = nx - Lx;
    const ry = ny - Ly;
    const rz = nz - Lz;
    let Ax: number;
    let Ay: number;
    if (rz < 0) {
      // intersectGround
      const g = -nz / rz;
      Ax = nx + rx * g;
      Ay = ny + ry * g;
    } else {
      const rLength = Math.sqrt(rx * rx + ry * ry + rz * rz);
      const rOk = rLength >= 1e-6;
      Ax = Lx + (rOk ? rx / rLength : 0) * reach;
      Ay = Ly + (rOk ? ry / rLength : 0) * reach;
    }
    // spatialDistance(A, L) with A.z = 0, then the pull to the reach
    let dx = Ax - Lx;
    let dy = Ay - Ly;
    const dz = 0 - Lz;
    const slant = Math.sqrt(dx * dx + dy * dy + dz * dz);
    if (slant > reach) {
      const qOk = slant >= 1e-6;
      Ax = Lx + (qOk ? dx / slant : 0) * reach;
      Ay = Ly + (qOk ? dy / slant : 0) * reach;
      dx = Ax - Lx;
      dy = Ay - Ly;
    }
    // planarDistance
    dMax = Math.max(dMax, Math.sqrt(dx * dx + dy * dy));
    ring.push({ x: Ax, y: Ay, z: 0 });
  }

  const goodAngle = Math.min(angle.good + tilt / DEG, GOOD_ANGLE_CAP_DEG);
  const dGood = Math.tan(goodAngle * DEG) * Lz;
  return { max: ring, point: { x: Lx, y: Ly, z: Lz }, rMax, rGood, dMax, dGood };
}
