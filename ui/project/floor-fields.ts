// A floor's fields as its ops flatten them, in one table: the `floor` op's
// changes, the `add-floor` and `rm-floor` records, the floor's property
// editor and its commits all read and write a floor through it.

import { copyPlain } from "./copy";
import type { Floor } from "./document";
import { coordinateValue, floorSideValue, nameValue } from "./field-rules";
import { fieldNames, flattenFields, recordFromFields, writeChangedFields, type Field, type ValueRule } from "./fields";
import type { FloorListOpData } from "./ops";

export interface FloorFields {
  name: string;
  width: number;
  height: number;
  originX: number;
  originY: number;
  defaultLocatorHeight: number;
  defaultLocatorAnglesYaw: number;
  defaultLocatorAnglesPitch: number;
  defaultLocatorAnglesRoll: number;
}

export interface FloorCommitRule {
  // A commit that changes it draws the grid and axes again.
  redraw: boolean;
  // The values the floor may take (the field's `accepts`); a commit holding
  // any other changes nothing.
  accepts?: ValueRule;
}

export interface FloorField<V> extends Field<Floor, V> {
  // The grid and axes are drawn from it: an undo or redo that changes it
  // draws them again.
  grid: boolean;
  // How the floor's property editor commits it; none: the editor offers no
  // such field (the origin moves by the drawing's context menu).
  commit?: Pick<FloorCommitRule, "redraw">;
}

export type FloorFieldName = keyof FloorFields;

// The floor's width or height: the grid is drawn over it.
const side = (name: "width" | "height"): FloorField<number> => ({
  get: (f) => f[name],
  set: (f, v) => void (f[name] = v),
  grid: true,
  accepts: floorSideValue,
  commit: { redraw: true },
});

// An angle new locators get; a commit of it redraws, an undo does not.
const defaultAngle = (axis: "yaw" | "pitch" | "roll"): FloorField<number> => ({
  get: (f) => f.default_locator_angles[axis],
  set: (f, v) => void (f.default_locator_angles[axis] = v),
  grid: false,
  commit: { redraw: true },
});

export const FLOOR_FIELDS: { readonly [K in FloorFieldName]: FloorField<FloorFields[K]> } = {
  name: {
    get: (f) => f.name,
    set: (f, v) => void (f.name = v),
    grid: false,
    accepts: nameValue,
    commit: { redraw: false },
  },
  width: side("width"),
  height: side("height"),
  originX: { get: (f) => f.origin.x, set: (f, v) => void (f.origin.x = v), grid: true },
  originY: { get: (f) => f.origin.y, set: (f, v) => void (f.origin.y = v), grid: true },
  defaultLocatorHeight: {
    get: (f) => f.default_locator_height,
    set: (f, v) => void (f.default_locator_height = v),
    grid: false,
    accepts: coordinateValue,
    commit: { redraw: false },
  },
  defaultLocatorAnglesYaw: defaultAngle("yaw"),
  defaultLocatorAnglesPitch: defaultAngle("pitch"),
  defaultLocatorAnglesRoll: defaultAngle("roll"),
};

// The fields the floor's property editor commits, in table order, with how.
export function committedFloorFields(): [FloorFieldName, FloorCommitRule][] {
  const rules: [FloorFieldName, FloorCommitRule][] = [];
  for (const name of fieldNames(FLOOR_FIELDS)) {
    const { commit, accepts } = FLOOR_FIELDS[name];
    if (commit) rules.push([name, accepts ? { ...commit, accepts } : { ...commit }]);
  }
  return rules;
}

export function flattenFloor(floor: Floor): FloorFields {
  return flattenFields(FLOOR_FIELDS, floor);
}

// Sets the fields `change` holds that differ from the floor's (other keys,
// the floor's `id`, are ignored); true when the grid and axes need drawing
// again.
export function patchFloor(floor: Floor, change: Partial<FloorFields>): boolean {
  return writeChangedFields(FLOOR_FIELDS, floor, change).some((name) => FLOOR_FIELDS[name].grid);
}

// The floor an add-floor or rm-floor op describes, with copies of its lists
// (empty lists for an op without them).
export function floorFromOp(id: string, data: FloorListOpData): Floor {
  const list = <T>(value: T[] | undefined): T[] => (Array.isArray(value) ? copyPlain(value) : []);
  const blank: Floor = {
    id,
    name: "",
    width: 0,
    height: 0,
    origin: { x: 0, y: 0 },
    default_locator_height: 0,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: list(data.locators),
    images: list(data.images),
    dimensions: list(data.dimensions),
  };
  return recordFromFields(FLOOR_FIELDS, blank, data);
}
