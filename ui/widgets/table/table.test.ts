import { QzTable, type TableColumn, type TableEventRecord, type TableRow } from "./table";
import { afterEach, beforeAll, describe, expect, it } from "vitest";

beforeAll(() => QzTable.register());
afterEach(() => document.body.replaceChildren());

const col = (key: string, width: number): TableColumn => ({ display: () => key, width });

interface Sized {
  width?: number;
  height?: number;
}

// A table with one left, two middle and one right column and `rows` rows.
function makeTable(rows = 0, size: Sized = {}, platform = "windows"): QzTable {
  const table = document.createElement("qz-table");
  table.platform = platform;
  table.className = "device-management-table";
  if (size.width !== undefined) Object.defineProperty(table, "clientWidth", { value: size.width });
  if (size.height !== undefined) Object.defineProperty(table, "clientHeight", { value: size.height });
  document.body.append(table);
  table.fixedLeftColumns = [col("MAC", 112)];
  table.columns = [col("Name", 100), col("IP", 90)];
  table.fixedRightColumns = [col("Status", 150)];
  for (let i = 0; i < rows; i += 1) addRow(table, i);
  return table;
}

function addRow(table: QzTable, i: number): void {
  table.addFixedLeftValues([[`mac-${i}`]]);
  table.addValues([[`name-${i}`, `ip-${i}`]]);
  table.addFixedRightValues([[`status-${i}`]]);
}

const part = (table: QzTable, index: number) => table.children[index] as HTMLElement;
const rowsOf = (table: QzTable, index: number) => Array.from(part(table, index).querySelectorAll(".body .row"));
const cellOf = (table: QzTable, partIndex: number, row: number, column = 0) =>
  rowsOf(table, partIndex)[row]!.querySelectorAll(".cell")[column] as HTMLElement;
const pattern = (line: Element) => Array.from(line.children).map((child) => child.className);

function click(target: Element, keys: MouseEventInit = {}, type = "click"): void {
  target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, clientX: 5, clientY: 7, ...keys }));
}

describe("qz-table structure", () => {
  it("puts its class first and builds three parts and two scroll bars", () => {
    const table = makeTable();
    expect(table.className.split(" ")).toEqual(["qz-table", "device-management-table"]);
    expect(Array.from(table.children).map((child) => child.classList[0])).toEqual([
      "table",
      "table",
      "table",
      "scroll-y",
      "scroll-x",
    ]);
    for (let i = 0; i < 3; i += 1) {
      const content = part(table, i).firstElementChild!;
      expect(content.className).toBe("content");
      expect(pattern(content)).toEqual(["header", "body"]);
      expect(content.querySelector(".body > .content")).not.toBeNull();
    }
  });

  it("lays out cells and dividers in each part's pattern", () => {
    const table = makeTable(1);
    table.columns = [col("A", 10), col("B", 10), col("C", 10)];
    table.fixedRightColumns = [col("S", 10), col("T", 10)];
    table.clear();
    addRow(table, 0);
    table.setValues(0, ["a", "b", "c"]);
    table.setFixedRightValues(0, ["s", "t"]);
    const left = ["cell", "cell-divider"];
    const middle = ["cell", "cell-divider", "cell", "cell-divider", "cell"];
    const right = ["cell-divider", "cell", "cell-divider", "cell"];
    [left, middle, right].forEach((expected, i) => {
      expect(pattern(part(table, i).querySelector(".header")!)).toEqual(expected);
      expect(pattern(rowsOf(table, i)[0]!)).toEqual(expected);
    });
    const header = part(table, 1).querySelector(".header .cell") as HTMLElement;
    expect(header.style.width).toBe("10px");
    expect(header.querySelector("qz-i18n")?.getAttribute("key")).toBe("A");
  });

  it("shows cell text as text, never as markup", () => {
    const table = makeTable();
    const hostile = '<img src="x" onerror="window.hit=1">';
    table.addFixedLeftValues([[hostile]]);
    table.addValues([["a", 42]]);
    table.addFixedRightValues([["ok"]]);
    expect(cellOf(table, 0, 0).textContent).toBe(hostile);
    expect(table.querySelector("img")).toBeNull();
    expect(cellOf(table, 1, 0, 1).textContent).toBe("42");
  });

  it("sizes its parts from the column widths and its own width", () => {
    const table = makeTable(2, { width: 1000, height: 300 });
    table.refreshTables();
    expect(table.partWidths).toEqual({ left: 149, right: 187, content: 1000 - 149 - 187, visible: 664 });
    const [left, middle, right] = [0, 1, 2].map((i) => part(table, i));
    expect(left!.style.width).toBe("149px");
    expect(middle!.style.left).toBe("149px");
    expect(middle!.style.width).toBe("664px");
    expect(right!.style.width).toBe("187px");
    expect(right!.style.right).toBe("0px");
    expect((middle!.querySelector(".body") as HTMLElement).style.height).toBe("268px");
    expect((rowsOf(table, 1)[0] as HTMLElement).style.width).toBe("664px");
  });
});

