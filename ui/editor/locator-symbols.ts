// Locator symbols: a dark square with the model's label and a status light,
// drawn in symbol units (one unit = one metre at 100 % zoom) and scaled by the
// stage so that they keep their screen size. One template per model name is
// built on first use and copied for every locator of that model.

import Konva from "konva";
import { isLargeModel, LARGE_SYMBOL_SIZE, modelLabel, STANDARD_SYMBOL_SIZE } from "./locator-models";
import { alphaBounds, touchesEdge } from "./symbol-pixels";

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

// The body's outline, symbol units.
const BODY_OUTLINE = 0.01;

// Body and light cast a black shadow this wide in symbol units.
export const SYMBOL_SHADOW_BLUR = 10;

// Whether symbols draw their shadow (a faint halo, black, blur 10 symbol
// units = 500 screen pixels). On by default; the halo comes from a bitmap
// blurred once (see `SymbolRect`), so it costs a copy per symbol and frame.
// `setSymbolShadows(false)` leaves it off for templates built from then on.
let symbolShadows = true;

export function symbolShadowsEnabled(): boolean {
  return symbolShadows;
}

// Switches the halo for symbols built from now on; clears the template cache.
export function setSymbolShadows(on: boolean): void {
  symbolShadows = on;
  templates.clear();
}

// ---- pre-blurred shadows --------------------------------------------------
//
// A canvas shadow is blurred afresh on every draw of every shape; at a blur of
// hundreds of pixels that made a pan with a few dozen symbols on screen
// several times slower. A symbol keeps its size on screen at every zoom, so
// its shadow is the same bitmap at every zoom and position: each distinct
// shadow is blurred once, by the canvas itself, into an off-screen bitmap
// cropped to the pixels it darkens at all, and every draw copies the bitmap.

interface ShadowBitmap {
  // Null when the shadow darkens no pixel at all (a small shape, a wide blur).
  image: HTMLCanvasElement | null;
  // From the shape's centre to the bitmap's top-left corner, device pixels.
  dx: number;
  dy: number;
  // For the shadow of a turned shape: turning the shape further changes none
  // of its pixels by more than one level, so the bitmap serves every angle
  // copied unturned, whole pixel for whole pixel, the cheapest copy there is.
  turnFree: boolean;
}

// What a draw copies: a bitmap, or "direct" when the blur is too wide for a
// bitmap and the canvas has to blur it itself, as Konva would.
type ShadowCopy = ShadowBitmap | "direct";

// A shadow that needs a larger bitmap is blurred by the canvas on every draw.
const MAX_SHADOW_BITMAP_SIDE = 4096;
// Distinct shadows kept; a session needs a few per symbol size and screen
// density.
const MAX_SHADOW_BITMAPS = 32;

const shadowCopies = new Map<string, ShadowCopy>();

// Number of shadows blurred so far and still kept.
export function shadowBitmapCount(): number {
  return shadowCopies.size;
}

// Transforms and blurs are keyed at 1/64 device pixel, so that the rounding
// of 50 / scale × scale does not blur a new bitmap.
function quantise(value: number): number {
  return Math.round(value * 64) / 64;
}

type Linear = [number, number, number, number];

// A rounded rectangle's shadow as the canvas is asked to paint it: the
// rectangle (width, height, radius) in path units, at the origin of the
// transform from path units to device pixels; the blur in device pixels.
interface ShadowPaint {
  width: number;
  height: number;
  radius: number | number[];
  transform: [...Linear, number, number];
  blur: number;
  color: string;
  fill: string;
}

type ShadowShape = Omit<ShadowPaint, "transform">;

// Paints only the shadow: the rectangle itself is put far to the left, off
// the canvas, and the shadow offset back by as much (shadow offsets are in
// device pixels, not subject to the transform).
function paintShadowOnly(ctx: CanvasRenderingContext2D, paint: ShadowPaint): void {
  const [a, b, c, d, e, f] = paint.transform;
  const extent = (Math.abs(a) + Math.abs(b)) * paint.width + (Math.abs(c) + Math.abs(d)) * paint.height;
  const away = Math.abs(e) + ctx.canvas.width + 2 * extent + 16;
  ctx.save();
  ctx.setTransform(a, b, c, d, e - away, f);
  ctx.shadowColor = paint.color;
  ctx.shadowBlur = paint.blur;
  ctx.shadowOffsetX = away;
  ctx.shadowOffsetY = 0;
  ctx.fillStyle = paint.fill;
  ctx.beginPath();
  // Konva's own outline of a rounded rectangle; it only moves, lines and arcs.
  Konva.Util.drawRoundedRectPath(ctx as unknown as Konva.Context, paint.width, paint.height, paint.radius);
  ctx.closePath();
  ctx.fill();
  ctx.restore();
}

