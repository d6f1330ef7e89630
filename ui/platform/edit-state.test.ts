import { describe, expect, it } from "vitest";
import { editState } from "./edit-state";

describe("editState", () => {
  it("starts in move mode on the floor editor with no id", () => {
    expect(editState).toEqual({ cursorMode: "move", editType: "floor", editId: "" });
  });
});
