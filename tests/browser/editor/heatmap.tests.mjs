// Browser tests of the heat map's renders after changes: each render draws
// again only where a footprint changed, and what it shows is the picture of
// the whole-surface reference. Registered into the editor's runner (run.mjs);
// the WebKitGTK runner runs the same check.

export const HEATMAP_CHANGES_NAME =
  "after every kind of change the heat map, drawn again only where it changed, equals the reference";

// Throws unless every picture equals the reference's and small changes drew
// a small part again, none nothing, a new raster all of it.
export function checkHeatmapChanges(results, check) {
  for (const s of results) {
    check(s.size === s.referenceSize && s.size > 0, `${s.what}: sizes ${s.size} / ${s.referenceSize}`);
    check(s.differing === 0, `${s.what}: ${s.differing} channel values differ from the reference`);
  }
  const share = Object.fromEntries(results.map((s) => [s.what, s.share]));
  for (const what of ["a locator moved", "a height changed", "a vertex moved", "a locator added"]) {
    check(share[what] > 0 && share[what] < 0.25, `${what}: ${share[what]} of the surface drawn again`);
  }
  for (const what of ["nothing changed", "the heat map off and on"]) {
    check(share[what] === 0, `${what}: ${share[what]} of the surface drawn again`);
  }
  check(share["the origin moved"] === 1, `after the origin moved ${share["the origin moved"]} drawn again`);
}

export function registerHeatmapTests(test, { check }) {
  test(HEATMAP_CHANGES_NAME, async (page) => {
    const results = await page.evaluate(async () => {
      const { heatmapAfterChanges } = await import("/tests/browser/editor/heatmap-changes.ts");
      return heatmapAfterChanges();
    });
    checkHeatmapChanges(results, check);
  });
}
