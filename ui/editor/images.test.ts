import { afterEach, describe, expect, it, vi } from "vitest";
import { loadBitmap } from "./images";

describe("loading a picture's bitmap", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    "http://127.0.0.1:9/plan.png",
    "file:///home/u/plan.png",
    "blob:tarnwick://app/1",
    "tarnwick://app/icon.png",
    "plan.png",
    "javascript:void 0",
    " data:image/png;base64,",
  ])("refuses %j without making an image, so nothing is fetched", async (url) => {
    const made = vi.fn();
    vi.stubGlobal(
      "Image",
      class {
        constructor() {
          made();
        }
      },
    );
    await expect(loadBitmap(url)).rejects.toThrow("the picture is not held in the file");
    expect(made).not.toHaveBeenCalled();
  });
});