describe("qz-table values", () => {
  it("keeps the stored entry where setValues is given null", () => {
    const table = makeTable(2);
    const row: (string | null)[] = [null, "ip-new"];
    table.setValues(1, row);
    expect(row).toEqual(["name-1", "ip-new"]);
    expect(table.values[1]).toBe(row);
    expect(cellOf(table, 1, 1, 0).textContent).toBe("name-1");
    expect(cellOf(table, 1, 1, 1).textContent).toBe("ip-new");
    table.setFixedRightValues(0, [null]);
    expect(cellOf(table, 2, 0).textContent).toBe("status-0");
  });

  it("writes setFixedLeftValues exactly as given", () => {
    const table = makeTable(1);
    table.setFixedLeftValues(0, [null]);
    expect(table.fixedLeftValues[0]).toEqual([null]);
    expect(cellOf(table, 0, 0).textContent).toBe("");
  });

  it("redraws a row the owner changed in place", () => {
    const table = makeTable(2);
    const label = document.createElement("qz-i18n");
    label.setAttribute("key", "Online");
    label.className = "success";
    table.fixedRightValues[1]![0] = label;
    table.updateFixedRightValues(1);
    expect(cellOf(table, 2, 1).firstElementChild).toBe(label);
    table.values[0]![1] = "changed";
    table.updateValues(0);
    expect(cellOf(table, 1, 0, 1).textContent).toBe("changed");
  });

  it.each([
    ["setValues", (t: QzTable) => t.setValues(5, ["x", "y"])],
    ["setFixedLeftValues", (t: QzTable) => t.setFixedLeftValues(-1, ["x"])],
    ["setFixedRightValues", (t: QzTable) => t.setFixedRightValues(2, ["x"])],
    ["updateValues", (t: QzTable) => t.updateValues(9)],
    ["updateFixedLeftValues", (t: QzTable) => t.updateFixedLeftValues(2)],
  ])("ignores %s for a missing row", (_name, act) => {
    const table = makeTable(2);
    const before = [table.fixedLeftValues, table.values, table.fixedRightValues].map((rows) => JSON.stringify(rows));
    act(table);
    expect([table.fixedLeftValues, table.values, table.fixedRightValues].map((rows) => JSON.stringify(rows))).toEqual(
      before,
    );
    expect(rowsOf(table, 1)).toHaveLength(2);
  });

  it("clears rows, values and the selection", () => {
    const table = makeTable(3);
    click(cellOf(table, 1, 1));
    table.clear();
    expect(table.values).toEqual([]);
    expect(rowsOf(table, 0)).toHaveLength(0);
    expect(table.getSelectedRowIndices()).toEqual([]);
    addRow(table, 0);
    addRow(table, 1);
    // A Shift-click after the clear starts from row 0, not from a stale anchor.
    click(cellOf(table, 1, 1), { shiftKey: true });
    expect(table.getSelectedRowIndices()).toEqual([0, 1]);
  });
});

