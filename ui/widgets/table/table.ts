// qz-table: the page's list view. One table shown as three parts side by side
// (a fixed left part, a middle part that scrolls sideways, a fixed right part)
// that scroll up and down together, with drawn scroll bars, resizable and
// fittable columns, a multiple row selection and click callbacks for the owner.
// It knows nothing of what the rows mean.
//
// Only the rows in view (and a few either side) exist as elements: each
// part's row container is as tall as all its rows and holds a window of row
// elements placed at their own offsets, rebuilt as the window moves. Values
// and the selection live in plain data, so a row out of view costs nothing
// to add or rewrite until it scrolls in.
import "../../styles/table.css";
import { defineOnce } from "../define";
import {
  CELL_PADDING,
  HEADER_HEIGHT,
  ROW_HEIGHT,
  clampOffset,
  horizontalBar,
  partWidths,
  usableWidth,
  verticalBar,
  type PartWidths,
} from "./geometry";
import { clickSelection, type ClickKeys } from "./selection";

// What a cell shows: text (never parsed as markup) or a node the owner built.
export type TableCell = string | number | Node;
export type TableRow = TableCell[];
// A row given to `setValues`: an entry that is null (or missing) keeps the
// cell's stored entry.
export type TableRowPatch = (TableCell | null | undefined)[];

export interface TableColumn {
  // The translation key of the header text.
  display: () => string;
  // Content width in CSS pixels; the widget writes it back on resize and fit.
  width: number;
}

export type TablePart = "left" | "middle" | "right";

export type TableHit = { type: "row"; index: number } | { type: "header"; header: TablePart; index: number };

export type TableEventRecord = TableHit & {
  meta: boolean;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  // The pointer's viewport position.
  x: number;
  y: number;
  // `getSelectedRowIndices` at the moment of the event.
  selected: number[];
};

export type TableCallback = (record: TableEventRecord) => void;

export interface ScrollDelta {
  deltaX: number;
  deltaY: number;
}

interface Part {
  readonly name: TablePart;
  readonly root: HTMLDivElement;
  readonly content: HTMLDivElement;
  readonly header: HTMLDivElement;
  readonly body: HTMLDivElement;
  readonly rows: HTMLDivElement;
  columns: TableColumn[];
  values: TableRow[];
  // The row elements in the container, by row index: rows [first, end).
  readonly drawn: Map<number, HTMLDivElement>;
  first: number;
  end: number;
  // The row count the container's height was last set for.
  height: number;
}

// Rows drawn above and below the visible ones, so that a small scroll shows
// rows that are already there.
const ROW_MARGIN = 8;
// Rows drawn while the element has no height yet (not laid out): enough for
// a tall window; the first measurement draws the real window.
const UNSIZED_ROWS = 64;

// The row index of every row element the widget drew.
const rowIndices = new WeakMap<Element, number>();

type Drag =
  | { kind: "bar-y"; last: number }
  | { kind: "bar-x"; last: number }
  | { kind: "column"; part: Part; column: number; startWidth: number; startX: number };

function div(className: string): HTMLDivElement {
  const element = document.createElement("div");
  element.className = className;
  return element;
}

function newPart(name: TablePart): Part {
  const root = div(`table ${name}`);
  const content = div("content");
  const header = div("header");
  const body = div("body");
  const rows = div("content");
  body.append(rows);
  content.append(header, body);
  root.append(content);
  return {
    name,
    root,
    content,
    header,
    body,
    rows,
    columns: [],
    values: [],
    drawn: new Map(),
    first: 0,
    end: 0,
    height: -1,
  };
}

function fillCell(cell: HTMLElement, value: TableCell | null | undefined): void {
  if (value instanceof Node) cell.replaceChildren(value);
  else cell.textContent = value === null || value === undefined ? "" : String(value);
}

function setWidth(element: HTMLElement, width: number): void {
  element.style.width = `${Math.max(0, width)}px`;
}

// The cell elements of a header or row, in column order.
function cellsOf(line: Element): HTMLElement[] {
  const cells: HTMLElement[] = [];
  for (const child of line.children) if (child.classList.contains("cell")) cells.push(child as HTMLElement);
  return cells;
}

