import { describe, expect, it } from "vitest";
import { exifOrientation, readPictureHeader, readPictureHeaderOf, type PictureHeader } from "./picture-header";

// ---- small crafted pictures: headers only, as the readers see them -----------

const bytes = (...parts: (number[] | Uint8Array | string)[]): Uint8Array =>
  Uint8Array.from(
    parts.flatMap((part) => (typeof part === "string" ? [...part].map((c) => c.charCodeAt(0)) : [...part])),
  );
const be16 = (v: number) => [(v >> 8) & 0xff, v & 0xff];
const le16 = (v: number) => [v & 0xff, (v >> 8) & 0xff];
const be32 = (v: number) => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
const le32 = (v: number) => be32(v).reverse();
const le24 = (v: number) => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff];

function png(width: number, height: number, ihdrLength = 13): Uint8Array {
  return bytes([0x89], "PNG\r\n\x1a\n", be32(ihdrLength), "IHDR", be32(width), be32(height), [8, 6, 0, 0, 0], be32(0));
}

const segment = (marker: number, body: Uint8Array | number[]) => bytes([0xff, marker], be16(body.length + 2), body);
const sof = (marker: number, width: number, height: number) =>
  segment(marker, bytes([8], be16(height), be16(width), [3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]));
const sos = () => segment(0xda, [1, 1, 0, 0, 0x3f, 0]);

// An EXIF block with one IFD0 entry: orientation as a SHORT.
function exif(orientation: number, order: "MM" | "II" = "MM", tag = 0x0112, type = 3): Uint8Array {
  const u16 = order === "MM" ? be16 : le16;
  const u32 = order === "MM" ? be32 : le32;
  const value = order === "MM" ? [...be16(orientation), 0, 0] : [...le16(orientation), 0, 0];
  return bytes("Exif\0\0", order, u16(42), u32(8), u16(1), u16(tag), u16(type), u32(1), value, u32(0));
}

function jpeg(
  width: number,
  height: number,
  { marker = 0xc0, before = [] as Uint8Array[], after = [] as Uint8Array[] } = {},
) {
  return bytes(
    [0xff, 0xd8],
    segment(0xe0, bytes("JFIF\0", [1, 1, 0, 0, 1, 0, 1, 0, 0])),
    ...before,
    sof(marker, width, height),
    ...after,
    sos(),
    [0x12, 0x34, 0xff, 0xd9],
  );
}

function gif(
  version: string,
  screen: [number, number],
  frame: [number, number],
  { colourTable = 0, extensions = [] as number[][] } = {},
): Uint8Array {
  const flags = colourTable > 0 ? 0x80 | (colourTable - 1) : 0;
  const table = new Array(colourTable > 0 ? 3 * (2 << (colourTable - 1)) : 0).fill(0);
  return bytes(
    version,
    le16(screen[0]),
    le16(screen[1]),
    [flags, 0, 0],
    table,
    ...extensions,
    [0x2c],
    le16(0),
    le16(0),
    le16(frame[0]),
    le16(frame[1]),
    [0, 2, 2, 0x4c, 1, 0, 0x3b],
  );
}

const riff = (chunk: string, body: Uint8Array | number[]) =>
  bytes("RIFF", le32(4 + 8 + body.length), "WEBP", chunk, le32(body.length), body);
const vp8 = (width: number, height: number, frameTag = [0x50, 0x03, 0x00]) =>
  riff("VP8 ", bytes(frameTag, [0x9d, 0x01, 0x2a], le16(width), le16(height), [0, 0]));
const vp8l = (width: number, height: number, version = 0) =>
  riff("VP8L", bytes([0x2f], le32(((width - 1) | ((height - 1) << 14) | (version << 29)) >>> 0), [0, 0, 0]));
const vp8x = (width: number, height: number) => riff("VP8X", bytes([0x10, 0, 0, 0], le24(width - 1), le24(height - 1)));

function bmp(infoSize: number, width: number, height: number): Uint8Array {
  const file = bytes("BM", le32(0), le32(0), le32(14 + infoSize));
  if (infoSize === 12) return bytes(file, le32(12), le16(width), le16(height), le16(1), le16(24));
  return bytes(
    file,
    le32(infoSize),
    le32(width >>> 0),
    le32(height >>> 0),
    le16(1),
    le16(24),
    new Array(infoSize - 16).fill(0),
  );
}

