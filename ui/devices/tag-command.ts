// Tag commands: a payload for a list of tags, cut into chunks of at most 200
// bytes, each chunk wrapped in one tag-relay frame that the locators pass on.
//
// Chunk layout (big-endian; L = this chunk's payload part, m = MAC count):
//   2, 5, 0, 13 zero bytes, L + 10, id, index, count, 100 (2), 3000 (2), 3,
//   L (2), the payload part, m, the six bytes of each MAC.
import { CMD_TAG_RELAY, DeviceFrame, RELAY_KIND, RELAY_MAC } from "./frame";
import { macBytes } from "./mac";

const CHUNK_PAYLOAD = 200;
// Chunk count, index and MAC count are single bytes.
const MAX_CHUNKS = 255;
const MAX_TAGS_PER_COMMAND = 255;

let tagCommandId = -1;

// The id taken by the last command built; -1 before the first.
export function lastTagCommandId(): number {
  return tagCommandId;
}

function nextTagCommandId(): number {
  tagCommandId = (tagCommandId + 1) & 0xff;
  return tagCommandId;
}

// How many chunks a payload needs.
function chunkCount(payloadLength: number): number {
  return Math.ceil(payloadLength / CHUNK_PAYLOAD);
}

// Whether a payload fits one command.
export function payloadFits(payloadLength: number): boolean {
  return chunkCount(payloadLength) <= MAX_CHUNKS;
}

// The MAC list cut into lists of at most 255, each for a command of its own.
export function splitTagMacs<T>(macs: readonly T[], size = MAX_TAGS_PER_COMMAND): T[][] {
  const groups: T[][] = [];
  for (let i = 0; i < macs.length; i += size) groups.push(macs.slice(i, i + size));
  return groups;
}

// Takes the next command id and returns the command's chunks in index order.
// An empty payload gives no chunk (the id is used all the same). More than 255
// MACs or chunks, or a text that is no MAC, cannot be built: that throws, so
// callers split and check first.
export function buildTagCommandChunks(macs: readonly string[], payload: ArrayLike<number>): Uint8Array[] {
  if (macs.length > MAX_TAGS_PER_COMMAND) throw new Error(`${macs.length} tags do not fit one command`);
  const count = chunkCount(payload.length);
  if (count > MAX_CHUNKS) throw new Error(`${payload.length} payload bytes do not fit one command`);
  const macList = macs.map((mac) => {
    const bytes = macBytes(mac);
    if (bytes === null) throw new Error(`not a MAC: ${JSON.stringify(mac)}`);
    return bytes;
  });
  const id = nextTagCommandId();
  const data = Uint8Array.from(payload);
  const chunks: Uint8Array[] = [];
  for (let index = 0; CHUNK_PAYLOAD * index < data.length; index++) {
    const part = data.subarray(CHUNK_PAYLOAD * index, CHUNK_PAYLOAD * (index + 1));
    const L = part.length;
    const chunk = new Uint8Array(28 + L + 6 * macList.length);
    chunk[0] = 2;
    chunk[1] = 5;
    chunk[2] = 0;
    chunk[16] = L + 10;
    chunk[17] = id;
    chunk[18] = index;
    chunk[19] = count;
    chunk[20] = 0;
    chunk[21] = 100;
    chunk[22] = 3000 >> 8;
    chunk[23] = 3000 & 0xff;
    chunk[24] = 3;
    chunk[25] = L >> 8;
    chunk[26] = L & 0xff;
    chunk.set(part, 27);
    chunk[27 + L] = macList.length;
    macList.forEach((mac, i) => chunk.set(mac, 28 + L + 6 * i));
    chunks.push(chunk);
  }
  return chunks;
}

// The same chunks, each in a tag-relay frame's bytes.
export function buildTagCommandFrames(macs: readonly string[], payload: ArrayLike<number>): Uint8Array[] {
  return buildTagCommandChunks(macs, payload).map((chunk) =>
    new DeviceFrame(RELAY_MAC, RELAY_KIND, CMD_TAG_RELAY, chunk).toBuffer(),
  );
}