// The shape put with its centre at (cx, cy) under the linear part `linear`.
function centredAt(shape: ShadowShape, linear: Linear, cx: number, cy: number): ShadowPaint {
  const [a, b, c, d] = linear;
  const e = cx - (a * shape.width + c * shape.height) / 2;
  const f = cy - (b * shape.width + d * shape.height) / 2;
  return { ...shape, transform: [a, b, c, d, e, f] };
}

function turnedBy(linear: Linear, turn: number): Linear {
  const [a, b, c, d] = linear;
  const cos = Math.cos(turn);
  const sin = Math.sin(turn);
  return [cos * a - sin * b, sin * a + cos * b, cos * c - sin * d, sin * c + cos * d];
}

// The shadow of `shape` under `linear`, blurred by the canvas once and cut
// to the pixels it darkens. With `checkTurn`, also whether turning the shape
// by another 22.5 degrees leaves every pixel within one level.
function blurShadow(shape: ShadowShape, linear: Linear, checkTurn: boolean): ShadowCopy {
  // The canvas blur is a Gaussian of sigma blur / 2, so three sigmas and a
  // pixel hold all of it; most canvases cap the sigma and stay within one
  // sigma, which is tried first as it is nine times less to blur and read.
  const [a, b, c, d] = linear;
  const diagonal = Math.max(Math.hypot(a, b), Math.hypot(c, d)) * Math.hypot(shape.width, shape.height);
  for (const sigmas of [1, 3]) {
    const side = Math.ceil(diagonal + 2 * (Math.ceil((sigmas * shape.blur) / 2) + 2));
    if (side > MAX_SHADOW_BITMAP_SIDE) return "direct";
    const copy = blurShadowOn(shape, linear, checkTurn, side, sigmas === 3);
    if (copy) return copy;
  }
  return "direct";
}

// The same on a square canvas of `side` pixels; null when the shadow
// reaches the canvas's edge and `final` is not set.
function blurShadowOn(
  shape: ShadowShape,
  linear: Linear,
  checkTurn: boolean,
  side: number,
  final: boolean,
): ShadowCopy | null {
  const centre = side / 2;
  const canvas = document.createElement("canvas");
  canvas.width = side;
  canvas.height = side;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  const alphaUnder = (under: Linear): Uint8ClampedArray => {
    ctx.clearRect(0, 0, side, side);
    paintShadowOnly(ctx, centredAt(shape, under, centre, centre));
    return ctx.getImageData(0, 0, side, side).data;
  };
  const alpha = alphaUnder(linear);
  if (!final && touchesEdge(alpha, side, side)) return null;
  const bounds = alphaBounds(alpha, side, side);
  if (!bounds) return { image: null, dx: 0, dy: 0, turnFree: true };
  const image = document.createElement("canvas");
  image.width = bounds.width;
  image.height = bounds.height;
  image
    .getContext("2d")!
    .drawImage(canvas, bounds.left, bounds.top, bounds.width, bounds.height, 0, 0, bounds.width, bounds.height);

  let turnFree = false;
  if (checkTurn) {
    const other = alphaUnder(turnedBy(linear, -Math.PI / 8));
    turnFree = true;
    for (let i = 3; i < alpha.length && turnFree; i += 4) turnFree = Math.abs(alpha[i]! - other[i]!) <= 1;
  }
  return { image, dx: bounds.left - centre, dy: bounds.top - centre, turnFree };
}

// A canvas blurs the shadow of a rectangle square to its pixels in a way of
// its own, and every other angle alike. So there are two bitmaps per shape
// and scale: square to the pixels (one per quarter turn or mirroring), and
// turned by 45 degrees for every other angle.
const TURNED = Math.PI / 4;

function shadowCopy(shape: ShadowShape, linear: Linear, turned: boolean): ShadowCopy {
  const key = [shape.width, shape.height, String(shape.radius), ...linear, shape.blur, shape.color, shape.fill].join(
    "|",
  );
  const known = shadowCopies.get(key);
  if (known) return known;
  const copy = blurShadow(shape, linear, turned);
  if (shadowCopies.size >= MAX_SHADOW_BITMAPS) shadowCopies.delete(shadowCopies.keys().next().value!);
  shadowCopies.set(key, copy);
  return copy;
}

