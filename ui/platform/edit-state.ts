// What the drawing is being edited with: the cursor mode of the title bar's
// tools and the element whose property editor shows. One record for the
// page, read and written in place, never saved.

export type CursorMode = "move" | "select";
export type EditType = "floor" | "locator" | "locators" | "image" | "images" | "none";

export interface EditState {
  cursorMode: CursorMode;
  editType: EditType;
  // The shown element's id, several ids joined by "-", or "".
  editId: string;
}

export const editState: EditState = {
  cursorMode: "move",
  editType: "floor",
  editId: "",
};
