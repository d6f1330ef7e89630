// Reading and choosing files.

// The file's content as a data URL with its own media type, or
// application/octet-stream when it has none. Rejects with the reader's error.
export function fileToDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === "string" ? reader.result : "";
      // The reader writes its own header (and only "data:" for an empty file);
      // keep just the Base64 text after the first comma.
      const comma = url.indexOf(",");
      const base64 = comma < 0 ? "" : url.slice(comma + 1);
      const type = file.type !== "" ? file.type : "application/octet-stream";
      resolve(`data:${type};base64,${base64}`);
    };
    reader.onerror = () => reject(reader.error ?? new Error("file could not be read"));
    reader.readAsDataURL(file);
  });
}

// Opens the system file chooser with the given filter (for example ".glb").
// Resolves with the first chosen file, or null when the chooser is dismissed.
export function pickFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.style.display = "none";
    const settle = (file: File | null): void => {
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => settle(input.files?.[0] ?? null), { once: true });
    input.addEventListener("cancel", () => settle(null), { once: true });
    document.body.append(input);
    input.click();
  });
}
