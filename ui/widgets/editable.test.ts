import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { QzEditable, editableValue } from "./editable";

beforeAll(() => QzEditable.register());
afterEach(() => document.body.replaceChildren());

describe("editableValue", () => {
  it.each<[string, string | null, string | number]>([
    [" 12.50 ", "number", 12.5],
    ["", "number", 0],
    ["   ", "number", 0],
    ["-3e2", "number", -300],
    ["+.5", "number", 0.5],
    ["Infinity", "number", Infinity],
    ["-Infinity", "number", -Infinity],
    ["0x1F", "number", 31],
    ["0o17", "number", 15],
    ["0b101", "number", 5],
    [" name  ", null, "name"],
    [" 12 ", "text", "12"],
  ])("%j with type %s gives %s", (text, type, expected) => {
    expect(editableValue(text, type)).toBe(expected);
  });

  it.each(["abc", "1,5", "12px", "-0x10", "1 2", "infinity"])("%j is not a number", (text) => {
    expect(editableValue(text, "number")).toBeNaN();
  });
});

describe("qz-editable", () => {
  function attach(text: string, type?: string): { editor: QzEditable; changes: Array<string | number> } {
    const editor = document.createElement("qz-editable");
    if (type !== undefined) editor.setAttribute("type", type);
    editor.textContent = text;
    document.body.append(editor);
    const changes: Array<string | number> = [];
    editor.addEventListener("change", (event) => changes.push((event as CustomEvent<string | number>).detail));
    return { editor, changes };
  }

  it("becomes a plain-text editor with its name as a class", () => {
    const { editor } = attach("x");
    expect(editor.getAttribute("contenteditable")).toBe("plaintext-only");
    expect(editor.classList.contains("qz-editable")).toBe(true);
  });

  it("raises change on every loss of focus, unchanged text included", () => {
    const { editor, changes } = attach(" 12.50 ", "number");
    editor.focus();
    editor.blur();
    editor.focus();
    editor.blur();
    expect(changes).toEqual([12.5, 12.5]);
  });

  it("does not bubble change", () => {
    const { editor } = attach("a");
    let heard = 0;
    document.body.addEventListener("change", () => heard++);
    editor.focus();
    editor.blur();
    expect(heard).toBe(0);
  });

  it("ends editing on Enter without a line break", () => {
    const { editor, changes } = attach("abc", "number");
    editor.focus();
    const enter = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });
    editor.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(true);
    expect(document.activeElement).not.toBe(editor);
    expect(changes).toHaveLength(1);
    expect(changes[0]).toBeNaN();
  });

  it("leaves Enter to an input method that is composing", () => {
    const { editor } = attach("名");
    editor.focus();
    const enter = new KeyboardEvent("keydown", { key: "Enter", isComposing: true, cancelable: true });
    editor.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(false);
  });

  it("clears the text selection after editing", () => {
    const { editor } = attach("select me");
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(editor);
    window.getSelection()?.addRange(range);
    editor.blur();
    expect(window.getSelection()?.rangeCount).toBe(0);
  });
});
