// What the model labels' ink must show, in both engines' tests: inside the
// body, clear of the light below it, centred on the middle of the label's
// box within a pixel, the same copied from bitmaps as drawn by the shapes,
// and the same at every zoom.

// The zooms measured: the look is the same at every one.
export const LABEL_ZOOMS = [10, 100, 300];

// One symbol unit is 50 screen pixels at every zoom.
const PX = 50;

// The label's box (x, y its top-left corner, one line of the font size high),
// the body's side and the top of the light, in symbol units.
const SYMBOLS = {
  large: { size: 1, box: { x: -0.52, y: -0.2, width: 1, fontSize: 0.46 }, lightTop: 0.18 },
  standard: { size: 0.6, box: { x: -0.315, y: -0.15, width: 0.6, fontSize: 0.23 }, lightTop: 0.1 },
};

const symbolOf = (model) => (model.includes("TOP") ? SYMBOLS.large : SYMBOLS.standard);

// Within this many pixels of the box's middle (the ink's edges are found to
// the pixel).
const CENTRE_TOLERANCE_PX = 1;

// Failures of the rows `measureLabelInk` gives; an empty list when all hold.
export function labelFailures(rows) {
  const failures = [];
  const fail = (row, what) => failures.push(`${row.model} at ${row.zoom} %, ${row.drawing}: ${what}`);
  for (const row of rows) {
    if (!row.model.startsWith("LX")) {
      if (row.ink) fail(row, `a model without a label shows ink ${JSON.stringify(row.ink)}`);
      continue;
    }
    const { ink } = row;
    if (!ink) {
      fail(row, "no label");
      continue;
    }
    const { size, box, lightTop } = symbolOf(row.model);
    const half = (size / 2) * PX;
    const shown = JSON.stringify(ink);
    if (ink.left < -half || ink.right > half || ink.top < -half || ink.bottom > half)
      fail(row, `ink ${shown} stands out of the body (±${half} px)`);
    if (ink.bottom > lightTop * PX) fail(row, `ink ${shown} reaches the light at ${lightTop * PX} px`);
    const middle = { x: (box.x + box.width / 2) * PX, y: (box.y + box.fontSize / 2) * PX };
    const centre = { x: (ink.left + ink.right) / 2, y: (ink.top + ink.bottom) / 2 };
    if (Math.abs(centre.x - middle.x) > CENTRE_TOLERANCE_PX || Math.abs(centre.y - middle.y) > CENTRE_TOLERANCE_PX)
      fail(row, `ink ${shown} centred at (${centre.x}, ${centre.y}), the box's middle at (${middle.x}, ${middle.y})`);
  }
  // Copies and shapes, and every zoom, show the same ink to a pixel.
  const byModel = new Map();
  for (const row of rows.filter((r) => r.ink)) byModel.set(row.model, [...(byModel.get(row.model) ?? []), row]);
  for (const [model, same] of byModel) {
    const [first] = same;
    for (const row of same) {
      const off = ["left", "top", "right", "bottom"].map((edge) => Math.abs(row.ink[edge] - first.ink[edge]));
      if (Math.max(...off) > 1)
        fail(
          row,
          `ink ${JSON.stringify(row.ink)} against ${JSON.stringify(first.ink)} at ${first.zoom} %, ${first.drawing} (${model})`,
        );
    }
  }
  return failures;
}