// Cells and dividers in the part's pattern: middle — cell, divider, …, cell;
// left — cell, divider for every column; right — divider, cell for every column.
function lineItems(
  part: TablePart,
  cells: readonly HTMLElement[],
  divider: (column: number) => HTMLElement,
): HTMLElement[] {
  const items: HTMLElement[] = [];
  cells.forEach((cell, column) => {
    if (part === "right") items.push(divider(column), cell);
    else if (part === "left") items.push(cell, divider(column));
    else {
      items.push(cell);
      if (column < cells.length - 1) items.push(divider(column));
    }
  });
  return items;
}

export class QzTable extends HTMLElement {
  static readonly tagName = "qz-table";

  static register(): void {
    defineOnce(QzTable.tagName, QzTable);
  }

  // Height of the header row.
  headerHeight = HEADER_HEIGHT;

  onClick: TableCallback = () => {};
  onDoubleClick: TableCallback = () => {};
  onContextMenu: TableCallback = () => {};

  // The platform name, which decides the toggle modifier ("macos": Command,
  // any other: Ctrl); the table's owner sets it when it makes the table.
  platform = "";

  // Scroll offsets, 0 or negative.
  private verticalOffset = 0;
  private horizontalOffset = 0;
  private widths: PartWidths = { left: 0, right: 0, content: 0, visible: 0 };
  // Row indices in the order clicks added them; the last is the Shift anchor.
  private selectionList: number[] = [];
  // The selected rows, whether drawn or not.
  private selectedRows: ReadonlySet<number> = new Set();
  // The middle body's height at the last measurement (0 before any).
  private bodyHeight = 0;
  private drag: Drag | null = null;
  private built = false;
  private partsByName: Record<TablePart, Part> | null = null;
  private barY: HTMLDivElement | null = null;
  private barX: HTMLDivElement | null = null;

  private readonly onWindowResize = (): void => this.onResize();
  private readonly onDocumentMove = (event: MouseEvent): void => this.dragMove(event);
  private readonly onDocumentUp = (): void => this.endDrag();

  constructor() {
    super();
    this.addEventListener(
      "wheel",
      (event) => {
        event.preventDefault();
        this.onScroll({ deltaX: event.deltaX, deltaY: event.deltaY });
      },
      { passive: false },
    );
    this.addEventListener("click", (event) => this.handleClick(event));
    this.addEventListener("dblclick", (event) => this.handleDoubleClick(event));
    this.addEventListener("contextmenu", (event) => this.handleContextMenu(event));
  }

  connectedCallback(): void {
    this.build();
    const height = `${this.clientHeight}px`;
    this.bodyHeight = Math.max(0, this.clientHeight - this.headerHeight);
    for (const part of this.parts()) part.root.style.height = height;
    this.drawWindow();
    window.addEventListener("resize", this.onWindowResize);
  }

  disconnectedCallback(): void {
    window.removeEventListener("resize", this.onWindowResize);
    this.endDrag();
  }

  // ---- columns ----------------------------------------------------------

  get columns(): TableColumn[] {
    return this.partOf("middle").columns;
  }

  set columns(columns: TableColumn[]) {
    this.setColumns("middle", columns);
  }

  get fixedLeftColumns(): TableColumn[] {
    return this.partOf("left").columns;
  }

  set fixedLeftColumns(columns: TableColumn[]) {
    this.setColumns("left", columns);
  }

  get fixedRightColumns(): TableColumn[] {
    return this.partOf("right").columns;
  }

  set fixedRightColumns(columns: TableColumn[]) {
    this.setColumns("right", columns);
  }

  // ---- values -------------------------------------------------------------

  get values(): TableRow[] {
    return this.partOf("middle").values;
  }

  get fixedLeftValues(): TableRow[] {
    return this.partOf("left").values;
  }

  get fixedRightValues(): TableRow[] {
    return this.partOf("right").values;
  }

  addValues(rows: TableRow[]): void {
    this.addRows("middle", rows);
  }

  addFixedLeftValues(rows: TableRow[]): void {
    this.addRows("left", rows);
  }

  addFixedRightValues(rows: TableRow[]): void {
    this.addRows("right", rows);
  }

  // Null entries of `row` are replaced in place by the stored entries.
  setValues(index: number, row: TableRowPatch): void {
    this.setRow("middle", index, row, true);
  }

  // Stores `row` exactly as given.
  setFixedLeftValues(index: number, row: TableRowPatch): void {
    this.setRow("left", index, row, false);
  }

