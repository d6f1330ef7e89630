// The real window: datagrams reach the page as "udp" events, a burst whole.
// Datagrams go only to the app's socket on loopback.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createSocket } from "node:dgram";
import { startApp, startDisplay } from "./harness.mjs";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe("udp events in the page", () => {
  let display;
  let app;

  before(async () => {
    display = await startDisplay();
    app = await startApp({ display: display.display });
  });
  after(async () => {
    await app?.close();
    display?.stop();
  });

  // The app prints the port its socket got.
  const udpPort = async () => {
    let port;
    for (let waited = 0; port === undefined && waited < 30000; waited += 50) {
      const match = app.output.join("").match(/udp socket bound to port (\d+)/);
      if (match) port = Number(match[1]);
      else await sleep(50);
    }
    assert.ok(port, "the app reported its udp port");
    return port;
  };

  it("delivers a burst of 2,000 datagrams whole and in order per sender", { timeout: 120000 }, async () => {
    const port = await udpPort();
    await app.run(`async () => {
      window.__burst = [];
      await window.__tarnwick.listen("udp", (message) => window.__burst.push(message.data.length));
    }`);

    const sender = createSocket("udp4");
    await new Promise((resolve) => sender.bind(0, "127.0.0.1", resolve));
    const send = (data) =>
      new Promise((resolve, reject) => sender.send(data, port, "127.0.0.1", (e) => (e ? reject(e) : resolve())));
    // Sizes 1..2000 bytes tell the datagrams apart.
    for (let i = 1; i <= 2000; i++) await send(Buffer.alloc(i, i & 0xff));
    sender.close();

    let got = [];
    for (let waited = 0; got.length < 2000 && waited < 60000; waited += 100) {
      got = await app.run("async () => window.__burst.slice()");
      if (got.length < 2000) await sleep(100);
    }
    assert.equal(got.length, 2000);
    assert.deepEqual(
      got,
      Array.from({ length: 2000 }, (_, i) => i + 1),
    );
  });

  // The page asks the shell for one batch after another; a page that goes
  // away in the middle (here: it reloads on its first event, while
  // datagrams keep coming) must not leave the next one without events.
  it("hands events to a page that replaced one which went away while taking them", { timeout: 120000 }, async () => {
    const port = await udpPort();
    await app.run(`async () => {
      await window.__tarnwick.listen("udp", () => {
        if (!window.__leaving) location.reload();
        window.__leaving = true;
      });
    }`);
    const sender = createSocket("udp4");
    await new Promise((resolve) => sender.bind(0, "127.0.0.1", resolve));
    const send = (data) =>
      new Promise((resolve, reject) => sender.send(data, port, "127.0.0.1", (e) => (e ? reject(e) : resolve())));
    for (let i = 0; i < 3000; i++) await send(Buffer.alloc(300, 1));
    await app.waitFor(
      () => app.run("async () => document.readyState === 'complete' && !!window.__tarnwick && !window.__leaving"),
      "the reloaded page",
    );
    await app.run(`async () => {
      window.__after = [];
      await window.__tarnwick.listen("udp", (message) => window.__after.push(message.data.length));
    }`);
    await send(Buffer.alloc(7, 7));
    sender.close();
    await app.waitFor(
      async () => (await app.run("async () => window.__after.slice()")).includes(7),
      "the datagram sent after the reload, in the new page",
    );
  });
});
