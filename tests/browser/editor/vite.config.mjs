// Serves the repository root for the editor's browser tests and the heat-map
// benchmark: their pages import the editor's sources directly.
import { resolve } from "node:path";
import { defineConfig } from "vite";

const root = resolve(import.meta.dirname, "../../..");

export default defineConfig({
  root,
  configFile: false,
  logLevel: "warn",
  clearScreen: false,
  server: { host: "127.0.0.1", strictPort: true, fs: { allow: [root] }, hmr: false, watch: null },
  optimizeDeps: { noDiscovery: true, include: ["konva", "eventemitter3"] },
});