  // Null entries of `row` are replaced in place by the stored entries.
  setFixedRightValues(index: number, row: TableRowPatch): void {
    this.setRow("right", index, row, true);
  }

  updateValues(index: number): void {
    this.redrawRow(this.partOf("middle"), index);
  }

  updateFixedLeftValues(index: number): void {
    this.redrawRow(this.partOf("left"), index);
  }

  updateFixedRightValues(index: number): void {
    this.redrawRow(this.partOf("right"), index);
  }

  getSelectedRowIndices(): number[] {
    const count = this.partOf("middle").values.length;
    return [...this.selectedRows].filter((index) => index < count).sort((a, b) => a - b);
  }

  // Removes every row of the three parts; the selection goes with them.
  clear(): void {
    for (const part of this.parts()) {
      part.values.length = 0;
      part.drawn.clear();
      part.first = 0;
      part.end = 0;
      part.rows.replaceChildren();
    }
    this.selectionList = [];
    this.selectedRows = new Set();
    this.refreshTables();
    this.onScroll({ deltaX: 0, deltaY: 0 });
  }

  // ---- sizes and scrolling -------------------------------------------------

  // The last computed part widths (left, right, middle content and visible).
  get partWidths(): Readonly<PartWidths> {
    return this.widths;
  }

  // The current scroll offsets (0 or negative).
  get scrollOffsets(): { x: number; y: number } {
    return { x: this.horizontalOffset, y: this.verticalOffset };
  }

  refreshWidths(): void {
    this.widths = partWidths(
      this.partOf("left").columns,
      this.partOf("middle").columns,
      this.partOf("right").columns,
      this.clientWidth,
    );
  }

  refreshTables(): void {
    this.refreshWidths();
    const { left, right, content, visible } = this.widths;
    const height = this.clientHeight;
    this.bodyHeight = Math.max(0, height - this.headerHeight);
    const bodyHeight = `${this.bodyHeight}px`;
    const partSize: Record<TablePart, number> = { left, middle: content, right };
    for (const part of this.parts()) {
      part.root.style.height = `${height}px`;
      setWidth(part.root, part.name === "middle" ? visible : partSize[part.name]);
      for (const element of [part.content, part.header, part.body, part.rows]) setWidth(element, partSize[part.name]);
      for (const row of part.drawn.values()) setWidth(row, partSize[part.name]);
      part.header.style.height = `${this.headerHeight}px`;
      part.body.style.height = bodyHeight;
    }
    const middle = this.partOf("middle").root;
    middle.style.left = `${left}px`;
    this.partOf("left").root.style.left = "0px";
    this.partOf("right").root.style.right = "0px";
    this.drawWindow();
  }

  onResize(): void {
    this.refreshTables();
    this.onScroll({ deltaX: 0, deltaY: 0 });
  }

  onScroll(delta: ScrollDelta): void {
    this.refreshWidths();
    const body = this.clientHeight - this.headerHeight;
    this.bodyHeight = Math.max(0, body);
    const rows = this.rowCount() * ROW_HEIGHT;
    const barY = this.bar("y");
    if (rows > body) {
      this.verticalOffset = clampOffset(this.verticalOffset, delta.deltaY, body - rows);
      const box = verticalBar(this.verticalOffset, body, rows);
      barY.classList.remove("hidden");
      barY.style.top = `${box.start}px`;
      barY.style.height = `${box.length}px`;
    } else {
      // Nothing to scroll: every row stays reachable from the top.
      this.verticalOffset = 0;
      barY.classList.add("hidden");
    }
    for (const part of this.parts()) part.rows.style.top = `${this.verticalOffset}px`;

    const { content, visible } = this.widths;
    const element = this.clientWidth;
    const barX = this.bar("x");
    if (content > visible) {
      this.horizontalOffset = clampOffset(this.horizontalOffset, delta.deltaX, visible - content);
      const box = horizontalBar(this.horizontalOffset, element, visible, content);
      barX.classList.remove("hidden");
      barX.style.left = `${box.start}px`;
      barX.style.width = `${box.length}px`;
    } else {
      this.horizontalOffset = 0;
      barX.classList.add("hidden");
    }
    this.partOf("middle").content.style.left = `${this.horizontalOffset}px`;
    this.drawWindow();
  }

