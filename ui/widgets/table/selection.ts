// Row selection of the table widget as plain data: which rows are selected and
// the list of row indices in the order clicks added them (its last entry is the
// anchor of a Shift-click).

export interface ClickKeys {
  meta: boolean;
  ctrl: boolean;
  shift: boolean;
}

export interface SelectionState {
  // Selected rows.
  rows: ReadonlySet<number>;
  // Indices in the order clicks added them; may repeat after Shift-clicks.
  list: readonly number[];
}

export const EMPTY_SELECTION: SelectionState = { rows: new Set(), list: [] };

// The modifier that adds or removes one row: Command alone on macOS, Control
// alone everywhere else.
export function isToggleClick(keys: ClickKeys, platform: string): boolean {
  return platform === "macos" ? keys.meta && !keys.ctrl : keys.ctrl && !keys.meta;
}

// The selection after a click on row `index` of a table with `rowCount` rows.
export function clickSelection(
  state: SelectionState,
  index: number,
  keys: ClickKeys,
  platform: string,
  rowCount: number,
): SelectionState {
  if (isToggleClick(keys, platform)) {
    const rows = new Set(state.rows);
    if (rows.has(index)) {
      rows.delete(index);
      return { rows, list: state.list.filter((entry) => entry !== index) };
    }
    rows.add(index);
    return { rows, list: [...state.list, index] };
  }
  if (keys.shift) {
    let list = state.list;
    let anchor = list.at(-1);
    if (anchor === undefined) {
      list = [index];
      anchor = 0;
    }
    const from = Math.max(0, Math.min(anchor, index));
    const to = Math.min(rowCount - 1, Math.max(anchor, index));
    const rows = new Set<number>();
    for (let row = from; row <= to; row += 1) rows.add(row);
    return { rows, list };
  }
  return { rows: new Set([index]), list: [index] };
}
