// Tag commands on their way: the acknowledgements awaited per tag, the time of
// the last tag-command activity (the scan loop pauses after it), and the runs
// of Configure, Height and Send Custom Data.
//
// Every run goes through one queue, one after the other: they share the
// locators' radio channel (a run switches it for each channel group) and the
// one pending acknowledgement per tag, so two runs side by side would send
// each other's frames on the wrong channel and steal each other's answers.
import { asciiBytes } from "./at";
import { broadcastUdp } from "./link";
import { mark, type Status, type StatusMark } from "./status";
import { buildTagCommandFrames, lastTagCommandId, splitTagMacs } from "./tag-command";
import type { TagList, TagRow } from "./tag-list";
import type { TagAckReport } from "./tag-report";

const ACK_WAIT_MS = 5000;
const ATTEMPTS = 3;

const IN_QUEUE = mark("In queue", "warning");
export const SENDING = mark("Sending command", "warning");
const TIMEOUT = mark("Timeout", "danger");
const FAILED = mark("Failed", "error");
const SUCCESS = mark("Success", "success");

export interface TagAck {
  id: number;
  total: number;
  current: number;
  resolve: (result: number) => void;
}

// One awaited acknowledgement per tag MAC; a new registration replaces the old.
export const pendingTagAcks = new Map<string, TagAck>();

let lastTagCommandTime = 0;

export function markTagCommandActivity(): void {
  lastTagCommandTime = Date.now();
}

export function tagCommandTime(): number {
  return lastTagCommandTime;
}

export function resetTagCommandTime(): void {
  lastTagCommandTime = 0;
}

const hex = (n: number) => n.toString(16).padStart(2, "0");

// An acknowledgement from a tag: the pending entry it answers (same id and
// chunk) is consumed and always resolved, so the run counts the tag right even
// when its row is gone; the row, if there is one, shows the outcome.
export function handleTagAck(list: TagList, mac: string, ack: TagAckReport): void {
  console.log("unknown cmd", hex(ack.subType), hex(ack.id), hex(ack.chunk), hex(ack.result));
  const pending = pendingTagAcks.get(mac);
  if (pending === undefined || pending.id !== ack.id || pending.current !== ack.chunk) return;
  pendingTagAcks.delete(mac);
  const status: Status =
    ack.result !== 0 ? FAILED : ack.chunk + 1 === pending.total ? SUCCESS : `${ack.chunk + 1}/${pending.total}`;
  list.setStatus(mac, status);
  pending.resolve(ack.result);
}

export interface ChannelGroup {
  channel: string;
  macs: string[];
}

// The selected tags grouped by their Channel text, groups in the order their
// channel first occurs.
export function channelGroups(rows: readonly Pick<TagRow, "mac" | "channel">[]): ChannelGroup[] {
  const groups = new Map<string, ChannelGroup>();
  for (const row of rows) {
    let group = groups.get(row.channel);
    if (group === undefined) groups.set(row.channel, (group = { channel: row.channel, macs: [] }));
    group.macs.push(row.mac);
  }
  return [...groups.values()];
}

// "AT+BLESCAN_START=" with channel - 2399. A group whose channel is unknown
// (tags known only from height or motion reports) has no channel to name: the
// locators stay where they are and no switch is sent.
export function channelSwitchText(channel: string): string | null {
  const mhz = Number(channel);
  if (channel === "" || !Number.isInteger(mhz)) return null;
  return `AT+BLESCAN_START=${mhz - 2399}`;
}

async function switchChannel(channel: string): Promise<void> {
  const text = channelSwitchText(channel);
  if (text !== null) await broadcastUdp(asciiBytes(text));
}

let queue: Promise<unknown> = Promise.resolve();

// Runs `run` after every run queued before it.
export function enqueueTagCommand<T>(run: () => Promise<T>): Promise<T> {
  const result = queue.then(run, run);
  queue = result.catch(() => undefined);
  return result;
}

// After a failed channel switch the command's rows still waiting or sending
// are marked failed.
function failWaiting(list: TagList, macs: readonly string[]): void {
  for (const mac of macs) {
    const status = list.rowOf(mac)?.status;
    if (typeof status === "object" && (status.key === IN_QUEUE.key || status.key === SENDING.key)) {
      list.setStatus(mac, FAILED);
    }
  }
}

class TagCommandFailed extends Error {}

