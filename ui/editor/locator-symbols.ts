// Locator symbols: a dark square with the model's label and a status light,
// drawn in symbol units (one unit = one metre at 100 % zoom) and scaled by the
// stage so that they keep their screen size. One template per model name is
// built on first use and copied for every locator of that model.

import Konva from "konva";
import { isLargeModel, LARGE_SYMBOL_SIZE, modelLabel, STANDARD_SYMBOL_SIZE } from "./locator-models";

export const LOCATOR_NODE_NAME = "editable";
export const LOCATOR_EDIT_TYPE = "locator";

// The symbol node. The selection makes it translucent while it is chosen.
export class LocatorGroup extends Konva.Group {
  select(): void {
    this.opacity(0.5);
  }

  unselect(): void {
    this.opacity(1);
  }

  // The model the symbol was built for.
  symbolModel(): string {
    return String(this.getAttr("model") ?? "");
  }
}

interface SymbolLayout {
  size: number;
  light: { x: number; y: number; width: number; height: number };
  text: { x: number; y: number; width: number; fontSize: number };
}

const STANDARD_LAYOUT: SymbolLayout = {
  size: STANDARD_SYMBOL_SIZE,
  light: { x: -0.025, y: 0.1, width: 0.05, height: 0.15 },
  text: { x: -0.315, y: -0.15, width: 0.6, fontSize: 0.23 },
};

const LARGE_LAYOUT: SymbolLayout = {
  size: LARGE_SYMBOL_SIZE,
  light: { x: -0.04, y: 0.18, width: 0.08, height: 0.25 },
  text: { x: -0.52, y: -0.2, width: 1, fontSize: 0.46 },
};

// Body and light cast a black shadow this wide in symbol units.
export const SYMBOL_SHADOW_BLUR = 10;

// Whether symbols draw their shadow (a faint halo, black, blur 10 symbol
// units = 500 screen pixels). Off: each halo is a 500-pixel blur redrawn on
// every frame, which makes panning and zooming several times slower with
// many symbols on screen (see bench/heatmap). `setSymbolShadows(true)` turns
// it on for templates built from then on.
let symbolShadows = false;

export function symbolShadowsEnabled(): boolean {
  return symbolShadows;
}

// Switches the halo for symbols built from now on; clears the template cache.
export function setSymbolShadows(on: boolean): void {
  symbolShadows = on;
  templates.clear();
}

function buildSymbol(model: string, layout: SymbolLayout): LocatorGroup {
  const half = layout.size / 2;
  const group = new LocatorGroup({
    draggable: true,
    name: LOCATOR_NODE_NAME,
    width: layout.size,
    height: layout.size,
  });
  group.setAttrs({ editType: LOCATOR_EDIT_TYPE, model });
  const shadow = {
    shadowColor: "black",
    shadowBlur: SYMBOL_SHADOW_BLUR,
    shadowEnabled: symbolShadows,
    shadowForStrokeEnabled: false,
  };
  group.add(
    new Konva.Rect({
      name: "rect",
      x: -half,
      y: -half,
      width: layout.size,
      height: layout.size,
      fill: "#000",
      stroke: "lime",
      strokeWidth: 0.01,
      cornerRadius: 0.1,
      // Fill and outline drawn straight onto the layer: no off-screen buffer.
      perfectDrawEnabled: false,
      ...shadow,
    }),
    new Konva.Rect({
      name: "light",
      ...layout.light,
      fill: "lime",
      cornerRadius: 0.1,
      listening: false,
      perfectDrawEnabled: false,
      ...shadow,
    }),
    symbolLabel(modelLabel(model), layout.text),
  );
  return group;
}

// The label: one line in the face `Square`, centred in its box. Drawn with
// the canvas's own text measurement at draw time, so it never wraps where the
// face runs wider than the box and stays centred once the face has loaded;
// its box is the label's box whatever the text's width.
function symbolLabel(text: string, box: SymbolLayout["text"]): Konva.Shape {
  return new Konva.Shape({
    name: "text",
    x: box.x,
    y: box.y,
    width: box.width,
    height: box.fontSize,
    text,
    fontFamily: "Square",
    fontSize: box.fontSize,
    fill: "white",
    listening: false,
    perfectDrawEnabled: false,
    sceneFunc: (context, shape) => {
      const label = String(shape.getAttr("text") ?? "");
      if (label === "") return;
      context.setAttr("font", `${shape.getAttr("fontSize")}px ${shape.getAttr("fontFamily")}`);
      context.setAttr("textAlign", "center");
      context.setAttr("textBaseline", "top");
      context.setAttr("fillStyle", shape.fill());
      context.fillText(label, shape.width() / 2, 0);
    },
  });
}

const templates = new Map<string, LocatorGroup>();

function template(model: string, large: boolean): LocatorGroup {
  let found = templates.get(model);
  if (!found) {
    found = buildSymbol(model, large ? LARGE_LAYOUT : STANDARD_LAYOUT);
    templates.set(model, found);
  }
  return found;
}

// A copy of the model's template; the 1 m symbol for a name containing "TOP".
export function createLocatorSymbol(model: string): LocatorGroup {
  if (isLargeModel(model)) return createLargeLocatorSymbol(model);
  return template(model, false).clone() as LocatorGroup;
}

export function createLargeLocatorSymbol(model: string): LocatorGroup {
  return template(model, true).clone() as LocatorGroup;
}

// Gives an existing node the body, light and label of another model, keeping
// its id, position, rotation, scale, draggability and handlers.
export function changeLocatorSymbol(node: Konva.Group, model: string): void {
  const fresh = createLocatorSymbol(model);
  node.destroyChildren();
  for (const child of [...fresh.getChildren()]) child.moveTo(node);
  node.setAttrs({ width: fresh.getAttr("width"), height: fresh.getAttr("height"), model });
  fresh.destroy();
}

// Number of templates built so far (one per model name ever drawn).
export function symbolTemplateCount(): number {
  return templates.size;
}
