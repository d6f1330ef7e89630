// Width and scroll arithmetic of the table widget. The style sheet fixes the
// metrics used here (table.css); nothing in this file measures the page.

export const HEADER_HEIGHT = 32;
export const ROW_HEIGHT = 24;
// A cell's horizontal padding on each side.
export const CELL_PADDING = 8;
// A divider is 5 px wide with 8 px of margin on each side.
const DIVIDER_SPACE = 21;

export interface ColumnWidth {
  width: number;
}

export interface PartWidths {
  // Fixed left part.
  left: number;
  // Fixed right part.
  right: number;
  // Middle content, never narrower than `visible`.
  content: number;
  // Visible width of the middle part.
  visible: number;
}

// A width the arithmetic can rely on: a column narrowed below zero, or given
// something that is not a number, counts as zero wide.
export function usableWidth(width: number): number {
  return Number.isFinite(width) && width > 0 ? width : 0;
}

function paddedSum(columns: readonly ColumnWidth[]): number {
  let sum = 0;
  for (const column of columns) sum += usableWidth(column.width) + 2 * CELL_PADDING;
  return sum;
}

// A fixed part: every column has its own divider.
export function fixedPartWidth(columns: readonly ColumnWidth[]): number {
  return paddedSum(columns) + DIVIDER_SPACE * columns.length;
}

// The middle part: dividers only between its columns.
export function middleContentWidth(columns: readonly ColumnWidth[]): number {
  if (columns.length === 0) return 0;
  return paddedSum(columns) + DIVIDER_SPACE * (columns.length - 1);
}

export function partWidths(
  left: readonly ColumnWidth[],
  middle: readonly ColumnWidth[],
  right: readonly ColumnWidth[],
  elementWidth: number,
): PartWidths {
  const l = fixedPartWidth(left);
  const r = fixedPartWidth(right);
  const visible = elementWidth - l - r;
  const content = Math.max(middleContentWidth(middle), visible);
  return { left: l, right: r, content, visible };
}

// Moves an offset (0 or negative) by `delta` and keeps it within [lowest, 0].
export function clampOffset(offset: number, delta: number, lowest: number): number {
  let next = offset - delta;
  if (next < lowest) next = lowest;
  if (next > 0) next = 0;
  return next;
}

export interface BarBox {
  // Top (vertical bar) or left (horizontal bar), and the bar's length.
  start: number;
  length: number;
}

// The vertical bar for body height B and rows height R (only when R > B).
export function verticalBar(offset: number, body: number, rows: number): BarBox {
  const length = ((body - HEADER_HEIGHT) * body) / rows;
  const start = HEADER_HEIGHT + ((0 - offset) / (rows - body)) * (body - length);
  return { start, length };
}

// The horizontal bar for element width E, visible width Vw and content width
// Cw (only when Cw > Vw).
export function horizontalBar(offset: number, element: number, visible: number, content: number): BarBox {
  const length = (element * visible) / content;
  const start = ((0 - offset) / (content - visible)) * (element - length);
  return { start, length };
}