function ico(type: number, entries: [number, number][]): Uint8Array {
  return bytes(
    le16(0),
    le16(type),
    le16(entries.length),
    ...entries.map(([w, h]) => bytes([w & 0xff, h & 0xff, 0, 0], le16(1), le16(32), le32(0), le32(0))),
  );
}

const box = (type: string, ...content: (Uint8Array | number[])[]) => {
  const body = bytes(...content);
  return bytes(be32(8 + body.length), type, body);
};
const fullBox = (type: string, ...content: (Uint8Array | number[])[]) => box(type, [0, 0, 0, 0], ...content);
const ispe = (width: number, height: number) => fullBox("ispe", be32(width), be32(height));
function avif(sizes: [number, number][], { major = "avif", compatible = ["mif1", "miaf"], movie = false } = {}) {
  return bytes(
    box("ftyp", bytes(major, be32(0), ...compatible)),
    fullBox(
      "meta",
      fullBox("hdlr", bytes(be32(0), "pict", new Array(13).fill(0))),
      box("iprp", box("ipco", box("av1C", [0x81, 0, 0, 0]), ...sizes.map(([w, h]) => ispe(w, h)))),
    ),
    ...(movie ? [box("moov", box("mvhd", new Array(20).fill(0)))] : []),
    box("mdat", [1, 2, 3]),
  );
}

const url = (data: Uint8Array, type = "image/png") => `data:${type};base64,${Buffer.from(data).toString("base64")}`;
const size = (format: PictureHeader["format"], width: number, height: number): PictureHeader => ({
  format,
  width,
  height,
});

// ---- the cases --------------------------------------------------------------

