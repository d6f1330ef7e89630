// The project text a save writes: the document as compact JSON, exactly as
// `JSON.stringify(document)` writes it, but given as parts whose
// concatenation is that text. Each long string (a picture's or the 3-D
// model's data URL) is a part of its own, the string itself between its two
// quotes when it holds nothing JSON escapes: a save neither writes it again
// nor copies it whole, and the bridge sends it on in slices (see
// `invokeWithText`). So a save of a project with a 60 MB model does not stop
// the page for the time it takes to serialise and copy 80 MB.
//
// The text is taken in the turn `takeProjectText` is called: the document
// may change right after, the parts still make the text of that moment
// (strings do not change). Whether a long string needs escaping is looked
// for in slices, a task each, the first time it is saved, and remembered.

// A string of at least this many UTF-16 code units is a part of its own.
export const LONG_STRING = 64 * 1024;

// Looked for in slices of this many code units, one task each.
const SCAN_SLICE = 4 * 1024 * 1024;

// What JSON.stringify writes other than as it stands: the quote, the
// backslash, control characters and (lone) surrogate halves, which are left
// to it too.
// eslint-disable-next-line no-control-regex -- the control characters are what JSON escapes
const NEEDS_ESCAPING = /["\\\u0000-\u001f\ud800-\udfff]/;

// Stands in for a long string while the rest is written: a text of this
// page run's own that no document holds (checked), then the string's number.
const TOKEN = `tarnwick-long-string-${randomHex(16)}-`;

function randomHex(bytes: number): string {
  const values = crypto.getRandomValues(new Uint8Array(bytes));
  return Array.from(values, (value) => value.toString(16).padStart(2, "0")).join("");
}

// Whether a long string needs escaping, by the record and key that hold it
// (and the string, which must be the same): looked up without reading the
// string, as a map keyed by the string itself would hash it whole.
interface Verdict {
  readonly value: string;
  readonly escaped: boolean;
}
const verdicts = new WeakMap<object, Map<string, Verdict>>();

function knownVerdict(holder: object, key: string, value: string): boolean | undefined {
  const known = verdicts.get(holder)?.get(key);
  return known !== undefined && known.value === value ? known.escaped : undefined;
}

function remember(holder: object, key: string, value: string, escaped: boolean): void {
  let keys = verdicts.get(holder);
  if (!keys) verdicts.set(holder, (keys = new Map<string, Verdict>()));
  keys.set(key, { value, escaped });
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function needsEscaping(text: string): Promise<boolean> {
  for (let at = 0; at < text.length; at += SCAN_SLICE) {
    if (at > 0) await nextTask();
    if (NEEDS_ESCAPING.test(text.slice(at, at + SCAN_SLICE))) return true;
  }
  return false;
}

export interface ProjectText {
  // The parts, in order; together exactly `JSON.stringify(document)` of the
  // moment the text was taken. No part ends between the halves of a
  // surrogate pair.
  parts(): Promise<string[]>;
}

// The document's project text as it stands now (see above).
export function takeProjectText(document: object): ProjectText {
  const long: { holder: object; key: string; value: string }[] = [];
  const text = JSON.stringify(document, function (this: object, key: string, value: unknown) {
    if (typeof value !== "string" || value.length < LONG_STRING) return value;
    long.push({ holder: this, key, value });
    return `${TOKEN}${long.length - 1}`;
  });
  if (long.length === 0) return { parts: () => Promise.resolve([text]) };
  // The text around each long string, without the string's stand-in and
  // its quotes.
  const around: string[] = [];
  let from = 0;
  for (let i = 0; i < long.length; i++) {
    const standIn = `"${TOKEN}${i}"`;
    const at = text.indexOf(standIn, from);
    if (at < 0) break;
    around.push(text.slice(from, at));
    from = at + standIn.length;
  }
  around.push(text.slice(from));
  // A document holding this run's token (it cannot know it) would be cut
  // wrongly: then the plain text, whole.
  if (around.length !== long.length + 1 || text.split(TOKEN).length !== long.length + 1) {
    const whole = JSON.stringify(document);
    return { parts: () => Promise.resolve([whole]) };
  }
  return {
    async parts() {
      const parts: string[] = [];
      for (let i = 0; i < long.length; i++) {
        const { holder, key, value } = long[i]!;
        let escaped = knownVerdict(holder, key, value);
        if (escaped === undefined) {
          escaped = await needsEscaping(value);
          remember(holder, key, value, escaped);
        }
        parts.push(around[i]!);
        if (escaped) parts.push(JSON.stringify(value));
        else parts.push('"', value, '"');
      }
      parts.push(around[long.length]!);
      return parts;
    },
  };
}