function shadowColour(rect: Konva.Rect): string | null {
  const rgba = Konva.Util.colorToRGBA(rect.shadowColor());
  if (!rgba) return null;
  return `rgba(${rgba.r},${rgba.g},${rgba.b},${rgba.a * rect.shadowOpacity()})`;
}

// A rounded rectangle whose shadow is copied from a bitmap blurred once
// instead of being blurred by the canvas on every draw. Its shadow
// attributes are those of an ordinary shadow and mean the same; the shadow
// is that of the fill (the outline casts none). It reports no shadow to
// Konva, so that Konva neither blurs it nor counts it into the shape's box.
export class SymbolRect extends Konva.Rect {
  override hasShadow(): boolean {
    return false;
  }

  // Whether the attributes ask for a shadow.
  castsShadow(): boolean {
    return super.hasShadow() as boolean;
  }

  override _sceneFunc(context: Konva.Context): void {
    if (this.castsShadow()) this.drawShadow(context._context);
    super._sceneFunc(context);
  }

  // The hit graph gets the plain rectangle.
  _hitFunc(context: Konva.Context): void {
    super._sceneFunc(context);
  }

  // The shadow found for the last draw and what it was found for: a symbol
  // is drawn at the same scale frame after frame.
  private shadowMemo: { inputs: unknown[]; copy: ShadowCopy | null } | undefined;

  // The shadow to copy under the transform `m`; null for a colour that is
  // no colour.
  private findShadow(m: DOMMatrix, scale: number, square: boolean, uniform: boolean): ShadowCopy | null {
    const radius = this.cornerRadius();
    const inputs = [
      m.a,
      m.b,
      m.c,
      m.d,
      this.width(),
      this.height(),
      radius,
      this.fill(),
      this.shadowBlur(),
      this.shadowColor(),
      this.shadowOpacity(),
    ];
    const memo = this.shadowMemo;
    if (memo && memo.inputs.every((value, i) => value === inputs[i])) return memo.copy;
    const colour = shadowColour(this);
    if (!colour) return null;
    const fill = this.fill();
    const shape: ShadowShape = {
      width: this.width(),
      height: this.height(),
      radius,
      blur: quantise(this.shadowBlur() * scale),
      color: colour,
      fill: typeof fill === "string" ? fill : "#000",
    };
    let copy: ShadowCopy = "direct";
    if (square) {
      // Blurred under the very same quarter turn, mirroring and scale.
      copy = shadowCopy(shape, [quantise(m.a), quantise(m.b), quantise(m.c), quantise(m.d)], false);
    } else if (uniform && typeof radius === "number") {
      // Any other angle: the 45-degree shadow (corners of different radii
      // would not stay in their places, nor would a stretched or slanted
      // shape's shadow).
      copy = shadowCopy(shape, turnedBy([quantise(scale), 0, 0, quantise(scale)], TURNED), true);
    }
    this.shadowMemo = { inputs, copy };
    return copy;
  }

  private drawShadow(ctx: CanvasRenderingContext2D): void {
    const m = ctx.getTransform();
    const scaleX = Math.hypot(m.a, m.b);
    const scaleY = Math.hypot(m.c, m.d);
    const scale = Math.min(scaleX, scaleY);
    if (!(scale > 0)) return;
    const tiny = 1e-9 * scale;
    const square = (Math.abs(m.b) <= tiny && Math.abs(m.c) <= tiny) || (Math.abs(m.a) <= tiny && Math.abs(m.d) <= tiny);
    const uniform = Math.abs(m.a * m.c + m.b * m.d) <= tiny * scale && Math.abs(scaleX - scaleY) <= 1e-6 * scale;
    const copy = this.findShadow(m, scale, square, uniform);
    if (!copy || (copy !== "direct" && !copy.image)) return;

    const width = this.width();
    const height = this.height();
    // The canvas applies the shadow's offset in device pixels, unturned.
    const e = m.e + this.shadowOffsetX() * scaleX;
    const f = m.f + this.shadowOffsetY() * scaleY;
    if (copy === "direct") {
      const fill = this.fill();
      paintShadowOnly(ctx, {
        width,
        height,
        radius: this.cornerRadius(),
        transform: [m.a, m.b, m.c, m.d, e, f],
        blur: this.shadowBlur() * scale,
        color: shadowColour(this)!,
        fill: typeof fill === "string" ? fill : "#000",
      });
      return;
    }
    // The shape's centre on the canvas, shadow offset included.
    const cx = (m.a * width + m.c * height) / 2 + e;
    const cy = (m.b * width + m.d * height) / 2 + f;
    const image = copy.image!;
    if (square || copy.turnFree) {
      const x = Math.round(cx + copy.dx);
      const y = Math.round(cy + copy.dy);
      // Nothing to copy for a symbol whose shadow lies off the canvas.
      if (x >= ctx.canvas.width || y >= ctx.canvas.height || x + image.width <= 0 || y + image.height <= 0) return;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(image, x, y);
    } else {
      // The 45-degree shadow turned on to the shape's angle.
      const turn = Math.atan2(m.b, m.a) - TURNED;
      ctx.setTransform(Math.cos(turn), Math.sin(turn), -Math.sin(turn), Math.cos(turn), cx, cy);
      ctx.drawImage(image, copy.dx, copy.dy);
    }
    ctx.setTransform(m);
  }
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
    new SymbolRect({
      name: "rect",
      x: -half,
      y: -half,
      width: layout.size,
      height: layout.size,
      fill: "#000",
      stroke: "lime",
      strokeWidth: BODY_OUTLINE,
      cornerRadius: 0.1,
      // Fill and outline drawn straight onto the layer: no off-screen buffer.
      perfectDrawEnabled: false,
      ...shadow,
    }),
    new SymbolRect({
      name: "light",
      ...layout.light,
      fill: "lime",
      cornerRadius: 0.1,
      listening: false,
      perfectDrawEnabled: false,
      ...shadow,
    }),
    symbolLabel(modelLabel(model), layout),
  );
  return group;
}

