// The table widget.
export {
  QzTable,
  type ScrollDelta,
  type TableCallback,
  type TableCell,
  type TableColumn,
  type TableEventRecord,
  type TableHit,
  type TablePart,
  type TableRow,
  type TableRowPatch,
} from "./table";
export { HEADER_HEIGHT, ROW_HEIGHT, fixedPartWidth, middleContentWidth, partWidths, type PartWidths } from "./geometry";
export { clickSelection, isToggleClick, type ClickKeys, type SelectionState } from "./selection";
