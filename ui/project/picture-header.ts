// A picture's true pixel size, read from the header of its data before
// anything decodes it: what the web view will allocate for it, whatever the
// picture's record claims. Plain byte reading, no DOM.
//
// The web view picks its decoder by the data's first bytes, not by the
// media type (a JPEG labelled image/png decodes as a JPEG), except that
// image/svg+xml makes it a vector document. Each reader below follows the
// decoder's own reading of the header: the JPEG's first frame header with
// the EXIF orientation turning it, the GIF's screen widened by its first
// frame, the WebP canvas, the BMP's absolute height, the ICO's largest entry,
// the AVIF's image extents. Anything else (TIFF, HEIC, SVG, a truncated or
// inconsistent header) has no size here, and is treated as a picture that
// cannot be decoded.
//
// SVG has no size here on purpose: its size is set by style sheets inside
// it as much as by its attributes, and it may hold further pictures that are
// decoded at their own full size when it is drawn.

import { bytesOf, readDataUrl, type Bytes } from "./data-url";

export type PictureFormat = "png" | "jpeg" | "gif" | "webp" | "bmp" | "ico" | "avif";

export interface PictureHeader {
  format: PictureFormat;
  // Pixels, as the web view shows the picture (a JPEG's EXIF orientation
  // applied).
  width: number;
  height: number;
}

const u16be = (b: Uint8Array, i: number): number => (b[i]! << 8) | b[i + 1]!;
const u16le = (b: Uint8Array, i: number): number => b[i]! | (b[i + 1]! << 8);
const u24le = (b: Uint8Array, i: number): number => b[i]! | (b[i + 1]! << 8) | (b[i + 2]! << 16);
const u32be = (b: Uint8Array, i: number): number =>
  ((b[i]! << 24) | (b[i + 1]! << 16) | (b[i + 2]! << 8) | b[i + 3]!) >>> 0;
const u32le = (b: Uint8Array, i: number): number => u32be(Uint8Array.of(b[i + 3]!, b[i + 2]!, b[i + 1]!, b[i]!), 0);
const i32le = (b: Uint8Array, i: number): number => u32le(b, i) | 0;
const ascii = (b: Uint8Array, i: number, length: number): string => String.fromCharCode(...b.subarray(i, i + length));

function startsWith(bytes: Bytes, signature: readonly number[], at = 0): boolean {
  const head = bytes.read(at, signature.length);
  return head !== null && signature.every((value, i) => head[i] === value);
}

function sized(format: PictureFormat, width: number, height: number): PictureHeader | null {
  const valid = (side: number) => Number.isInteger(side) && side > 0;
  return valid(width) && valid(height) ? { format, width, height } : null;
}

// ---- PNG -------------------------------------------------------------------
// The first chunk is the 13-byte IHDR: width and height, big-endian.

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function readPng(bytes: Bytes): PictureHeader | null {
  const head = bytes.read(8, 16);
  if (!head || u32be(head, 0) !== 13 || ascii(head, 4, 4) !== "IHDR") return null;
  const width = u32be(head, 8);
  const height = u32be(head, 12);
  if (width > 0x7fffffff || height > 0x7fffffff) return null;
  return sized("png", width, height);
}

// ---- JPEG ------------------------------------------------------------------
// Markers up to the start of scan, as the decoder walks them: bytes other
// than 0xFF between segments are passed over, and so are fill bytes. The
// size is that of the one frame header (SOFn); an EXIF block (APP1) with an
// orientation of 5 to 8 turns the picture a quarter, swapping its sides.

const SOF_MARKERS = new Set([0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf]);
const NO_LENGTH_MARKERS = new Set([0x01, 0xd0, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7]);
const EXIF_ORIENTATION_TAG = 0x0112;
const EXIF_SHORT = 3;

