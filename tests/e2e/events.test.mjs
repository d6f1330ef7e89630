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

  it("delivers a burst of 2,000 datagrams whole and in order per sender", { timeout: 120000 }, async () => {
    // The app prints the port its socket got.
    let port;
    for (let waited = 0; port === undefined && waited < 30000; waited += 50) {
      const match = app.output.join("").match(/udp socket bound to port (\d+)/);
      if (match) port = Number(match[1]);
      else await sleep(50);
    }
    assert.ok(port, "the app reported its udp port");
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
});
