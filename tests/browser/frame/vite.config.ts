// The frame's test page: the sidebar, panel, status bar, axes and a qz-table
// on the page's real style sheet, served from this folder.
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

const here = dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  root: here,
  cacheDir: join(tmpdir(), "tarnwick-frame-vite-cache"),
  logLevel: "warn",
  clearScreen: false,
  server: {
    host: "127.0.0.1",
    fs: { allow: [resolve(here, "../../..")] },
  },
});
