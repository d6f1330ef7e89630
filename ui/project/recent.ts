// The recent-project list: full paths, most recent first, each at most once,
// without a length limit. It lives under one key of the application store.

export const RECENT_PROJECTS_KEY = "recentProjects";

// The stored value as a list of paths. Anything but a list of texts (a value
// edited by hand, say) counts as an empty list.
export function recentList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const list: unknown[] = value;
  return list.every((entry): entry is string => typeof entry === "string") ? [...(list as string[])] : [];
}

// The list with `path` first: `replaced` (the file a Save As moved away from)
// and every earlier occurrence of `path` are dropped.
export function withRecentPath(list: readonly string[], path: string, replaced = ""): string[] {
  const rest = list.filter((entry) => entry !== path && (replaced === "" || entry !== replaced));
  return [path, ...rest];
}
