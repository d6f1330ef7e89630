// Installed in the page before any of its own scripts. The page calls native
// code only through window.__tarnwick. Native events wait in the shell until
// the page asks for them: the shell wakes the page (window.__tarnwickWake)
// when events wait, and the page then asks for one batch after another (a
// JSON text each) until the answer is null. It asks for the next batch only
// when it has run the last one.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.tarnwick;
  const events = window.webkit.messageHandlers.tarnwickEvents;
  const listeners = new Map();

  const invoke = async (name, args) => {
    const answer = await handler.postMessage({
      name: String(name),
      args: args === undefined || args === null ? {} : args,
    });
    if (answer !== null && typeof answer === "object" && "ok" in answer) return answer.ok;
    throw answer !== null && typeof answer === "object" && "err" in answer ? answer.err : String(answer);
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
    value: Object.freeze({ invoke, listen, platform: __PLATFORM__ }),
    enumerable: false,
  });
  Object.defineProperty(window, "__tarnwickWake", { value: wake, enumerable: false });
  // Events that waited while this page was being loaded.
  wake();
})();
