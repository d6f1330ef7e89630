// What every browser test needs to reach Debian's chromium: its path, the
// flags that keep it off the network and out of the sandbox, and a free
// loopback port for the page's server.
import { createServer } from "node:net";

export const CHROMIUM = process.env.TARNWICK_CHROMIUM ?? "/usr/lib/chromium/chromium";

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
  "--disable-dev-shm-usage",
];

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
