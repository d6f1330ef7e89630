import { defineConfig } from "vitest/config";

// The page is served to the web view from the executable, so the build is one
// script, one style sheet and the fonts, with hashed names under assets/.
export default defineConfig({
  root: "ui",
  base: "/",
  build: {
    outDir: process.env.TARNWICK_UI_OUT ?? "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    target: "es2022",
  },
  test: {
    root: ".",
    environment: "happy-dom",
    include: ["ui/**/*.test.ts", "tests/page/**/*.test.ts"],
  },
});