describe("qz-table clicks", () => {
  function recording(table: QzTable): TableEventRecord[] {
    const records: TableEventRecord[] = [];
    table.onClick = (record) => records.push(record);
    return records;
  }

  it("selects a row in all three parts and reports the click", () => {
    const table = makeTable(3);
    const records = recording(table);
    click(cellOf(table, 2, 1), { altKey: true });
    for (let i = 0; i < 3; i += 1) {
      expect(rowsOf(table, i).map((row) => row.classList.contains("selected"))).toEqual([false, true, false]);
    }
    expect(records).toEqual([
      { type: "row", index: 1, meta: false, ctrl: false, shift: false, alt: true, x: 5, y: 7, selected: [1] },
    ]);
  });

  it("counts a click on the row itself or a divider in it", () => {
    const table = makeTable(3);
    const records = recording(table);
    click(rowsOf(table, 1)[2]!);
    click(rowsOf(table, 0)[0]!.querySelector(".cell-divider")!, { ctrlKey: true });
    expect(records.map((record) => record.type === "row" && record.index)).toEqual([2, 0]);
    expect(table.getSelectedRowIndices()).toEqual([0, 2]);
  });

  it("ignores a click on an element inside a cell", () => {
    const table = makeTable(2);
    const label = document.createElement("qz-i18n");
    label.setAttribute("key", "Online");
    table.setFixedRightValues(1, [label]);
    const records = recording(table);
    click(label);
    expect(records).toEqual([]);
    expect(table.getSelectedRowIndices()).toEqual([]);
  });

  it("reports header cells by part and column without selecting", () => {
    const table = makeTable(2);
    click(cellOf(table, 1, 0));
    const records = recording(table);
    click(part(table, 1).querySelectorAll(".header .cell")[1]!);
    click(part(table, 2).querySelector(".header .cell")!);
    click(part(table, 1).querySelector(".header .cell-divider")!);
    expect(records.map((record) => record.type === "header" && [record.header, record.index])).toEqual([
      ["middle", 1],
      ["right", 0],
    ]);
    expect(table.getSelectedRowIndices()).toEqual([0]);
  });

  it.each<[string, string, [number, MouseEventInit][], number[]]>([
    [
      "Control adds on Windows",
      "windows",
      [
        [1, {}],
        [3, { ctrlKey: true }],
      ],
      [1, 3],
    ],
    [
      "meta acts as a plain click on Windows",
      "windows",
      [
        [1, {}],
        [3, { metaKey: true }],
      ],
      [3],
    ],
    [
      "Command adds on macOS",
      "macos",
      [
        [1, {}],
        [3, { metaKey: true }],
      ],
      [1, 3],
    ],
    ["Shift from nothing", "windows", [[4, { shiftKey: true }]], [0, 1, 2, 3, 4]],
    [
      "Shift keeps its anchor",
      "windows",
      [
        [4, { shiftKey: true }],
        [2, { shiftKey: true }],
      ],
      [2, 3, 4],
    ],
    [
      "plain click after toggles",
      "windows",
      [
        [1, { ctrlKey: true }],
        [5, { ctrlKey: true }],
        [3, {}],
      ],
      [3],
    ],
  ])("%s", (_name, platform, clicks, selected) => {
    const table = makeTable(6, {}, platform);
    for (const [row, keys] of clicks) click(cellOf(table, 1, row), keys);
    expect(table.getSelectedRowIndices()).toEqual(selected);
    expect(rowsOf(table, 0).flatMap((row, i) => (row.classList.contains("selected") ? [i] : []))).toEqual(selected);
  });

  it("reports a right-click with the selection it leaves alone", () => {
    const table = makeTable(3);
    click(cellOf(table, 1, 0));
    const records: TableEventRecord[] = [];
    table.onContextMenu = (record) => records.push(record);
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    cellOf(table, 1, 2).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(records.map((record) => [record.type, record.selected])).toEqual([["row", [0]]]);
    expect(table.getSelectedRowIndices()).toEqual([0]);
  });

  it("reports double clicks", () => {
    const table = makeTable(2);
    const rows: TableRow[] = [];
    table.onDoubleClick = (record) => rows.push(record.type === "row" ? table.values[record.index]! : []);
    click(cellOf(table, 1, 1), {}, "dblclick");
    expect(rows).toEqual([["name-1", "ip-1"]]);
  });
});

