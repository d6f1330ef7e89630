import { recentList, withRecentPath } from "./recent";
import { describe, expect, it } from "vitest";

describe("withRecentPath", () => {
  it.each([
    { list: [], path: "a", replaced: "", result: ["a"] },
    { list: ["b", "a", "c"], path: "a", replaced: "", result: ["a", "b", "c"] },
    { list: ["a", "b"], path: "c", replaced: "a", result: ["c", "b"] },
    { list: ["b", "a"], path: "a", replaced: "a", result: ["a", "b"] },
    { list: ["a", "x", "a"], path: "a", replaced: "", result: ["a", "x"] },
    { list: ["a", "b"], path: "c", replaced: "missing", result: ["c", "a", "b"] },
  ])("puts $path first in $list (replacing '$replaced')", ({ list, path, replaced, result }) => {
    expect(withRecentPath(list, path, replaced)).toEqual(result);
    expect(list).not.toBe(result);
  });
});

describe("recentList", () => {
  it("keeps a list of texts as it is, in a copy", () => {
    const stored = ["/a.tw", "/b.tw"];
    const list = recentList(stored);
    expect(list).toEqual(stored);
    list.push("/c.tw");
    expect(stored).toEqual(["/a.tw", "/b.tw"]);
  });

  it.each([undefined, null, "a", 3, {}, [1], [null, "", {}, ["/a.tw"]]])("makes %j an empty list", (value) => {
    expect(recentList(value)).toEqual([]);
  });

  it.each([
    { stored: ["/a/site.tw", 5, "/x/keep-me.tw"], list: ["/a/site.tw", "/x/keep-me.tw"] },
    { stored: ["a", null], list: ["a"] },
    { stored: [{}, "/b.tw", "", ["/c.tw"], true, "/d.tw"], list: ["/b.tw", "/d.tw"] },
  ])("keeps the paths of $stored and leaves out the rest", ({ stored, list }) => {
    expect(recentList(stored)).toEqual(list);
    // The next open puts its path first and keeps the others.
    expect(withRecentPath(recentList(stored), "/new.tw")).toEqual(["/new.tw", ...list]);
  });
});