  // ---- the window of drawn rows ---------------------------------------------

  // Rows [from, to) should exist as elements: those the body shows at the
  // current offset, and ROW_MARGIN either side.
  private visibleRange(): { from: number; to: number } {
    const count = this.rowCount();
    if (this.bodyHeight <= 0) return { from: 0, to: Math.min(count, UNSIZED_ROWS) };
    const top = -this.verticalOffset;
    const from = Math.max(0, Math.floor(top / ROW_HEIGHT) - ROW_MARGIN);
    const to = Math.min(count, Math.ceil((top + this.bodyHeight) / ROW_HEIGHT) + ROW_MARGIN);
    return { from, to: Math.max(from, to) };
  }

  // Brings the row elements of every part in line with the window: rows that
  // left it are removed, rows that entered it are drawn from their values.
  // A part's drawn rows are always one run [first, end), in index order in
  // its container, so a call that changes nothing touches no element.
  private drawWindow(): void {
    const { from, to } = this.visibleRange();
    const count = this.rowCount();
    for (const part of this.parts()) {
      if (part.height !== count) {
        part.height = count;
        part.rows.style.height = `${count * ROW_HEIGHT}px`;
      }
      const end = Math.min(to, part.values.length);
      const start = Math.min(from, end);
      if (part.first === start && part.end === end) continue;
      if (end <= part.first || start >= part.end) {
        for (const row of part.drawn.values()) row.remove();
        part.drawn.clear();
        part.first = start;
        part.end = start;
      } else {
        for (let index = part.first; index < start; index += 1) this.undrawRow(part, index);
        for (let index = end; index < part.end; index += 1) this.undrawRow(part, index);
        part.first = Math.max(part.first, start);
        part.end = Math.min(part.end, end);
      }
      const before: HTMLDivElement[] = [];
      for (let index = start; index < part.first; index += 1) before.push(this.drawRow(part, index));
      const after: HTMLDivElement[] = [];
      for (let index = part.end; index < end; index += 1) after.push(this.drawRow(part, index));
      if (before.length > 0) part.rows.prepend(...before);
      if (after.length > 0) part.rows.append(...after);
      part.first = start;
      part.end = end;
    }
  }

  private undrawRow(part: Part, index: number): void {
    part.drawn.get(index)?.remove();
    part.drawn.delete(index);
  }

  private drawRow(part: Part, index: number): HTMLDivElement {
    const row = div("row");
    row.style.top = `${index * ROW_HEIGHT}px`;
    setWidth(row, this.partWidth(part));
    row.append(...this.buildRowItems(part, part.values[index]!));
    if (this.selectedRows.has(index)) row.classList.add("selected");
    rowIndices.set(row, index);
    part.drawn.set(index, row);
    return row;
  }

  // ---- structure ----------------------------------------------------------

  private build(): void {
    if (this.built) return;
    this.built = true;
    if (!this.classList.contains("qz-table")) this.className = `qz-table ${this.className}`.trim();
    const parts = { left: newPart("left"), middle: newPart("middle"), right: newPart("right") };
    this.partsByName = parts;
    const barY = div("scroll-y hidden");
    const barX = div("scroll-x hidden");
    barY.addEventListener("mousedown", (event) => this.startBarDrag(event, "bar-y"));
    barX.addEventListener("mousedown", (event) => this.startBarDrag(event, "bar-x"));
    this.barY = barY;
    this.barX = barX;
    this.append(parts.left.root, parts.middle.root, parts.right.root, barY, barX);
  }

  private partOf(name: TablePart): Part {
    this.build();
    return this.partsByName![name];
  }

  private parts(): Part[] {
    return [this.partOf("left"), this.partOf("middle"), this.partOf("right")];
  }

  private bar(axis: "x" | "y"): HTMLDivElement {
    this.build();
    return axis === "x" ? this.barX! : this.barY!;
  }

  private rowCount(): number {
    return Math.max(...this.parts().map((part) => part.values.length));
  }

