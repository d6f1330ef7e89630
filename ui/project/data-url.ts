// The bytes a `data:` URL holds, read as the web view reads them and only as
// far as asked: a picture's header is a few bytes at its start, while the
// URL may hold megabytes. Plain text handling, no DOM.
//
// The web view takes the text as a URL first (tabs and line breaks anywhere
// are dropped, a `#` ends it), then percent-decodes the body, then, for a
// `;base64` URL, drops white space and decodes base64 (padding optional).
// The common case, a clean base64 body as a file reader writes it, is read
// at any offset without decoding what lies before; anything else is decoded
// from the start up to the furthest byte asked for.

// Bytes read from some data, at any offset.
export interface Bytes {
  // The `count` bytes from `offset`, or null when the data ends before.
  read(offset: number, count: number): Uint8Array | null;
}

export interface DataUrl {
  // The media type as written before the data (lower case, without
  // parameters): "image/png", or "" when none is given.
  mediaType: string;
  bytes: Bytes;
}

const BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const SEXTET = new Int8Array(128).fill(-1);
for (let i = 0; i < BASE64.length; i++) SEXTET[BASE64.charCodeAt(i)] = i;

// Dropped from a URL wherever they stand.
const isUrlBreak = (code: number): boolean => code === 0x09 || code === 0x0a || code === 0x0d;
// Dropped from a base64 body.
const isSpace = (code: number): boolean =>
  code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0c || code === 0x0d;

function hexValue(code: number): number {
  if (code >= 0x30 && code <= 0x39) return code - 0x30;
  const lower = code | 0x20;
  if (lower >= 0x61 && lower <= 0x66) return lower - 0x61 + 10;
  return -1;
}

// A clean run of base64 characters at the start of a text.
const CLEAN_RUN = /^[A-Za-z0-9+/]*/;

class DataUrlBytes implements Bytes {
  // The body's text is base64 characters only from `start` up to `cleanTo`
  // (checked as far as reads have needed).
  private cleanTo: number;
  // Decoded from the start, for a body that is not clean base64.
  private decoded = new Uint8Array(0);
  private decodedLength = 0;
  private next: number;
  private ended = false;
  private sextets = 0;
  private bits = 0;
  private slow = false;
  private pendingUtf8: number[] = [];

  constructor(
    private readonly text: string,
    private readonly start: number,
    private readonly base64: boolean,
  ) {
    this.cleanTo = start;
    this.next = start;
    this.slow = !base64;
  }

  read(offset: number, count: number): Uint8Array | null {
    if (!(offset >= 0 && count >= 0)) return null;
    const end = offset + count;
    if (!this.slow) {
      const fast = this.readClean(offset, end);
      if (fast !== undefined) return fast;
      this.slow = true;
    }
    this.decodeTo(end);
    return end <= this.decodedLength ? this.decoded.subarray(offset, end) : null;
  }

  // Random access into a clean base64 body: undefined when the text up to
  // the bytes asked for is not clean (white space or escapes shift them).
  private readClean(offset: number, end: number): Uint8Array | null | undefined {
    const firstChar = this.start + Math.floor(offset / 3) * 4;
    const lastChar = this.start + Math.ceil(end / 3) * 4;
    if (this.cleanTo < lastChar) {
      // Only as far as this read needs: a body may be many megabytes.
      const run = CLEAN_RUN.exec(this.text.slice(this.cleanTo, lastChar));
      this.cleanTo += run ? run[0].length : 0;
    }
    if (this.cleanTo < lastChar) {
      const stop = this.text.charCodeAt(this.cleanTo);
      // Padding, a fragment or the end of the text end the data: the bytes
      // are those of the clean characters.
      const ends = Number.isNaN(stop) || stop === 0x3d || stop === 0x23;
      if (!ends) return undefined;
      const available = Math.floor(((this.cleanTo - this.start) * 3) / 4);
      if (end > available) return null;
    }
    const out = new Uint8Array(end - offset);
    const stopAt = Math.min(lastChar, this.cleanTo);
    let at = Math.floor(offset / 3) * 3;
    let value = 0;
    let bits = 0;
    let written = 0;
    for (let i = firstChar; i < stopAt && at < end; i++) {
      value = (value << 6) | SEXTET[this.text.charCodeAt(i)]!;
      bits += 6;
      if (bits < 8) continue;
      bits -= 8;
      if (at >= offset) out[written++] = (value >> bits) & 0xff;
      value &= (1 << bits) - 1;
      at += 1;
    }
    return written === out.length ? out : null;
  }

