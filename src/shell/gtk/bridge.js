// Installed in the page before any of its own scripts. The page calls native
// code only through window.__tarnwick; a call with a long text argument
// sends that text ahead of it, in slices (invokeWithText). Native events
// wait in the shell until the page asks for them: the shell wakes the page
// (window.__tarnwickWake) when events wait, and the page then asks for one
// batch after another (a JSON text each) until the answer is null. It asks
// for the next batch only when it has run the last one.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.tarnwick;
  const events = window.webkit.messageHandlers.tarnwickEvents;
  const texts = window.webkit.messageHandlers.tarnwickText;
  const listeners = new Map();

  const call = async (message) => {
    const answer = await handler.postMessage(message);
    if (answer !== null && typeof answer === "object" && "ok" in answer) return answer.ok;
    throw answer !== null && typeof answer === "object" && "err" in answer ? answer.err : String(answer);
  };
  const argsOf = (args) => (args === undefined || args === null ? {} : args);

  const invoke = (name, args) => call({ name: String(name), args: argsOf(args) });

  // A long text goes to the shell ahead of its call, in slices of at most
  // this many UTF-16 code units, one message each and at most two on their
  // way at once: the shell converts one slice at a time and never the
  // whole text, and the page stays free between slices.
  const SLICE = 1 << 20;
  const IN_FLIGHT = 2;
  let textCount = 0;

  const isHighHalf = (unit) => unit >= 0xd800 && unit <= 0xdbff;

  const sendText = async (id, parts) => {
    let failure;
    const waiting = [];
    // The shell's conversion would stop at a lone surrogate half: it is
    // sent as U+FFFD, as a call's arguments read it.
    const send = async (text) => {
      const slice = text.isWellFormed() ? text : text.toWellFormed();
      const sent = texts.postMessage({ id, slice }).then(
        (refusal) => {
          if (refusal !== null && failure === undefined) failure = String(refusal);
        },
        (error) => {
          if (failure === undefined) failure = error;
        },
      );
      waiting.push(sent);
      if (waiting.length >= IN_FLIGHT) await waiting.shift();
      if (failure !== undefined) throw failure;
    };
    // Small parts travel together; a slice never ends between the halves
    // of a surrogate pair.
    let carry = "";
    for (const part of parts) {
      const text = String(part);
      let at = 0;
      while (text.length - at > SLICE - carry.length) {
        let end = at + SLICE - carry.length;
        if (isHighHalf(text.charCodeAt(end - 1))) end -= 1;
        await send(carry + text.slice(at, end));
        carry = "";
        at = end;
      }
      carry += at === 0 ? text : text.slice(at);
    }
    await send(carry);
    await Promise.all(waiting);
    if (failure !== undefined) throw failure;
  };

  // Calls `name` with `args` and, as its argument `key`, the text that
  // `parts` (strings, none ending between the halves of a surrogate pair)
  // make together.
  const invokeWithText = async (name, args, key, parts) => {
    const id = ++textCount;
    try {
      await sendText(id, parts);
    } catch (error) {
      texts.postMessage({ id, slice: null }).catch(() => {});
      throw error;
    }
    return call({ name: String(name), args: argsOf(args), text: { id, key: String(key) } });
  };

  // The shell learns which events the page listens for: a close request of
  // the system goes to the page only while it listens for "close-requested".
  const tell = (operation, event) =>
    invoke("shell:event|" + operation, { event: String(event) }).catch((error) => console.error(error));

  const listen = async (event, callback) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = { callback };
    set.add(entry);
    await tell("listen", event);
    return () => {
      if (set.delete(entry)) tell("unlisten", event);
    };
  };

  const deliver = (batch) => {
    for (const [event, payload] of JSON.parse(batch)) {
      const set = listeners.get(event);
      if (!set) continue;
      for (const entry of [...set]) {
        try {
          entry.callback(payload);
        } catch (error) {
          console.error(error);
        }
      }
    }
  };

  // One round of asking at a time; a wake during it makes the round ask
  // once more after the shell's null, so that no wake is lost.
  //
  // A round goes on only while this document is the window's: once the
  // window shows another one (a reload), `window` names the new document's
  // global, and a round of the old one that went on would take the events
  // of the new one. The new document asks by itself when its bridge starts.
  const ownDocument = document;
  const current = () => window.document === ownDocument;
  let asking = false;
  let wokenAgain = false;
  const wake = async () => {
    if (asking) {
      wokenAgain = true;
      return;
    }
    asking = true;
    try {
      while (current()) {
        const batch = await events.postMessage("next");
        if (!current()) break;
        if (typeof batch === "string") {
          deliver(batch);
        } else if (wokenAgain) {
          wokenAgain = false;
        } else {
          break;
        }
      }
    } catch (error) {
      console.error(error);
    } finally {
      asking = false;
    }
  };

  Object.defineProperty(window, "__tarnwick", {
    value: Object.freeze({ invoke, invokeWithText, listen, platform: __PLATFORM__ }),
    enumerable: false,
  });
  Object.defineProperty(window, "__tarnwickWake", { value: wake, enumerable: false });
  // Events that waited while this page was being loaded.
  wake();
})();
