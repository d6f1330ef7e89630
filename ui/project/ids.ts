// Element ids: 12 bytes written as 24 lower-case hex digits.
//   bytes 0-3   Unix seconds, big-endian, modulo 2^32
//   bytes 4-8   five random bytes drawn once per page load
//   bytes 9-11  a counter, big-endian, starting at a random value, wrapping at 2^24

const COUNTER_SPAN = 0x1000000; // 2^24
const ID_LENGTH = 12;
const PROCESS_ID_LENGTH = 5;
const COUNTER_LENGTH = 3;

export interface IdSource {
  // Milliseconds since the epoch.
  now(): number;
  // Cryptographically random bytes.
  randomBytes(length: number): Uint8Array;
  // Ordinary floating-point random value in [0, 1).
  random(): number;
}

export const systemIdSource: IdSource = {
  now: () => Date.now(),
  randomBytes: (length) => {
    const bytes = new Uint8Array(length);
    globalThis.crypto.getRandomValues(bytes);
    return bytes;
  },
  random: () => Math.random(),
};

// The per-run state behind `newId`: the five random bytes and the counter.
export class IdGenerator {
  readonly processId: Uint8Array;
  private counter: number;

  constructor(private readonly source: IdSource = systemIdSource) {
    const drawn = source.randomBytes(PROCESS_ID_LENGTH);
    if (drawn.length !== PROCESS_ID_LENGTH) {
      throw new Error(`id source gave ${drawn.length} random bytes instead of ${PROCESS_ID_LENGTH}`);
    }
    this.processId = Uint8Array.from(drawn);
    this.counter = Math.floor(source.random() * COUNTER_SPAN) % COUNTER_SPAN;
  }

  // Current Unix time in whole seconds (not yet reduced modulo 2^32).
  timestamp(): number {
    return Math.floor(this.source.now() / 1000);
  }

  // The value the next id will carry in its counter bytes.
  peekCount(): number {
    return this.counter;
  }

  // Takes the counter's value and advances it modulo 2^24.
  advanceCount(): number {
    const value = this.counter;
    this.counter = (this.counter + 1) % COUNTER_SPAN;
    return value;
  }

  // The next three counter bytes.
  nextCount(): Uint8Array {
    const value = this.advanceCount();
    return Uint8Array.of((value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff);
  }

  next(): ObjectId {
    return ObjectId.fromParts(this.timestamp(), this.processId, this.nextCount());
  }
}

let generator: IdGenerator | undefined;

// The generator of this page run, made on first use.
export function idGenerator(): IdGenerator {
  generator ??= new IdGenerator();
  return generator;
}

// Replaces the per-run generator (tests inject a clock and random source).
export function setIdGenerator(next: IdGenerator): void {
  generator = next;
}

export class ObjectId {
  readonly id: Uint8Array;

  private constructor(bytes: Uint8Array) {
    this.id = bytes;
  }

  static new(): ObjectId {
    return idGenerator().next();
  }

  static fromParts(seconds: number, processId: Uint8Array, counter: Uint8Array): ObjectId {
    if (processId.length !== PROCESS_ID_LENGTH) throw new Error("process id must be 5 bytes");
    if (counter.length !== COUNTER_LENGTH) throw new Error("counter must be 3 bytes");
    const bytes = new Uint8Array(ID_LENGTH);
    new DataView(bytes.buffer).setUint32(0, toUint32(seconds), false);
    bytes.set(processId, 4);
    bytes.set(counter, 9);
    return new ObjectId(bytes);
  }

  static fromBytes(bytes: Uint8Array): ObjectId {
    if (bytes.length !== ID_LENGTH) throw new Error("an ObjectId is 12 bytes");
    return new ObjectId(bytes);
  }

  static genTimestamp(): number {
    return idGenerator().timestamp();
  }

  static genProcessId(): Uint8Array {
    return idGenerator().processId;
  }

  static genCount(): Uint8Array {
    return idGenerator().nextCount();
  }

  toHex(): string {
    let text = "";
    for (const byte of this.id) text += byte.toString(16).padStart(2, "0");
    return text;
  }
}

// A fresh id in its text form.
export function newId(): string {
  return ObjectId.new().toHex();
}

function toUint32(seconds: number): number {
  if (!Number.isFinite(seconds)) throw new Error(`invalid id time ${seconds}`);
  // ToUint32: truncation, then exact reduction modulo 2^32.
  return seconds >>> 0;
}
