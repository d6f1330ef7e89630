// Picture files: what the picture dialog offers and the media type a file's
// data URL gets, taken from its extension.

export const PICTURE_EXTENSIONS = [
  "jpg",
  "jpeg",
  "png",
  "gif",
  "bmp",
  "webp",
  "svg",
  "ico",
  "tiff",
  "tif",
  "heic",
  "heif",
  "avif",
] as const;

// Keyed by the file name's extension: a Map, so that "constructor" is no key.
const MEDIA_TYPES: ReadonlyMap<string, string> = new Map([
  ["jpg", "image/jpeg"],
  ["jpeg", "image/jpeg"],
  ["png", "image/png"],
  ["gif", "image/gif"],
  ["bmp", "image/bmp"],
  ["webp", "image/webp"],
  ["svg", "image/svg+xml"],
  ["ico", "image/x-icon"],
  ["tiff", "image/tiff"],
  ["tif", "image/tiff"],
  ["heic", "image/heic"],
  ["heif", "image/heif"],
  ["avif", "image/avif"],
]);

// The media type for a path's extension (any case), or "" when unknown.
export function pictureMediaType(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return "";
  return MEDIA_TYPES.get(name.slice(dot + 1).toLowerCase()) ?? "";
}

// The file name the picture's bytes are wrapped in.
export function pictureFileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1) || "picture";
}
