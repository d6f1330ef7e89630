import { describe, expect, it, vi } from "vitest";
import { AppEvents, eventBus } from "../platform/events";
import { handleKeyPress, keyboardPlatform, matchShortcut, type KeyPress } from "./shortcuts";

const press = (key: string, mods: Partial<Omit<KeyPress, "key">> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

const name = (event: symbol | undefined) => event?.description;

// [keys, on linux (Ctrl is primary), on macOS (Command is primary)]
const cases: [string, KeyPress, string | undefined, string | undefined][] = [
  ["Ctrl+Z", press("z", { ctrlKey: true }), "SHORTCUT_UNDO", undefined],
  ["Ctrl+Z with Caps Lock", press("Z", { ctrlKey: true }), "SHORTCUT_UNDO", undefined],
  ["Ctrl+Shift+Z", press("Z", { ctrlKey: true, shiftKey: true }), "SHORTCUT_REDO", undefined],
  ["Cmd+Z", press("z", { metaKey: true }), undefined, "SHORTCUT_UNDO"],
  ["Cmd+Shift+Z", press("Z", { metaKey: true, shiftKey: true }), undefined, "SHORTCUT_REDO"],
  ["Ctrl+Cmd+Z", press("z", { ctrlKey: true, metaKey: true }), undefined, undefined],
  ["Ctrl+N", press("n", { ctrlKey: true }), "SHORTCUT_NEW", undefined],
  ["Ctrl+Shift+N", press("N", { ctrlKey: true, shiftKey: true }), undefined, undefined],
  ["Ctrl+Alt+N", press("n", { ctrlKey: true, altKey: true }), undefined, undefined],
  ["Ctrl+O", press("o", { ctrlKey: true }), "SHORTCUT_OPEN", undefined],
  ["Ctrl+Shift+O", press("O", { ctrlKey: true, shiftKey: true }), undefined, undefined],
  ["Cmd+O", press("o", { metaKey: true }), undefined, "SHORTCUT_OPEN"],
  ["Ctrl+S", press("s", { ctrlKey: true }), "SHORTCUT_SAVE", undefined],
  ["Ctrl+Shift+S", press("S", { ctrlKey: true, shiftKey: true }), "SHORTCUT_SAVE_AS", undefined],
  ["Ctrl+Alt+S", press("s", { ctrlKey: true, altKey: true }), undefined, undefined],
  ["Cmd+Shift+S", press("S", { metaKey: true, shiftKey: true }), undefined, "SHORTCUT_SAVE_AS"],
  ["Delete", press("Delete"), "SHORTCUT_DELETE", undefined],
  ["Backspace", press("Backspace"), undefined, "SHORTCUT_DELETE"],
  ["Ctrl+Delete", press("Delete", { ctrlKey: true }), undefined, undefined],
  ["Shift+Backspace", press("Backspace", { shiftKey: true }), undefined, undefined],
  ["Meta+Backspace", press("Backspace", { metaKey: true }), undefined, undefined],
  ["Ctrl+=", press("=", { ctrlKey: true }), "SHORTCUT_ZOOM_IN", undefined],
  ["Ctrl+Shift+= (delivers +)", press("+", { ctrlKey: true, shiftKey: true }), undefined, undefined],
  ["Ctrl+- (also the keypad's)", press("-", { ctrlKey: true }), "SHORTCUT_ZOOM_OUT", undefined],
  ["Cmd+=", press("=", { metaKey: true }), undefined, "SHORTCUT_ZOOM_IN"],
  ["Cmd+-", press("-", { metaKey: true }), undefined, "SHORTCUT_ZOOM_OUT"],
  ["plain z", press("z"), undefined, undefined],
];

describe("the keyboard table", () => {
  const linux = keyboardPlatform("linux");
  const mac = keyboardPlatform("macos");
  it.each(cases)("%s", (_keys, keyPress, onLinux, onMac) => {
    expect(name(matchShortcut(keyPress, linux)?.event)).toBe(onLinux);
    expect(name(matchShortcut(keyPress, mac)?.event)).toBe(onMac);
  });

  it("treats every other platform name like linux", () => {
    expect(name(matchShortcut(press("z", { ctrlKey: true }), keyboardPlatform("windows"))?.event)).toBe(
      "SHORTCUT_UNDO",
    );
    expect(keyboardPlatform("").deleteKey).toBe("Delete");
  });
});

describe("a key press", () => {
  const linux = keyboardPlatform("linux");
  const keydown = (key: string, init: KeyboardEventInit = {}) =>
    new KeyboardEvent("keydown", { key, cancelable: true, ...init });

  it("writes the console lines and raises one event", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const redo = vi.fn();
    eventBus.on(AppEvents.SHORTCUT_REDO, redo);
    handleKeyPress(keydown("Z", { ctrlKey: true, shiftKey: true }), linux);
    expect(log.mock.calls).toEqual([["keydown", "Z"], ["redo"]]);
    expect(redo).toHaveBeenCalledTimes(1);
    log.mockRestore();
  });

  it("writes no line for a key typed into a password field, and still acts on it", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const save = vi.fn();
    eventBus.on(AppEvents.SHORTCUT_SAVE, save);
    const listener = (event: KeyboardEvent) => void handleKeyPress(event, linux);
    document.addEventListener("keydown", listener);
    const field = (type: string): HTMLElement => {
      const input = document.createElement("input");
      input.type = type;
      document.body.append(input);
      return input;
    };
    const typed = [
      ["keydown", "x"],
      ["keydown", "s"],
    ];
    const targets: [string, HTMLElement, string[][]][] = [
      ["password field", field("password"), []],
      ["text field", field("text"), typed],
      ["page", document.body, typed],
    ];
    for (const [name, target, lines] of targets) {
      log.mockClear();
      save.mockClear();
      target.dispatchEvent(keydown("x", { bubbles: true }));
      target.dispatchEvent(keydown("s", { bubbles: true, ctrlKey: true }));
      expect([name, log.mock.calls, save.mock.calls.length]).toEqual([name, lines, 1]);
    }
    document.removeEventListener("keydown", listener);
    document.body.replaceChildren();
    log.mockRestore();
  });

  it("cancels the page's own handling only for the zoom keys", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const table: [KeyboardEvent, boolean][] = [
      [keydown("=", { ctrlKey: true }), true],
      [keydown("-", { ctrlKey: true }), true],
      [keydown("s", { ctrlKey: true }), false],
      [keydown("z", { ctrlKey: true }), false],
      [keydown("Delete"), false],
      [keydown("a"), false],
    ];
    for (const [event, cancelled] of table) {
      handleKeyPress(event, linux);
      expect([event.key, event.defaultPrevented]).toEqual([event.key, cancelled]);
    }
    vi.restoreAllMocks();
  });
});