  private push(byte: number): void {
    if (this.decodedLength === this.decoded.length) {
      const grown = new Uint8Array(Math.max(64, this.decoded.length * 2));
      grown.set(this.decoded);
      this.decoded = grown;
    }
    this.decoded[this.decodedLength++] = byte;
  }

  // The next byte of the body's text after URL handling and percent
  // decoding, or -1 at its end.
  private nextTextByte(): number {
    for (;;) {
      if (this.next >= this.text.length) return -1;
      const code = this.text.charCodeAt(this.next);
      if (code === 0x23) return -1;
      this.next += 1;
      if (isUrlBreak(code)) continue;
      if (code === 0x25) {
        const high = hexValue(this.text.charCodeAt(this.next));
        const low = hexValue(this.text.charCodeAt(this.next + 1));
        if (high >= 0 && low >= 0) {
          this.next += 2;
          return high * 16 + low;
        }
        return code;
      }
      if (code < 0x80) return code;
      return this.utf8(code);
    }
  }

  // A character beyond ASCII stands for its UTF-8 bytes (as the URL parser
  // writes it); the first is given, the rest queued.
  private utf8(code: number): number {
    let point = code;
    if (code >= 0xd800 && code <= 0xdbff) {
      const low = this.text.charCodeAt(this.next);
      if (low >= 0xdc00 && low <= 0xdfff) {
        this.next += 1;
        point = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
      } else {
        point = 0xfffd;
      }
    } else if (code >= 0xdc00 && code <= 0xdfff) {
      point = 0xfffd;
    }
    const bytes: number[] = [];
    if (point < 0x800) bytes.push(0xc0 | (point >> 6), 0x80 | (point & 0x3f));
    else if (point < 0x10000) bytes.push(0xe0 | (point >> 12), 0x80 | ((point >> 6) & 0x3f), 0x80 | (point & 0x3f));
    else
      bytes.push(
        0xf0 | (point >> 18),
        0x80 | ((point >> 12) & 0x3f),
        0x80 | ((point >> 6) & 0x3f),
        0x80 | (point & 0x3f),
      );
    this.pendingUtf8 = bytes.slice(1);
    return bytes[0]!;
  }

  private takeTextByte(): number {
    const queued = this.pendingUtf8.shift();
    return queued ?? this.nextTextByte();
  }

  private decodeTo(end: number): void {
    while (!this.ended && this.decodedLength < end) {
      const byte = this.takeTextByte();
      if (byte < 0) {
        this.ended = true;
        break;
      }
      if (!this.base64) {
        this.push(byte);
        continue;
      }
      if (isSpace(byte)) continue;
      const sextet = byte < 0x80 ? SEXTET[byte]! : -1;
      // Padding ends the data; any other character outside the alphabet
      // makes it undecodable, and what came before is all there is.
      if (sextet < 0) {
        this.ended = true;
        break;
      }
      this.bits = (this.bits << 6) | sextet;
      this.sextets += 6;
      if (this.sextets >= 8) {
        this.sextets -= 8;
        this.push((this.bits >> this.sextets) & 0xff);
        this.bits &= (1 << this.sextets) - 1;
      }
    }
  }
}

// The media type and bytes of a `data:` URL, or null when the text is no
// `data:` URL (a leading space already makes it something else).
export function readDataUrl(text: string): DataUrl | null {
  if (!/^data:/i.test(text)) return null;
  const comma = text.indexOf(",", 5);
  if (comma < 0) return null;
  const written = text.slice(5, comma);
  // A fragment before the comma leaves the URL without data.
  if (written.includes("#")) return null;
  const head = written.replace(/[\t\n\r]/g, "").trim();
  const base64 = /;\s*base64$/i.exec(head);
  const type = (base64 ? head.slice(0, base64.index) : head).split(";")[0]!.trim().toLowerCase();
  return { mediaType: type, bytes: new DataUrlBytes(text, comma + 1, base64 !== null) };
}

// Bytes held in memory.
export function bytesOf(data: Uint8Array): Bytes {
  return {
    read(offset, count) {
      if (!(offset >= 0 && count >= 0) || offset + count > data.length) return null;
      return data.subarray(offset, offset + count);
    },
  };
}