// Configure: one single-chunk command per group (at most 255 tags each); every
// tag is given 5000 ms to acknowledge, then shows "Timeout". `onSent` runs once
// every group has been sent; the run itself ends when the last window closed,
// so that the next queued command does not take over the tags' pending
// acknowledgements. Rejects with TagCommandFailed when a channel switch or a
// frame broadcast fails; the rows of the commands not sent yet are then marked
// failed, those already sent keep waiting for their acknowledgements.
export async function runConfigure(
  list: TagList,
  groups: readonly ChannelGroup[],
  payload: number[],
  onSent: () => void = () => {},
): Promise<void> {
  const batches = groups.flatMap((group) => splitTagMacs(group.macs).map((macs) => ({ channel: group.channel, macs })));
  const unsent = (from: number) => batches.slice(from).flatMap((batch) => batch.macs);
  const windows: Promise<void>[] = [];
  for (const [index, { channel, macs }] of batches.entries()) {
    markTagCommandActivity();
    const frames = buildTagCommandFrames(macs, payload);
    const id = lastTagCommandId();
    try {
      await switchChannel(channel);
    } catch (error) {
      failWaiting(list, unsent(index));
      throw new TagCommandFailed(String(error));
    }
    const acks = new Map<string, TagAck>();
    for (const mac of macs) {
      const ack: TagAck = { id, total: 1, current: 0, resolve: () => acks.delete(mac) };
      acks.set(mac, ack);
      pendingTagAcks.set(mac, ack);
    }
    windows.push(
      new Promise((closed) =>
        setTimeout(() => {
          for (const [mac, ack] of acks) {
            if (pendingTagAcks.get(mac) === ack) pendingTagAcks.delete(mac);
            list.setStatus(mac, TIMEOUT, true);
          }
          closed();
        }, ACK_WAIT_MS),
      ),
    );
    try {
      for (const frame of frames) await broadcastUdp(frame);
    } catch (error) {
      failWaiting(list, unsent(index));
      throw new TagCommandFailed(String(error));
    }
  }
  onSent();
  await Promise.all(windows);
}

// Height and Send Custom Data: every chunk in three attempts of up to 5000 ms;
// only the tags that took a chunk go on to the next one.
export async function runChunked(list: TagList, groups: readonly ChannelGroup[], payload: number[]): Promise<void> {
  const all = groups.flatMap((g) => g.macs);
  for (const group of groups) {
    for (const macs of splitTagMacs(group.macs)) {
      for (const mac of macs) list.setStatus(mac, SENDING, true);
      const frames = buildTagCommandFrames(macs, payload);
      const id = lastTagCommandId();
      let goingOn = [...macs];
      for (let k = 0; k < frames.length && goingOn.length > 0; k++) {
        const succeeded = new Set<string>();
        const failed = new Set<string>();
        for (let attempt = 0; attempt < ATTEMPTS; attempt++) {
          markTagCommandActivity();
          try {
            await switchChannel(group.channel);
          } catch (error) {
            console.error("channel switch", error);
            failWaiting(list, all);
            return;
          }
          const awaited = goingOn.filter((mac) => !failed.has(mac));
          await attemptChunk(awaited, frames[k]!, { id, total: frames.length, current: k }, succeeded, failed);
        }
        for (const mac of goingOn) {
          if (!succeeded.has(mac) && !failed.has(mac)) {
            failed.add(mac);
            list.setStatus(mac, TIMEOUT, true);
          }
        }
        goingOn = goingOn.filter((mac) => succeeded.has(mac) && !failed.has(mac));
      }
    }
  }
}

function attemptChunk(
  awaited: readonly string[],
  frame: Uint8Array,
  ack: Omit<TagAck, "resolve">,
  succeeded: Set<string>,
  failed: Set<string>,
): Promise<void> {
  return new Promise((resolve) => {
    const mine = new Map<string, TagAck>();
    const finish = () => {
      clearTimeout(timer);
      for (const [mac, entry] of mine) if (pendingTagAcks.get(mac) === entry) pendingTagAcks.delete(mac);
      resolve();
    };
    const timer = setTimeout(finish, awaited.length === 0 ? 0 : ACK_WAIT_MS);
    const answered = () => awaited.every((mac) => succeeded.has(mac) || failed.has(mac));
    for (const mac of awaited) {
      const entry: TagAck = {
        ...ack,
        resolve: (result) => {
          (result === 0 ? succeeded : failed).add(mac);
          if (answered()) finish();
        },
      };
      mine.set(mac, entry);
      pendingTagAcks.set(mac, entry);
    }
    broadcastUdp(frame).catch((error: unknown) => console.error("broadcast_udp", error));
  });
}

export interface QueuedTagCommand {
  // Settles when the run has ended; a withdrawn command ends, sending
  // nothing, when its turn comes.
  readonly done: Promise<void>;
  // Takes the command out of the queue if it has not started: nothing of it
  // is sent, and its rows show again what they showed before it was queued
  // (those that still show its "In queue"). False once it has started.
  withdraw(): boolean;
}

// Puts a command in the queue: its rows show "In queue" until `run` starts
// (the run marks them as it sends).
export function queueTagCommand(list: TagList, macs: readonly string[], run: () => Promise<void>): QueuedTagCommand {
  // A mark of its own, so that a withdrawal restores only the rows that
  // still wait for this command, not those another command queued since.
  const queued: StatusMark = mark(IN_QUEUE.key, IN_QUEUE.cls);
  const before = new Map<string, Status>();
  for (const mac of macs) {
    const row = list.rowOf(mac);
    if (row === undefined) continue;
    before.set(mac, row.status);
    list.setStatus(mac, queued, true);
  }
  let state: "queued" | "started" | "withdrawn" = "queued";
  const done = enqueueTagCommand(async () => {
    if (state === "withdrawn") return;
    state = "started";
    await run();
  });
  return {
    done,
    withdraw() {
      if (state !== "queued") return false;
      state = "withdrawn";
      for (const [mac, status] of before) if (list.rowOf(mac)?.status === queued) list.setStatus(mac, status, true);
      return true;
    },
  };
}
