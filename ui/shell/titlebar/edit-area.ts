// The property-editor area scrolls sideways when its fields do not fit, and
// shows only whole fields, so that no label is read cut short. The style
// sheet lets scrolling come to rest only where a field starts at the area's
// left edge (the tail of a label there, "Height 3" of "Default Locator
// Height 3", read like a height of its own). Without room after the last
// field, the end of the scroll range would be such a place: the room kept
// here lets every field's start reach the left edge. A field that reaches
// past either edge is hidden until scrolling brings it in whole; the area's
// scroll bar shows that there is more. The room is the area's right padding,
// which is part of what scrolls.
//
// Scrolling comes to rest at a field's start only while the fields do not
// fit (the style sheet snaps an area marked as overflowing). While they fit,
// every field's snap position is the same 0, and the browser keeps one of
// them, any one, as the field it is snapped to: when a language switch or a
// longer value then made the row overflow, the browser scrolled that field
// to the left edge (the floor editor jumped to its yaw, or hid its first five
// fields). Marked only once the room is made, the area snaps to the field
// nearest to where it stands, its first one, or the one being typed in.

// A field not wholly in view.
const CUT_FIELD = "cut";
// The fields do not fit.
const OVERFLOWING = "overflowing";

const ITEM = "titlebar-edit-item";
// Rounding of fractional layout positions.
const SLACK = 0.5;

function fields(area: HTMLElement): HTMLElement[] {
  return [...area.children].filter((child): child is HTMLElement => child.classList.contains(ITEM));
}

interface EditAreaFit {
  // The fields reach past the area's visible width.
  overflows: boolean;
  // The room after the last field (CSS pixels): none while every field
  // fits; otherwise what lets the last field's start scroll to the left edge.
  tail: number;
}

function editAreaFit(area: HTMLElement): EditAreaFit {
  const all = fields(area);
  const first = all[0];
  const last = all.at(-1);
  if (!first || !last) return { overflows: false, tail: 0 };
  const start = first.getBoundingClientRect().left;
  const lastBox = last.getBoundingClientRect();
  const visible = area.clientWidth;
  if (lastBox.right - start <= visible + SLACK) return { overflows: false, tail: 0 };
  return { overflows: true, tail: Math.max(0, Math.ceil(visible - lastBox.width)) };
}

// What of a field's right end may lie past the edge without cutting its
// text: the padding and the (unfocused, transparent) border of its value.
function emptyRightEnd(field: HTMLElement): number {
  const value = field.lastElementChild;
  if (!(value instanceof HTMLElement)) return 0;
  const style = getComputedStyle(value);
  return (parseFloat(style.paddingRight) || 0) + (parseFloat(style.borderRightWidth) || 0);
}

// Hides the fields that reach past an edge of the area's visible part. The
// field being typed in stays shown.
function markCutFields(area: HTMLElement): void {
  const box = area.getBoundingClientRect();
  const left = box.left + area.clientLeft;
  const right = left + area.clientWidth;
  for (const field of fields(area)) {
    const r = field.getBoundingClientRect();
    const past = r.left < left - SLACK || r.right - emptyRightEnd(field) > right + SLACK;
    field.classList.toggle(CUT_FIELD, past && !field.contains(document.activeElement));
  }
}

function fitEditArea(area: HTMLElement): void {
  const { overflows, tail } = editAreaFit(area);
  const padding = tail > 0 ? `${tail}px` : "";
  if (area.style.paddingRight !== padding) area.style.paddingRight = padding;
  area.classList.toggle(OVERFLOWING, overflows);
  markCutFields(area);
}

// Keeps the room and the shown fields right as the area scrolls and as the
// window, the title bar (the slide-out panel shifts it) and the fields
// (another editor, another language) change size.
export function watchEditArea(area: HTMLElement): void {
  fitEditArea(area);
  area.addEventListener("scroll", () => markCutFields(area), { passive: true });
  area.addEventListener("focusout", () => markCutFields(area));
  if (typeof ResizeObserver === "undefined" || typeof MutationObserver === "undefined") return;
  // Fitting changes the area's padding, which the observer would report
  // again within its own delivery (an error of the page): it waits for the
  // next frame instead, once for any number of reports.
  let frame: number | undefined;
  const sizes = new ResizeObserver(() => {
    if (frame !== undefined) return;
    frame = requestAnimationFrame(() => {
      frame = undefined;
      fitEditArea(area);
    });
  });
  const observeAll = (): void => {
    sizes.disconnect();
    sizes.observe(area);
    for (const field of fields(area)) sizes.observe(field);
  };
  observeAll();
  new MutationObserver(() => {
    observeAll();
    fitEditArea(area);
  }).observe(area, { childList: true });
}
