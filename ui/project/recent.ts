// The recent-project list: full paths, most recent first, each at most once,
// without a length limit. It lives under one key of the application store.

export const RECENT_PROJECTS_KEY = "recentProjects";

// The stored value as a list of paths: the entries that are paths (non-empty
// texts), in their order. A value edited by hand may hold other entries; they
// are left out, so one bad entry costs only itself, not the whole list.
// Anything but a list counts as an empty list.
export function recentList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const list: unknown[] = value;
  return list.filter((entry): entry is string => typeof entry === "string" && entry !== "");
}

// The list with `path` first: `replaced` (the file a Save As moved away from)
// and every earlier occurrence of `path` are dropped.
export function withRecentPath(list: readonly string[], path: string, replaced = ""): string[] {
  const rest = list.filter((entry) => entry !== path && (replaced === "" || entry !== replaced));
  return [path, ...rest];
}