describe("a picture's true size from its header", () => {
  it.each<[string, Uint8Array, PictureHeader | null]>([
    ["a PNG", png(640, 480), size("png", 640, 480)],
    ["a PNG of 16384 x 16384", png(16384, 16384), size("png", 16384, 16384)],
    ["a PNG claiming 2^31 - 1 a side", png(0x7fffffff, 1), size("png", 0x7fffffff, 1)],
    ["a PNG beyond 2^31 - 1", png(0x80000000, 1), null],
    ["a PNG of no width", png(0, 10), null],
    ["a PNG whose IHDR has the wrong length", png(10, 10, 12), null],
    ["a baseline JPEG", jpeg(4000, 3000), size("jpeg", 4000, 3000)],
    ["a progressive JPEG", jpeg(1024, 768, { marker: 0xc2 }), size("jpeg", 1024, 768)],
    ["an arithmetic-coded JPEG", jpeg(300, 200, { marker: 0xc9 }), size("jpeg", 300, 200)],
    [
      "a JPEG turned a quarter by its EXIF (6)",
      jpeg(4000, 3000, { before: [segment(0xe1, exif(6))] }),
      size("jpeg", 3000, 4000),
    ],
    [
      "a JPEG turned by a little-endian EXIF (8)",
      jpeg(40, 20, { before: [segment(0xe1, exif(8, "II"))] }),
      size("jpeg", 20, 40),
    ],
    ["a JPEG turned upside down (3)", jpeg(40, 20, { before: [segment(0xe1, exif(3))] }), size("jpeg", 40, 20)],
    ["a JPEG mirrored and turned (5)", jpeg(40, 20, { before: [segment(0xe1, exif(5))] }), size("jpeg", 20, 40)],
    [
      "a JPEG whose EXIF comes after its frame header",
      jpeg(40, 20, { after: [segment(0xe1, exif(7))] }),
      size("jpeg", 20, 40),
    ],
    [
      "a JPEG whose orientation is out of range",
      jpeg(40, 20, { before: [segment(0xe1, exif(9))] }),
      size("jpeg", 40, 20),
    ],
    [
      "a JPEG whose orientation is not a SHORT",
      jpeg(40, 20, { before: [segment(0xe1, exif(6, "MM", 0x0112, 4))] }),
      size("jpeg", 40, 20),
    ],
    [
      "a JPEG whose first EXIF has no orientation and the second has",
      jpeg(40, 20, { before: [segment(0xe1, exif(6, "MM", 0x0110)), segment(0xe1, exif(6))] }),
      size("jpeg", 20, 40),
    ],
    [
      "a JPEG with large segments, fill bytes and stray bytes before its frame",
      jpeg(800, 600, {
        before: [segment(0xe2, new Array(60_000).fill(7)), bytes([0x00, 0x13, 0xff, 0xff]), segment(0xfe, [65, 66])],
      }),
      size("jpeg", 800, 600),
    ],
    ["a JPEG with two frame headers", jpeg(40, 20, { after: [sof(0xc0, 16000, 16000)] }), null],
    ["a JPEG of no height (sized later by DNL)", jpeg(40, 0), null],
    ["a JPEG that ends before its frame", bytes([0xff, 0xd8], segment(0xe0, [1, 2]), [0xff, 0xd9]), null],
    ["a JPEG that scans before its frame", bytes([0xff, 0xd8], sos(), sof(0xc0, 10, 10)), null],
    ["a GIF89a", gif("GIF89a", [640, 480], [640, 480], { colourTable: 8 }), size("gif", 640, 480)],
    ["a GIF89a whose frame is smaller than its screen", gif("GIF89a", [640, 480], [10, 10]), size("gif", 640, 480)],
    ["a GIF89a whose first frame is wider than its screen", gif("GIF89a", [10, 30], [4000, 20]), size("gif", 4000, 20)],
    ["a GIF87a, sized by its first frame", gif("GIF87a", [640, 480], [20, 10]), size("gif", 20, 10)],
    [
      "a GIF with extension blocks before its frame",
      gif("GIF89a", [100, 50], [100, 50], {
        colourTable: 2,
        extensions: [
          [0x21, 0xff, 11, ..."NETSCAPE2.0".split("").map((c) => c.charCodeAt(0)), 3, 1, 0, 0, 0],
          [0x21, 0xfe, 3, 65, 66, 67, 2, 68, 69, 0],
          [0x21, 0xf9, 4, 0, 0, 0, 0, 0],
        ],
      }),
      size("gif", 100, 50),
    ],
    ["a GIF without a frame", bytes("GIF89a", le16(10), le16(10), [0, 0, 0, 0x3b]), null],
    ["a GIF of another version", gif("GIF88a", [10, 10], [10, 10]), null],
    ["a lossy WebP", vp8(1920, 1080), size("webp", 1920, 1080)],
    ["a lossy WebP whose first frame is no key frame", vp8(10, 10, [0x51, 0x03, 0x00]), null],
    ["a lossless WebP", vp8l(16384, 16384), size("webp", 16384, 16384)],
    ["a lossless WebP of an unknown version", vp8l(10, 10, 1), null],
    ["an extended WebP", vp8x(16_777_216, 3), size("webp", 16_777_216, 3)],
    ["a BMP", bmp(40, 800, 600), size("bmp", 800, 600)],
    ["a top-down BMP", bmp(124, 800, -600), size("bmp", 800, 600)],
    ["an OS/2 BMP", bmp(12, 300, 200), size("bmp", 300, 200)],
    ["an OS/2 2.x BMP", bmp(64, 300, 200), size("bmp", 300, 200)],
    ["a BMP of negative width", bmp(40, -5, 10), null],
    ["a BMP with an unknown info header", bmp(66, 5, 10), null],
    [
      "an ICO, by its largest entry",
      ico(1, [
        [16, 16],
        [0, 0],
        [48, 48],
      ]),
      size("ico", 256, 256),
    ],
    ["a CUR", ico(2, [[32, 32]]), size("ico", 32, 32)],
    ["an ICO without entries", ico(1, []), null],
    ["an AVIF", avif([[3840, 2160]]), size("avif", 3840, 2160)],
    [
      "an AVIF, by its largest image extents",
      avif([
        [512, 512],
        [16384, 16384],
        [512, 512],
      ]),
      size("avif", 16384, 16384),
    ],
    [
      "an AVIF named by a compatible brand",
      avif([[64, 48]], { major: "mif1", compatible: ["avif"] }),
      size("avif", 64, 48),
    ],
    ["an AVIF picture sequence", avif([[64, 48]], { major: "avis", compatible: ["avif"] }), null],
    ["an AVIF with a movie box", avif([[64, 48]], { movie: true }), null],
    ["a HEIC", avif([[64, 48]], { major: "heic", compatible: ["mif1", "heic"] }), null],
    ["a TIFF", bytes("II", [42, 0], le32(8), le16(0)), null],
    ["an SVG document", bytes('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>'), null],
    ["nothing", bytes(), null],
  ])("%s", (_, data, expected) => {
    expect(readPictureHeaderOf(data)).toEqual(expected);
    expect(readPictureHeader(url(data))).toEqual(expected);
  });

  // Every header cut short gives no size: a truncated file is a picture that
  // cannot be decoded, never one of some other size.
  it.each<[string, Uint8Array]>([
    ["PNG", png(640, 480)],
    ["JPEG", jpeg(40, 20, { before: [segment(0xe1, exif(6))] })],
    ["GIF", gif("GIF89a", [10, 30], [4000, 20], { colourTable: 2, extensions: [[0x21, 0xfe, 1, 65, 0]] })],
    ["lossy WebP", vp8(1920, 1080)],
    ["lossless WebP", vp8l(300, 200)],
    ["extended WebP", vp8x(300, 200)],
    ["BMP", bmp(40, 800, 600)],
    [
      "ICO",
      ico(1, [
        [16, 16],
        [32, 32],
      ]),
    ],
    ["AVIF", avif([[64, 48]])],
  ])("a %s cut anywhere in its header has no size", (_, data) => {
    const whole = readPictureHeaderOf(data);
    expect(whole).not.toBeNull();
    let needed = data.length;
    while (needed > 0 && readPictureHeaderOf(data.subarray(0, needed - 1)) !== null) needed -= 1;
    for (let length = 0; length < needed; length++) {
      expect(readPictureHeaderOf(data.subarray(0, length)), `${length} bytes`).toBeNull();
      expect(readPictureHeader(url(data.subarray(0, length))), `${length} bytes`).toBeNull();
    }
  });

  it("reads the data's own bytes, whatever the media type says, but no vector document", () => {
    const data = jpeg(40, 20);
    for (const type of ["image/png", "image/jpeg", "application/octet-stream", ""]) {
      expect(readPictureHeader(url(data, type))).toEqual(size("jpeg", 40, 20));
    }
    expect(readPictureHeader(url(data, "image/svg+xml"))).toBeNull();
    expect(readPictureHeader(`data:image/svg+xml,${encodeURIComponent('<svg width="1" height="1"/>')}`)).toBeNull();
  });

  it("reads the header of a large picture from the start of its text", () => {
    // A clean body is read where the header is; what follows is not decoded
    // (here it is no base64 at all past the header).
    const head = Buffer.from(png(16384, 16384)).toString("base64");
    expect(readPictureHeader(`data:image/png;base64,${head}${"*".repeat(1_000_000)}`)).toEqual(
      size("png", 16384, 16384),
    );
  });

  it.each(["http://127.0.0.1:9/plan.png", " data:image/png;base64,", "plan.png"])("has no size for %j", (text) => {
    expect(readPictureHeader(text)).toBeNull();
  });
});

describe("EXIF orientation", () => {
  it.each<[string, Uint8Array, number]>([
    ["big-endian 6", exif(6), 6],
    ["little-endian 8", exif(8, "II"), 8],
    ["not EXIF", bytes("XMP\0\0\0MM", be16(42), be32(8)), 0],
    ["a wrong TIFF mark", bytes("Exif\0\0MM", be16(43), be32(8), be16(0)), 0],
    ["an IFD beyond the block", bytes("Exif\0\0MM", be16(42), be32(4000)), 0],
    ["an entry count beyond the block", bytes("Exif\0\0MM", be16(42), be32(8), be16(500)), 0],
  ])("%s", (_, block, orientation) => {
    expect(exifOrientation(block)).toBe(orientation);
  });
});