describe("qz-table scrolling and columns", () => {
  it("clamps the vertical offset between the first and the last row", () => {
    const table = makeTable(10, { width: 800, height: 200 });
    table.onScroll({ deltaX: 0, deltaY: 1000 });
    // Body 168 px, rows 240 px.
    expect(table.scrollOffsets.y).toBe(-72);
    for (let i = 0; i < 3; i += 1) {
      expect((part(table, i).querySelector(".body > .content") as HTMLElement).style.top).toBe("-72px");
    }
    const bar = table.querySelector(".scroll-y") as HTMLElement;
    expect(bar.classList.contains("hidden")).toBe(false);
    expect(parseFloat(bar.style.top) + parseFloat(bar.style.height)).toBeCloseTo(200);
    table.onScroll({ deltaX: 0, deltaY: -30 });
    expect(table.scrollOffsets.y).toBe(-42);
    table.onScroll({ deltaX: 0, deltaY: -1000 });
    expect(table.scrollOffsets.y).toBe(0);
  });

  it("lets the rows come back into reach when they stop overflowing", () => {
    const table = makeTable(10, { width: 800, height: 200 });
    table.onScroll({ deltaX: 0, deltaY: 1000 });
    table.clear();
    addRow(table, 0);
    expect(table.scrollOffsets.y).toBe(0);
    expect((table.querySelector(".scroll-y") as HTMLElement).classList.contains("hidden")).toBe(true);
  });

  it("scrolls the middle part sideways within its content", () => {
    const table = makeTable(1, { width: 500, height: 200 });
    table.columns = [col("A", 300), col("B", 300)];
    // Visible 500 - 149 - 187 = 164; content 300+16+21+300+16 = 653.
    table.onScroll({ deltaX: 10_000, deltaY: 0 });
    expect(table.scrollOffsets.x).toBe(164 - 653);
    expect((part(table, 1).firstElementChild as HTMLElement).style.left).toBe(`${164 - 653}px`);
    table.onScroll({ deltaX: 0, deltaY: 50 });
    expect(table.scrollOffsets.y).toBe(0);
  });

  function drag(divider: Element, from: number, to: number): void {
    divider.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, clientX: from }));
    document.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: (from + to) / 2 }));
    document.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: to }));
    document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, clientX: to }));
    document.dispatchEvent(new MouseEvent("mousemove", { bubbles: true, clientX: to + 500 }));
  }

  it.each([
    ["a middle divider dragged right widens the column to its left", 1, 0, 30, 100 + 30],
    ["a right divider dragged left widens its column", 2, 0, -30, 150 + 30],
    ["a left divider dragged right widens its column", 0, 0, 30, 112 + 30],
    ["a column dragged far narrower stops at zero", 1, 0, -500, 0],
  ])("%s", (_name, partIndex, divider, moved, width) => {
    const table = makeTable(2, { width: 1200, height: 300 });
    const columns = [table.fixedLeftColumns, table.columns, table.fixedRightColumns][partIndex]!;
    drag(part(table, partIndex).querySelectorAll(".header .cell-divider")[divider]!, 400, 400 + moved);
    expect(columns[0]!.width).toBe(width);
    expect((part(table, partIndex).querySelector(".header .cell") as HTMLElement).style.width).toBe(`${width}px`);
    expect(cellOf(table, partIndex, 1).style.width).toBe(`${width}px`);
    expect(table.partWidths.left).toBe((partIndex === 0 ? width : 112) + 16 + 21);
  });
});