  private setColumns(name: TablePart, columns: TableColumn[]): void {
    const part = this.partOf(name);
    part.columns = columns;
    const cells = columns.map((column, index) => {
      const cell = div("cell");
      setWidth(cell, usableWidth(column.width));
      const label = document.createElement("qz-i18n");
      label.setAttribute("key", column.display());
      cell.append(label);
      cell.addEventListener("dblclick", () => this.fitColumn(part, index));
      return cell;
    });
    const items = lineItems(name, cells, (column) => {
      const divider = div("cell-divider");
      divider.addEventListener("mousedown", (event) => this.startColumnResize(event, part, column));
      return divider;
    });
    part.header.replaceChildren(...items);
    this.refreshTables();
  }

  private buildRowItems(part: Part, values: readonly (TableCell | null | undefined)[]): HTMLElement[] {
    const cells = part.columns.map((column, index) => {
      const cell = div("cell");
      setWidth(cell, usableWidth(column.width));
      fillCell(cell, values[index]);
      return cell;
    });
    return lineItems(part.name, cells, () => div("cell-divider"));
  }

  private partWidth(part: Part): number {
    return part.name === "left" ? this.widths.left : part.name === "right" ? this.widths.right : this.widths.content;
  }

  private addRows(name: TablePart, rows: TableRow[]): void {
    const part = this.partOf(name);
    for (const values of rows) part.values.push(values);
    this.drawWindow();
  }

  private setRow(name: TablePart, index: number, row: TableRowPatch, keepNulls: boolean): void {
    const part = this.partOf(name);
    if (!Number.isInteger(index) || index < 0 || index >= part.values.length) return;
    if (keepNulls) {
      const stored = part.values[index]!;
      for (let i = 0; i < row.length; i += 1) {
        if (row[i] === null || row[i] === undefined) row[i] = stored[i];
      }
    }
    part.values[index] = row as TableRow;
    this.redrawRow(part, index);
  }

  // A row out of view is drawn from its values when it comes into view.
  private redrawRow(part: Part, index: number): void {
    const row = part.drawn.get(index);
    const values = part.values[index];
    if (!row || !values) return;
    row.replaceChildren(...this.buildRowItems(part, values));
  }

  // ---- hit test and clicks --------------------------------------------------

  private hitTest(target: EventTarget | null): TableHit | null {
    if (!(target instanceof Element)) return null;
    if (target.classList.contains("cell") || target.classList.contains("cell-divider")) {
      const parent = target.parentElement;
      if (parent?.classList.contains("row")) return this.rowHit(parent);
      if (parent?.classList.contains("header") && target.classList.contains("cell")) {
        const part = this.parts().find((candidate) => candidate.header === parent);
        if (!part) return null;
        return { type: "header", header: part.name, index: cellsOf(parent).indexOf(target as HTMLElement) };
      }
      return null;
    }
    if (target.classList.contains("row")) return this.rowHit(target);
    return null;
  }

  private rowHit(row: Element): TableHit | null {
    const container = row.parentElement;
    const index = rowIndices.get(row);
    if (!container || index === undefined || !this.parts().some((part) => part.rows === container)) return null;
    return { type: "row", index };
  }

  private record(hit: TableHit, event: MouseEvent): TableEventRecord {
    return {
      ...hit,
      meta: event.metaKey,
      ctrl: event.ctrlKey,
      shift: event.shiftKey,
      alt: event.altKey,
      x: event.clientX,
      y: event.clientY,
      selected: this.getSelectedRowIndices(),
    };
  }

  private handleClick(event: MouseEvent): void {
    event.preventDefault();
    const hit = this.hitTest(event.target);
    if (!hit) return;
    if (hit.type === "row")
      this.selectByClick(hit.index, { meta: event.metaKey, ctrl: event.ctrlKey, shift: event.shiftKey });
    this.onClick(this.record(hit, event));
  }

  private handleDoubleClick(event: MouseEvent): void {
    event.preventDefault();
    const hit = this.hitTest(event.target);
    if (hit) this.onDoubleClick(this.record(hit, event));
  }

  private handleContextMenu(event: MouseEvent): void {
    event.preventDefault();
    const hit = this.hitTest(event.target);
    if (hit) this.onContextMenu(this.record(hit, event));
  }

  private selectByClick(index: number, keys: ClickKeys): void {
    const rows = new Set(this.getSelectedRowIndices());
    const next = clickSelection({ rows, list: this.selectionList }, index, keys, this.platform, this.rowCount());
    this.selectionList = [...next.list];
    this.selectedRows = next.rows;
    for (const part of this.parts()) {
      for (const [rowIndex, row] of part.drawn) row.classList.toggle("selected", next.rows.has(rowIndex));
    }
  }

