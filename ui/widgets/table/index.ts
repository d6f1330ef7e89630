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
