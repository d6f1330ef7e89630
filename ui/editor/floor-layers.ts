// One floor's canvas layer and its groups, back to front: pictures, grid and
// axes, heat map, constraint editors, locator symbols, dimensions; the
// selection's transformer follows them (added by the selection, which draws
// its band on a layer of its own above the floor's).

import Konva from "konva";
import { FloorLayer } from "./hit-graph";
import { LocatorLayerGroup } from "./symbol-painter";

export interface SelectionMachinery {
  transformer: Konva.Transformer;
  // Unbinds the selection's stage handlers (the floor is being closed).
  removeTransformer(): void;
  select(nodes: Konva.Node[]): void;
  unselectAll(): void;
}

export interface FloorGroups {
  accessoryLayer: Konva.Group;
  helperLayer: Konva.Group;
  heatmapLayer: Konva.Group;
  constraintLayer: Konva.Group;
  locatorLayer: Konva.Group;
  dimensionLayer: Konva.Group;
}

export interface FloorLayers extends FloorGroups, SelectionMachinery {
  layer: Konva.Layer;
  // The stage's view when the floor was last left.
  scale?: Konva.Vector2d;
  position?: Konva.Vector2d;
}

// Marks a layer as a floor's, so the stage can tell its floors' layers apart.
export const FLOOR_LAYER_NAME = "floor";

export function createFloorLayer(): { layer: Konva.Layer; groups: FloorGroups } {
  const layer = new FloorLayer({ name: FLOOR_LAYER_NAME, x: 0, y: 0 });
  const groups: FloorGroups = {
    accessoryLayer: new Konva.Group({ name: "accessory" }),
    helperLayer: new Konva.Group({ name: "helper" }),
    heatmapLayer: new Konva.Group({ name: "heatmap", listening: false }),
    constraintLayer: new Konva.Group({ name: "constraints" }),
    locatorLayer: new LocatorLayerGroup({ name: "locators" }),
    dimensionLayer: new Konva.Group({ name: "dimensions" }),
  };
  layer.add(
    groups.accessoryLayer,
    groups.helperLayer,
    groups.heatmapLayer,
    groups.constraintLayer,
    groups.locatorLayer,
    groups.dimensionLayer,
  );
  return { layer, groups };
}

// Nodes that offer these are told when the selection takes or drops them.
export interface SelectableNode {
  select?: () => void;
  unselect?: () => void;
}
