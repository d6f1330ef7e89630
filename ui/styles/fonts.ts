// Waits for the page's three faces, so that nothing is drawn on a canvas in a
// fallback face. The faces are declared in the style sheet (fonts.css,
// number-font.css) with font-display: block.

interface Face {
  family: string;
  sample: string;
}

const FACES: readonly Face[] = [
  { family: "Square", sample: "LX430-TOP-M2" },
  { family: "NameSmile", sample: "XY" },
  { family: "Number", sample: "0123456789," },
];

function loadFace(face: Face): Promise<FontFace[]> {
  return document.fonts.load(`16px "${face.family}"`, face.sample);
}

function windowLoaded(): Promise<void> {
  if (document.readyState === "complete") return Promise.resolve();
  return new Promise((resolve) => window.addEventListener("load", () => resolve(), { once: true }));
}

// Resolves once every face has loaded or failed; a face that is missing is
// reported on the console and the page goes on with its fallback.
export async function loadFonts(): Promise<void> {
  if (typeof document === "undefined" || !("fonts" in document)) return;
  const missing: Face[] = [];
  for (const [i, result] of (await Promise.allSettled(FACES.map(loadFace))).entries()) {
    if (result.status !== "fulfilled" || result.value.length === 0) missing.push(FACES[i]);
  }
  if (missing.length === 0) return;
  // The style sheet may still have been on its way; try once more after it.
  await windowLoaded();
  for (const face of missing) {
    const loaded = await loadFace(face).catch(() => []);
    if (loaded.length === 0) console.warn("font not loaded:", face.family);
  }
}