// The label: one line in the face `Square`, its glyphs centred on the middle
// of its box (x, y the box's top-left corner, one line of the font size
// high), horizontally and vertically, whatever the face's metrics.
//
// The glyphs are measured and drawn at LABEL_DRAW_SCALE times the font size
// under a transform scaled down as much: WebKitGTK measures a font in whole
// pixels, and gives one of a fraction of a pixel no ascent at all, so a
// baseline named "top" stood the label on the body's top edge there. The
// face's digits run wider than the box at its font size, and what stands past
// the body vanishes over a light plan: a label whose glyphs would reach past
// `inkWidth` is drawn smaller, to that width.
const LABEL_DRAW_SCALE = 100;

// The label keeps this far from the inside of the body's outline.
const LABEL_CLEARANCE = 0.02;

// The widest the label's glyphs may run, centred on its box's middle, to
// stay inside the body with its clearance.
function labelInkWidth(layout: SymbolLayout): number {
  const middle = layout.text.x + layout.text.width / 2;
  return 2 * (layout.size / 2 - BODY_OUTLINE / 2 - LABEL_CLEARANCE - Math.abs(middle));
}

function drawLabel(context: Konva.Context, shape: Konva.Shape): void {
  const label = String(shape.getAttr("text") ?? "");
  if (label === "") return;
  const size = Number(shape.getAttr("fontSize")) * LABEL_DRAW_SCALE;
  context.save();
  context.translate(shape.width() / 2, shape.height() / 2);
  context.scale(1 / LABEL_DRAW_SCALE, 1 / LABEL_DRAW_SCALE);
  context.setAttr("font", `${size}px ${String(shape.getAttr("fontFamily"))}`);
  context.setAttr("textAlign", "left");
  context.setAttr("textBaseline", "alphabetic");
  const ink = context.measureText(label);
  const left = ink.actualBoundingBoxLeft;
  const right = ink.actualBoundingBoxRight;
  const width = left + right;
  const most = Number(shape.getAttr("inkWidth")) * LABEL_DRAW_SCALE;
  if (width > most) context.scale(most / width, most / width);
  context.setAttr("fillStyle", shape.fill());
  context.fillText(label, (left - right) / 2, (ink.actualBoundingBoxAscent - ink.actualBoundingBoxDescent) / 2);
  context.restore();
}

function symbolLabel(text: string, layout: SymbolLayout): Konva.Shape {
  const box = layout.text;
  return new Konva.Shape({
    name: "text",
    x: box.x,
    y: box.y,
    width: box.width,
    height: box.fontSize,
    text,
    fontFamily: "Square",
    fontSize: box.fontSize,
    inkWidth: labelInkWidth(layout),
    fill: "white",
    listening: false,
    perfectDrawEnabled: false,
    sceneFunc: drawLabel,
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

// The model's template, built on first use: what every symbol of the model
// is a copy of. Not to be changed or placed.
export function symbolTemplate(model: string): LocatorGroup {
  return template(model, isLargeModel(model));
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
