// Display text of a shortcut such as "Ctrl+Shift+S". With ctrlIsPrimary the
// Ctrl part stands for the platform's primary modifier (Command on macOS).
export function formatShortcut(platform: string, text: string, ctrlIsPrimary = false): string {
  let primary = false;
  let control = false;
  let shift = false;
  let alt = false;
  let key = "";
  for (const raw of text.split("+")) {
    const part = raw.trim();
    switch (part.toLowerCase()) {
      case "cmd":
        primary = true;
        break;
      case "ctrl":
        if (ctrlIsPrimary) primary = true;
        else control = true;
        break;
      case "shift":
        shift = true;
        break;
      case "alt":
        alt = true;
        break;
      default:
        key += part;
    }
  }
  const words: string[] = [];
  if (platform === "macos") {
    if (control) words.push("⌃");
    if (shift) words.push("⇧");
    if (alt) words.push("⌥");
    if (primary) words.push("⌘");
    if (key !== "") words.push(key);
    return words.join(" ");
  }
  if (shift) words.push("SHIFT");
  if (alt) words.push("ALT");
  if (control || primary) words.push("CTRL");
  if (key !== "") words.push(key);
  return words.join(" + ");
}
