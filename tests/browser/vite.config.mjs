// Serves the widget test page; run.mjs starts it on a free loopback port.
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  configFile: false,
  logLevel: "warn",
  clearScreen: false,
  server: { host: "127.0.0.1", strictPort: true, hmr: false },
  optimizeDeps: { noDiscovery: true, include: [] },
});