  // ---- drags: scroll bars and column dividers --------------------------------

  private startBarDrag(event: MouseEvent, kind: "bar-y" | "bar-x"): void {
    event.preventDefault();
    this.beginDrag({ kind, last: kind === "bar-y" ? event.clientY : event.clientX });
  }

  private startColumnResize(event: MouseEvent, part: Part, column: number): void {
    event.preventDefault();
    const definition = part.columns[column];
    if (!definition) return;
    this.beginDrag({ kind: "column", part, column, startWidth: usableWidth(definition.width), startX: event.clientX });
  }

  private beginDrag(drag: Drag): void {
    this.endDrag();
    this.drag = drag;
    document.addEventListener("mousemove", this.onDocumentMove);
    document.addEventListener("mouseup", this.onDocumentUp);
  }

  private endDrag(): void {
    this.drag = null;
    document.removeEventListener("mousemove", this.onDocumentMove);
    document.removeEventListener("mouseup", this.onDocumentUp);
  }

  private dragMove(event: MouseEvent): void {
    const drag = this.drag;
    if (!drag) return;
    if (drag.kind === "column") {
      const moved = event.clientX - drag.startX;
      const width = drag.startWidth + (drag.part.name === "right" ? -moved : moved);
      this.setColumnWidth(drag.part, drag.column, width);
      return;
    }
    this.refreshWidths();
    if (drag.kind === "bar-y") {
      const body = this.clientHeight - this.headerHeight;
      const rows = this.rowCount() * ROW_HEIGHT;
      const moved = event.clientY - drag.last;
      drag.last = event.clientY;
      if (body > 0) this.onScroll({ deltaX: 0, deltaY: (moved * rows) / body });
    } else {
      const element = this.clientWidth;
      const moved = event.clientX - drag.last;
      drag.last = event.clientX;
      if (element > 0) this.onScroll({ deltaX: (moved * this.widths.content) / element, deltaY: 0 });
    }
  }

  // A column is never narrower than zero.
  private setColumnWidth(part: Part, column: number, width: number): void {
    const definition = part.columns[column];
    if (!definition) return;
    definition.width = Math.max(0, width);
    const lines = [part.header, ...part.drawn.values()];
    for (const line of lines) {
      const cell = cellsOf(line)[column];
      if (cell) setWidth(cell, definition.width);
    }
    this.onResize();
  }

  // Widens a column to its widest content (never narrows it). Rows out of
  // view are measured too, in cells made for the measurement only.
  private fitColumn(part: Part, column: number): void {
    const definition = part.columns[column];
    if (!definition) return;
    const lines = [part.header, ...part.drawn.values()];
    let widest = 0;
    for (const line of lines) {
      const cell = cellsOf(line)[column];
      if (cell) widest = Math.max(widest, cell.scrollWidth);
    }
    widest = Math.max(widest, this.widestUndrawn(part, column, usableWidth(definition.width)));
    const fitted = widest - 2 * CELL_PADDING;
    // Without a layout (scroll widths of zero) there is nothing to measure.
    this.setColumnWidth(part, column, Math.max(fitted, usableWidth(definition.width)));
  }

  // The largest scroll width of the cells of `column` in the rows not drawn,
  // laid out once in a hidden column of cells. Nodes are measured as copies:
  // the originals stay where the owner keeps them.
  private widestUndrawn(part: Part, column: number, width: number): number {
    const measure = div("measure");
    measure.style.cssText =
      "position:absolute;left:0;top:0;visibility:hidden;display:flex;flex-direction:column;align-items:flex-start";
    const cells: HTMLElement[] = [];
    part.values.forEach((values, index) => {
      if (part.drawn.has(index)) return;
      const cell = div("cell");
      setWidth(cell, width);
      const value = values[column];
      fillCell(cell, value instanceof Node ? value.cloneNode(true) : value);
      cells.push(cell);
    });
    if (cells.length === 0) return 0;
    measure.append(...cells);
    part.body.append(measure);
    let widest = 0;
    for (const cell of cells) widest = Math.max(widest, cell.scrollWidth);
    measure.remove();
    return widest;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    "qz-table": QzTable;
  }
}
