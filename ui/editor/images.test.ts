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

  // The start of a PNG whose header gives this size.
  const png = (width: number, height: number) => {
    const head = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]).copy(head, 0);
    head.write("IHDR", 12, "latin1");
    head.writeUInt32BE(width, 16);
    head.writeUInt32BE(height, 20);
    return `data:image/png;base64,${head.toString("base64")}`;
  };

  it.each([
    ["a 16384 x 16384 bitmap", png(16_384, 16_384), "the picture is 16384 x 16384 pixels, above the limit"],
    ["a bitmap 16385 px wide", png(16_385, 1), "the picture is 16385 x 1 pixels, above the limit"],
    ["a TIFF", "data:image/tiff;base64,SUkqAAgAAAA=", "the picture cannot be decoded"],
    ["an SVG document", "data:image/svg+xml,%3Csvg%20width='1'%20height='1'/%3E", "the picture cannot be decoded"],
    ["a truncated header", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA", "the picture cannot be decoded"],
  ])("refuses %s from its header, without giving its data to an image", async (_, url, why) => {
    const sources: string[] = [];
    vi.stubGlobal(
      "Image",
      class {
        set src(value: string) {
          sources.push(value);
        }
      },
    );
    await expect(loadBitmap(url)).rejects.toThrow(why);
    expect(sources).toEqual([]);
  });

  it("gives the data of a picture within the limits to an image, and refuses a larger bitmap than its header said", async () => {
    const natural = { naturalWidth: 8000, naturalHeight: 8001 };
    const sources: string[] = [];
    vi.stubGlobal(
      "Image",
      class {
        onload: () => void = () => {};
        naturalWidth = natural.naturalWidth;
        naturalHeight = natural.naturalHeight;
        set src(value: string) {
          sources.push(value);
          queueMicrotask(() => this.onload());
        }
        decode() {
          return Promise.resolve();
        }
      },
    );
    const url = png(8000, 8000);
    await expect(loadBitmap(url)).rejects.toThrow("the picture is 8000 x 8001 pixels, not the 8000 x 8000 it says");
    Object.assign(natural, { naturalWidth: 8000, naturalHeight: 8000 });
    await expect(loadBitmap(url)).resolves.toMatchObject({ naturalWidth: 8000, naturalHeight: 8000 });
    expect(sources).toEqual([url, url]);
  });
});
