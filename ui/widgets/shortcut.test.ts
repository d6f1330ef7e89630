import { describe, expect, it } from "vitest";
import { formatShortcut } from "./shortcut";

describe("formatShortcut", () => {
  it.each<[string, string, boolean | undefined, string]>([
    ["macos", "Ctrl+N", true, "⌘ N"],
    ["macos", "Ctrl+Shift+S", true, "⇧ ⌘ S"],
    ["windows", "Ctrl+N", true, "CTRL + N"],
    ["windows", "Ctrl+Shift+S", true, "SHIFT + CTRL + S"],
    ["macos", "Ctrl+N", false, "⌃ N"],
    ["macos", "Ctrl+N", undefined, "⌃ N"],
    ["linux", "Ctrl+N", false, "CTRL + N"],
    ["macos", "cmd + alt + shift + ctrl + K", false, "⌃ ⇧ ⌥ ⌘ K"],
    ["windows", "cmd+ctrl+alt+shift+K", false, "SHIFT + ALT + CTRL + K"],
    ["windows", "Ctrl+=", true, "CTRL + ="],
    ["windows", "F5", false, "F5"],
    ["macos", "SHIFT+Delete", false, "⇧ Delete"],
    ["Macos", "Ctrl+N", true, "CTRL + N"], // only "macos" counts
  ])("%s %s (ctrl is primary: %s) is %s", (platform, text, ctrlIsPrimary, expected) => {
    expect(formatShortcut(platform, text, ctrlIsPrimary)).toBe(expected);
  });
});
