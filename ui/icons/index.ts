// The page's own icons, as inline SVG markup. Every icon but the heat map is
// drawn in the current text colour, so the element that holds it decides its
// colour. All share a 24 x 24 view box and scale to the size the style sheet
// gives them.

// `name` goes into data-icon, so the page (and its tests) can tell which
// icon an element shows.
function svg(name: string, body: string): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" aria-hidden="true" data-icon="${name}">${body}</svg>`;
}

function stroke(width = 2): string {
  return `fill="none" stroke="currentColor" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"`;
}
const STROKE = stroke();

// Application menu: four outlined squares in a 2 x 2 grid.
export const appMenuIcon = svg(
  "app-menu",
  `<g ${STROKE}><rect x="3.5" y="3.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="3.5" width="7" height="7" rx="1.5"/>` +
    `<rect x="3.5" y="13.5" width="7" height="7" rx="1.5"/><rect x="13.5" y="13.5" width="7" height="7" rx="1.5"/></g>`,
);

// Undo: an arrow that turns back to the left.
export const undoIcon = svg(
  "undo",
  `<g ${STROKE}><path d="M9 14 4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/></g>`,
);

// Redo: the undo arrow mirrored.
export const redoIcon = svg(
  "redo",
  `<g ${STROKE}><path d="m15 14 5-5-5-5"/><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/></g>`,
);

const MAGNIFIER = `<circle cx="10.5" cy="10.5" r="6.5"/><path d="m20 20-4.8-4.8"/>`;

// Zoom out: a magnifier with a minus.
export const zoomOutIcon = svg("zoom-out", `<g ${STROKE}>${MAGNIFIER}<path d="M7.5 10.5h6"/></g>`);

// Zoom in: a magnifier with a plus.
export const zoomInIcon = svg("zoom-in", `<g ${STROKE}>${MAGNIFIER}<path d="M7.5 10.5h6M10.5 7.5v6"/></g>`);

// Chevrons: down after the labels of the title bar's device menus and in the
// tag dialogs; right beside an entry that opens a submenu.
export const chevronDownIcon = svg("chevron-down", `<path ${STROKE} d="m6 9 6 6 6-6"/>`);
export const chevronRightIcon = svg("chevron-right", `<path ${STROKE} d="m9 6 6 6-6 6"/>`);

// Refresh: a circular arrow.
export const refreshIcon = svg(
  "refresh",
  `<g ${STROKE}><path d="M20 12a8 8 0 1 1-2.34-5.66"/><path d="M20 4v5h-5"/></g>`,
);

// Move: a cross of four arrows.
export const moveIcon = svg(
  "move",
  `<g ${STROKE}><path d="M12 3v18M3 12h18"/><path d="m9 6 3-3 3 3M9 18l3 3 3-3M6 9l-3 3 3 3M18 9l3 3-3 3"/></g>`,
);

// Select: an outlined square.
export const selectIcon = svg("select", `<rect ${STROKE} x="4.5" y="4.5" width="15" height="15" rx="1.5"/>`);

// Window controls. Their glyphs sit on 14 px coloured discs.
export const closeIcon = svg("close", `<path ${stroke(3)} d="m7 7 10 10M17 7 7 17"/>`);
export const unsavedIcon = svg("unsaved", `<circle cx="12" cy="12" r="5" fill="currentColor"/>`);
export const minimizeIcon = svg("minimize", `<path ${stroke(3)} d="M6 12h12"/>`);
// Two opposite corner wedges, turned by 90 degrees.
export const maximizeIcon = svg(
  "maximize",
  `<g transform="rotate(90 12 12)" fill="currentColor"><path d="M6 6h8.5L6 14.5z"/><path d="M18 18H9.5L18 9.5z"/></g>`,
);

// Picture order: an arrow over a layer, filled for the ends of the stack.
const LAYER = "M4 17.5 12 21l8-3.5-8-3.5z";
export const moveTopIcon = svg(
  "move-top",
  `<path d="${LAYER}" fill="currentColor" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/>` +
    `<g ${STROKE}><path d="M12 11V3M8.5 6.5 12 3l3.5 3.5"/></g>`,
);
export const moveUpIcon = svg(
  "move-up",
  `<g ${STROKE}><path d="${LAYER}"/><path d="M12 11V3M8.5 6.5 12 3l3.5 3.5"/></g>`,
);
export const moveDownIcon = svg(
  "move-down",
  `<g ${STROKE}><path d="${LAYER}"/><path d="M12 3v8M8.5 7.5 12 11l3.5-3.5"/></g>`,
);
export const moveBottomIcon = svg(
  "move-bottom",
  `<path d="${LAYER}" fill="currentColor" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/>` +
    `<g ${STROKE}><path d="M12 3v8M8.5 7.5 12 11l3.5-3.5"/></g>`,
);

// Padlocks: closed while the shown elements are locked, open otherwise.
export const lockedIcon = svg(
  "locked",
  `<g ${STROKE}><rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7.5a4 4 0 0 1 8 0V11"/></g>`,
);
export const unlockedIcon = svg(
  "unlocked",
  `<g ${STROKE}><rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7.5a4 4 0 0 1 7.75-1.4"/></g>`,
);

// Heat map: a disc with a radial gradient, pure green to 60 % of the radius,
// yellow at 80 %, red at the rim. The style sheet turns it grey while the
// heat map is off. The gradient's id is unique because the icon appears once.
export const HEATMAP_GRADIENT_ID = "titlebar-heatmap-gradient";
export const heatmapIcon = svg(
  "heatmap",
  `<defs><radialGradient id="${HEATMAP_GRADIENT_ID}" cx="50%" cy="50%" r="50%">` +
    `<stop offset="0" stop-color="#00ff00"/><stop offset="0.6" stop-color="#00ff00"/>` +
    `<stop offset="0.8" stop-color="#ffff00"/><stop offset="1" stop-color="#ff0000"/></radialGradient></defs>` +
    `<circle cx="12" cy="12" r="9" fill="url(#${HEATMAP_GRADIENT_ID})"/>`,
);
