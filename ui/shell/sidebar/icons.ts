// Artwork of the sidebar items, the panel's small counters and the fold tab.
// Fixed markup of our own; document texts never go through these.
import { locatorIcon } from "../../editor/locator-models";

const svg = (body: string, viewBox = "0 0 24 24"): string =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}" width="1em" height="1em" fill="none" ` +
  `stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;

// A floor-plan outline: an outer wall with inner walls and a door gap.
export const floorsIcon = svg(
  '<path d="M3 3h18v18H3z"/><path d="M3 11h7v4"/><path d="M14 3v6h7"/><path d="M14 13v8"/><path d="M10 19v2"/>',
);

export { locatorIcon };

// Stacked photo frames.
export const imagesIcon = svg(
  '<rect x="7" y="3" width="14" height="12" rx="1.5"/><path d="M4 7v12.5A1.5 1.5 0 0 0 5.5 21H17"/>' +
    '<circle cx="11" cy="7.5" r="1.3"/><path d="M8 14l4-4 3 3 2-2 4 4"/>',
);

// Two upright bars, a double-headed arrow between them and the letters CM.
export const dimensionsIcon = svg(
  '<path d="M3 4v16M21 4v16"/><path d="M5 15h14"/><path d="M7.5 12.5L5 15l2.5 2.5M16.5 12.5L19 15l-2.5 2.5"/>' +
    '<text x="12" y="10" text-anchor="middle" font-family="NameSmile" font-size="7" fill="currentColor" ' +
    'stroke="none">CM</text>',
);

// A chip with pins on all four sides.
export const devicesIcon = svg(
  '<rect x="6" y="6" width="12" height="12" rx="1.5"/><rect x="9.5" y="9.5" width="5" height="5"/>' +
    '<path d="M9 2v4M12 2v4M15 2v4M9 18v4M12 18v4M15 18v4M2 9h4M2 12h4M2 15h4M18 9h4M18 12h4M18 15h4"/>',
);

// A rocket.
export const deployIcon = svg(
  '<path d="M12 2c3 2.5 4.5 6 4.5 10v4h-9v-4C7.5 8 9 4.5 12 2z"/><circle cx="12" cy="9.5" r="1.8"/>' +
    '<path d="M7.5 12.5L4.5 16v3l3-2.5M16.5 12.5l3 3.5v3l-3-2.5"/><path d="M10 19.5l2 2.5 2-2.5"/>',
);

// The fold tab's arrow, pointing left (the way the panel folds).
export const foldArrowIcon = svg('<path d="M15 5l-7 7 7 7"/>');
