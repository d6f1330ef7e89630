import { describe, expect, it } from "vitest";
import { pictureMediaType } from "./picture-file";

describe("a picture file's media type", () => {
  it.each([
    ["/home/u/plan.PNG", "image/png"],
    ["C:\\plans\\scan.jpeg", "image/jpeg"],
    ["a.b/plan.svg", "image/svg+xml"],
    ["plan.tif", "image/tiff"],
    ["plan.heic", "image/heic"],
    ["plan", ""],
    [".png", ""],
    ["plan.txt", ""],
    // Extensions that name what every plain object has.
    ["plan.constructor", ""],
    ["plan.__proto__", ""],
    ["plan.toString", ""],
  ])("%s: %j", (path, type) => {
    expect(pictureMediaType(path)).toBe(type);
  });
});
