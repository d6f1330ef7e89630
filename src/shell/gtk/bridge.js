// Installed in the page before any of its own scripts. The page calls native
// code only through window.__tarnwick; native events arrive in batches
// through window.__tarnwickDeliver, which the shell calls with a JSON text.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.tarnwick;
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

  Object.defineProperty(window, "__tarnwick", {
    value: Object.freeze({ invoke, listen, platform: __PLATFORM__ }),
    enumerable: false,
  });
  Object.defineProperty(window, "__tarnwickDeliver", { value: deliver, enumerable: false });
})();
