import { afterEach, describe, expect, it, vi } from "vitest";
import { fileToDataUrl, pickFile } from "./files";

describe("fileToDataUrl", () => {
  it.each([
    ["a typed file", new File(["hello"], "a.txt", { type: "text/plain" }), "data:text/plain;base64,aGVsbG8="],
    [
      "bytes without a type",
      new File([new Uint8Array([0, 255, 16])], "b.bin"),
      "data:application/octet-stream;base64,AP8Q",
    ],
    ["an empty file", new File([], "empty.glb"), "data:application/octet-stream;base64,"],
    ["a blob", new Blob(["xy"], { type: "image/png" }), "data:image/png;base64,eHk="],
  ])("reads %s", async (_name, file, expected) => {
    await expect(fileToDataUrl(file)).resolves.toBe(expected);
  });

  it("fails with the reader's error", async () => {
    const failure = new Error("unreadable");
    const spy = vi.spyOn(FileReader.prototype, "readAsDataURL").mockImplementation(function (this: FileReader) {
      Object.defineProperty(this, "error", { value: failure });
      queueMicrotask(() => this.onerror?.(new ProgressEvent("error") as ProgressEvent<FileReader>));
    });
    await expect(fileToDataUrl(new File(["x"], "x"))).rejects.toBe(failure);
    spy.mockRestore();
  });
});

describe("pickFile", () => {
  afterEach(() => vi.restoreAllMocks());

  function chooser(): HTMLInputElement {
    const input = document.body.querySelector<HTMLInputElement>("input[type=file]");
    if (input === null) throw new Error("no file input");
    return input;
  }

  it("opens a hidden chooser with the filter and resolves with the first file", async () => {
    const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(() => {});
    const picked = pickFile(".glb");
    const input = chooser();
    expect(click).toHaveBeenCalledOnce();
    expect(input.accept).toBe(".glb");
    expect(input.style.display).toBe("none");
    const first = new File(["1"], "one.glb");
    Object.defineProperty(input, "files", { value: [first, new File(["2"], "two.glb")] });
    input.dispatchEvent(new Event("change"));
    await expect(picked).resolves.toBe(first);
    expect(document.body.querySelector("input[type=file]")).toBeNull();
  });

  it("resolves null and cleans up when the chooser is dismissed", async () => {
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(() => {});
    const picked = pickFile(".bin");
    chooser().dispatchEvent(new Event("cancel"));
    await expect(picked).resolves.toBeNull();
    expect(document.body.querySelector("input[type=file]")).toBeNull();
  });
});