// The orientation an APP1 segment's EXIF gives, or 0 for none.
export function exifOrientation(segment: Uint8Array): number {
  if (segment.length < 14 || ascii(segment, 0, 4) !== "Exif" || segment[4] !== 0) return 0;
  const order = ascii(segment, 6, 2);
  if (order !== "II" && order !== "MM") return 0;
  const big = order === "MM";
  const tiff = segment.subarray(6);
  const u16 = (i: number) => (big ? u16be(tiff, i) : u16le(tiff, i));
  const u32 = (i: number) => (big ? u32be(tiff, i) : u32le(tiff, i));
  if (u16(2) !== 42) return 0;
  const ifd = u32(4);
  if (ifd >= tiff.length || tiff.length - ifd < 2) return 0;
  const count = u16(ifd);
  for (let i = 0, at = ifd + 2; i < count && tiff.length - at >= 12; i++, at += 12) {
    if (u16(at) === EXIF_ORIENTATION_TAG && u16(at + 2) === EXIF_SHORT && u32(at + 4) === 1) {
      const value = u16(at + 8);
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}

function readJpeg(bytes: Bytes): PictureHeader | null {
  let at = 2;
  let frame: { width: number; height: number } | null = null;
  let orientation = 0;
  for (;;) {
    // The next marker: pass over stray bytes, fill bytes and stuffed zeros.
    let code: number;
    for (;;) {
      let byte = bytes.read(at++, 1)?.[0];
      while (byte !== undefined && byte !== 0xff) byte = bytes.read(at++, 1)?.[0];
      if (byte === undefined) return null;
      do byte = bytes.read(at++, 1)?.[0];
      while (byte === 0xff);
      if (byte === undefined) return null;
      if (byte !== 0) {
        code = byte;
        break;
      }
    }
    if (code === 0xda) break;
    if (code === 0xd8 || code === 0xd9) return null;
    if (NO_LENGTH_MARKERS.has(code)) continue;
    const lengthBytes = bytes.read(at, 2);
    if (!lengthBytes) return null;
    const length = u16be(lengthBytes, 0);
    if (length < 2) return null;
    if (SOF_MARKERS.has(code)) {
      if (frame) return null;
      const sof = bytes.read(at + 2, 5);
      if (!sof) return null;
      frame = { height: u16be(sof, 1), width: u16be(sof, 3) };
    } else if (code === 0xe1 && orientation === 0) {
      const segment = bytes.read(at + 2, length - 2);
      if (!segment) return null;
      orientation = exifOrientation(segment);
    }
    at += length;
  }
  if (!frame) return null;
  const turned = orientation >= 5;
  return sized("jpeg", turned ? frame.height : frame.width, turned ? frame.width : frame.height);
}

// ---- GIF -------------------------------------------------------------------
// The logical screen, unless the first frame is larger in either side (or
// the file is a GIF87a): then the first frame's size.

function readGif(bytes: Bytes): PictureHeader | null {
  const head = bytes.read(0, 13);
  if (!head) return null;
  const version = ascii(head, 0, 6);
  if (version !== "GIF87a" && version !== "GIF89a") return null;
  const screen = { width: u16le(head, 6), height: u16le(head, 8) };
  let at = 13;
  if (head[10]! & 0x80) at += 3 * (2 << (head[10]! & 0x07));
  for (;;) {
    const block = bytes.read(at, 1)?.[0];
    if (block === 0x2c) {
      const image = bytes.read(at + 1, 9);
      if (!image) return null;
      const width = u16le(image, 4);
      const height = u16le(image, 6);
      const frameWins = screen.height < height || screen.width < width || version === "GIF87a";
      return frameWins ? sized("gif", width, height) : sized("gif", screen.width, screen.height);
    }
    if (block !== 0x21) return null;
    const start = bytes.read(at + 1, 2);
    if (!start) return null;
    // A graphic control block is read as at least its 4 bytes.
    let length = start[0] === 0xf9 ? Math.max(start[1]!, 4) : start[1]!;
    at += 3;
    while (length > 0) {
      at += length;
      const next = bytes.read(at, 1);
      if (!next) return null;
      length = next[0]!;
      at += 1;
    }
  }
}

// ---- WebP ------------------------------------------------------------------
// RIFF, then the first chunk: the extended format's canvas, or the size in
// a lossy key frame's or a lossless stream's own header.

function readWebp(bytes: Bytes): PictureHeader | null {
  const riff = bytes.read(0, 16);
  if (!riff || ascii(riff, 0, 4) !== "RIFF" || ascii(riff, 8, 4) !== "WEBP") return null;
  const chunk = ascii(riff, 12, 4);
  if (chunk === "VP8X") {
    const canvas = bytes.read(24, 6);
    return canvas && sized("webp", u24le(canvas, 0) + 1, u24le(canvas, 3) + 1);
  }
  if (chunk === "VP8L") {
    const stream = bytes.read(20, 5);
    if (!stream || stream[0] !== 0x2f) return null;
    const bits = u32le(stream, 1);
    if (bits >>> 29 !== 0) return null;
    return sized("webp", (bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1);
  }
  if (chunk === "VP8 ") {
    const frame = bytes.read(20, 10);
    if (!frame) return null;
    const keyFrame = (frame[0]! & 1) === 0;
    if (!keyFrame || frame[3] !== 0x9d || frame[4] !== 0x01 || frame[5] !== 0x2a) return null;
    return sized("webp", u16le(frame, 6) & 0x3fff, u16le(frame, 8) & 0x3fff);
  }
  return null;
}

// ---- BMP -------------------------------------------------------------------
// The info header after the 14-byte file header: 16-bit sides in the old
// 12-byte form, signed 32-bit in every later one (a negative height is a
// top-down bitmap).

function bmpInfoKnown(size: number): boolean {
  if (size === 12 || size === 40 || size === 108 || size === 124) return true;
  return size >= 16 && size <= 64 && (size % 4 === 0 || size === 42 || size === 46);
}

function readBmp(bytes: Bytes): PictureHeader | null {
  const head = bytes.read(0, 26);
  if (!head || head[0] !== 0x42 || head[1] !== 0x4d) return null;
  const infoSize = u32le(head, 14);
  if (!bmpInfoKnown(infoSize)) return null;
  if (infoSize === 12) return sized("bmp", u16le(head, 18), u16le(head, 20));
  const width = i32le(head, 18);
  const height = i32le(head, 22);
  if (height === -0x80000000) return null;
  return sized("bmp", width, Math.abs(height));
}

// ---- ICO and CUR -------------------------------------------------------------
// A directory of entries of at most 256 x 256 (0 stands for 256); the web
// view shows the largest and refuses one whose picture has another size.

function readIco(bytes: Bytes): PictureHeader | null {
  const head = bytes.read(0, 6);
  if (!head) return null;
  const count = u16le(head, 4);
  if (count === 0) return null;
  const entries = bytes.read(6, count * 16);
  if (!entries) return null;
  let best: { width: number; height: number } | null = null;
  for (let i = 0; i < count; i++) {
    const width = entries[i * 16] || 256;
    const height = entries[i * 16 + 1] || 256;
    if (!best || width * height > best.width * best.height) best = { width, height };
  }
  return best && sized("ico", best.width, best.height);
}

// ---- AVIF --------------------------------------------------------------------
// ISO boxes: the file type names an AVIF brand; the image extents (ispe)
// are the item properties in meta/iprp/ipco. The largest is taken, which is
// the primary item's for a still picture (tiles and alpha are no larger).
// A picture sequence (its frames in a movie box) has no size here.

interface Box {
  type: string;
  // Offsets of the box's content and of its end.
  content: number;
  end: number;
}

function readBox(bytes: Bytes, at: number, limit: number): Box | null {
  const head = bytes.read(at, 8);
  if (!head) return null;
  let size = u32be(head, 0);
  const type = ascii(head, 4, 4);
  let content = at + 8;
  if (size === 1) {
    const large = bytes.read(at + 8, 8);
    if (!large) return null;
    size = u32be(large, 0) * 2 ** 32 + u32be(large, 4);
    content += 8;
  } else if (size === 0) {
    size = limit - at;
  }
  const end = at + size;
  if (end < content || end > limit) return null;
  return { type, content, end };
}

// The boxes inside [from, to).
function* boxes(bytes: Bytes, from: number, to: number): Generator<Box | null> {
  for (let at = from; at < to;) {
    const box = readBox(bytes, at, to);
    yield box;
    if (!box) return;
    at = box.end;
  }
}

const AVIF_BRANDS = new Set(["avif", "avis"]);

function avifBrands(bytes: Bytes, ftyp: Box): string[] | null {
  const body = bytes.read(ftyp.content, ftyp.end - ftyp.content);
  if (!body || body.length < 8) return null;
  const brands = [ascii(body, 0, 4)];
  for (let i = 8; i + 4 <= body.length; i += 4) brands.push(ascii(body, i, 4));
  return brands;
}

function child(bytes: Bytes, parent: Box, type: string, skip = 0): Box | null {
  for (const box of boxes(bytes, parent.content + skip, parent.end)) {
    if (!box) return null;
    if (box.type === type) return box;
  }
  return null;
}

function readAvif(bytes: Bytes, total: number): PictureHeader | null {
  const first = readBox(bytes, 0, total);
  if (!first || first.type !== "ftyp") return null;
  const brands = avifBrands(bytes, first);
  if (!brands || brands[0] === "avis" || !brands.some((brand) => AVIF_BRANDS.has(brand))) return null;
  let meta: Box | null = null;
  for (const box of boxes(bytes, first.end, total)) {
    if (!box) break;
    if (box.type === "moov") return null;
    if (box.type === "meta" && !meta) meta = box;
  }
  if (!meta) return null;
  // meta is a full box: version and flags come first.
  const iprp = child(bytes, meta, "iprp", 4);
  const ipco = iprp && child(bytes, iprp, "ipco");
  if (!ipco) return null;
  let best: { width: number; height: number } | null = null;
  for (const box of boxes(bytes, ipco.content, ipco.end)) {
    if (!box) return null;
    if (box.type !== "ispe") continue;
    const body = bytes.read(box.content, 12);
    if (!body) return null;
    const width = u32be(body, 4);
    const height = u32be(body, 8);
    if (!best || width * height > best.width * best.height) best = { width, height };
  }
  return best && sized("avif", best.width, best.height);
}

// ---- the formats ---------------------------------------------------------------

// Larger than any data a project holds: boxes that run to the end of the
// data are bounded by what can be read.
const UNBOUNDED = Number.MAX_SAFE_INTEGER;

// The picture's true size from its bytes, or null when the web view would
// not decode it or its header cannot be read.
export function readPictureBytes(bytes: Bytes, total = UNBOUNDED): PictureHeader | null {
  if (startsWith(bytes, PNG_SIGNATURE)) return readPng(bytes);
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return readJpeg(bytes);
  if (startsWith(bytes, [0x47, 0x49, 0x46, 0x38])) return readGif(bytes);
  if (startsWith(bytes, [0x52, 0x49, 0x46, 0x46])) return readWebp(bytes);
  if (startsWith(bytes, [0x42, 0x4d])) return readBmp(bytes);
  if (startsWith(bytes, [0, 0, 1, 0]) || startsWith(bytes, [0, 0, 2, 0])) return readIco(bytes);
  if (startsWith(bytes, [0x66, 0x74, 0x79, 0x70], 4)) return readAvif(bytes, total);
  return null;
}

// The true size of the picture a `data:` URL holds, or null (not a data URL,
// a vector document, or no header the web view would decode).
export function readPictureHeader(dataUrl: string): PictureHeader | null {
  const url = readDataUrl(dataUrl);
  if (!url || url.mediaType === "image/svg+xml") return null;
  return readPictureBytes(url.bytes);
}

// The same for bytes in memory.
export function readPictureHeaderOf(data: Uint8Array): PictureHeader | null {
  return readPictureBytes(bytesOf(data), data.length);
}