describe("qz-table with more rows than it shows", () => {
  const drawnIndices = (table: QzTable, index: number) =>
    rowsOf(table, index).map((row) => parseInt((row as HTMLElement).style.top, 10) / 24);

  // Body 168 px: 7 rows in view, and 8 drawn either side.
  it("draws the rows in view and a margin, in order, in every part", () => {
    const table = makeTable(5000, { width: 800, height: 200 });
    table.onScroll({ deltaX: 0, deltaY: 0 });
    expect(drawnIndices(table, 1)).toEqual(Array.from({ length: 15 }, (_, i) => i));
    table.onScroll({ deltaX: 0, deltaY: 24 * 1000 + 5 });
    const expected = Array.from({ length: 24 }, (_, i) => 992 + i);
    for (let i = 0; i < 3; i += 1) {
      expect(drawnIndices(table, i)).toEqual(expected);
      expect((part(table, i).querySelector(".body > .content") as HTMLElement).style.height).toBe("120000px");
    }
    const first = rowsOf(table, 0)[8]!;
    expect(first.textContent).toBe("mac-1000");
    table.onScroll({ deltaX: 0, deltaY: 1e9 });
    expect(drawnIndices(table, 2).at(-1)).toBe(4999);
    expect(rowsOf(table, 2).at(-1)!.textContent).toBe("status-4999");
  });

  it("stores rows written out of view and draws them when they come in", () => {
    const table = makeTable(5000, { width: 800, height: 200 });
    table.onScroll({ deltaX: 0, deltaY: 0 });
    table.setValues(3000, [null, "ip-new"]);
    table.fixedRightValues[3001]![0] = "changed";
    table.updateFixedRightValues(3001);
    expect(table.querySelectorAll(".row")).toHaveLength(45);
    table.onScroll({ deltaX: 0, deltaY: 24 * 3000 });
    const row = rowsOf(table, 1).find((r) => r.textContent === "name-3000ip-new");
    expect(row).toBeDefined();
    expect(rowsOf(table, 2).map((r) => r.textContent)).toContain("changed");
  });

  it("reports the row index of a drawn row and keeps the selection of rows out of view", () => {
    const table = makeTable(5000, { width: 800, height: 200 });
    const records: TableEventRecord[] = [];
    table.onClick = (record) => records.push(record);
    table.onScroll({ deltaX: 0, deltaY: 24 * 2000 });
    const at = (index: number) => rowsOf(table, 1).find((r) => r.textContent === `name-${index}ip-${index}`)!;
    click(at(2003).querySelector(".cell")!);
    expect(records.at(-1)).toMatchObject({ type: "row", index: 2003, selected: [2003] });
    table.onScroll({ deltaX: 0, deltaY: -24 * 1500 });
    expect(table.querySelectorAll(".row.selected")).toHaveLength(0);
    click(at(500).querySelector(".cell")!, { shiftKey: true });
    expect(table.getSelectedRowIndices()).toHaveLength(1504);
    expect(table.querySelectorAll(".row.selected")).toHaveLength(
      3 * drawnIndices(table, 1).filter((index) => index >= 500).length,
    );
    table.onScroll({ deltaX: 0, deltaY: 24 * 1500 });
    for (let i = 0; i < 3; i += 1) {
      const drawn = drawnIndices(table, i);
      const selected = rowsOf(table, i)
        .filter((r) => r.classList.contains("selected"))
        .map((r) => parseInt((r as HTMLElement).style.top, 10) / 24);
      expect(selected).toEqual(drawn.filter((index) => index <= 2003));
    }
  });

  it("draws the first rows while it has no height, and the window once measured", () => {
    const table = makeTable(500);
    expect(rowsOf(table, 1)).toHaveLength(64);
    Object.defineProperty(table, "clientHeight", { value: 200 });
    table.onResize();
    expect(rowsOf(table, 1)).toHaveLength(15);
    table.clear();
    expect(table.querySelectorAll(".row")).toHaveLength(0);
  });
});
