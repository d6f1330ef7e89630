// Lint rules of the page and its tests (TypeScript) and of the test and
// benchmark scripts (JavaScript modules). Formatting is prettier's, not
// eslint's. Run through scripts/lint.sh, which loads tools/lint/typescript-6.cjs
// so that the type-aware rules have a compiler API to read the program with.
import js from "@eslint/js";
import tseslint from "typescript-eslint";

const browser = {
  window: "readonly",
  document: "readonly",
  navigator: "readonly",
  location: "readonly",
  performance: "readonly",
  console: "readonly",
  setTimeout: "readonly",
  clearTimeout: "readonly",
  setInterval: "readonly",
  clearInterval: "readonly",
  requestAnimationFrame: "readonly",
  URL: "readonly",
  URLSearchParams: "readonly",
  fetch: "readonly",
  // Used inside functions that the browser tests run in the page.
  getComputedStyle: "readonly",
  Event: "readonly",
  Node: "readonly",
  MouseEvent: "readonly",
  File: "readonly",
};
const node = {
  process: "readonly",
  console: "readonly",
  setTimeout: "readonly",
  clearTimeout: "readonly",
  setInterval: "readonly",
  clearInterval: "readonly",
  URL: "readonly",
  URLSearchParams: "readonly",
  fetch: "readonly",
  Buffer: "readonly",
  AbortController: "readonly",
  AbortSignal: "readonly",
  TextDecoder: "readonly",
  TextEncoder: "readonly",
  performance: "readonly",
};

export default tseslint.config(
  { ignores: ["build*/", "dist/", "node_modules/", "test-results/"] },
  js.configs.recommended,
  // The page and its tests: typed rules over the project of tsconfig.json.
  {
    files: ["**/*.ts"],
    extends: [...tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // The code reads arrays and records with `!` where it knows the entry
      // is there; without noUncheckedIndexedAccess the compiler calls every
      // such assertion unnecessary.
      "@typescript-eslint/no-unnecessary-type-assertion": "off",
      // Async functions without an await keep a Promise-returning contract
      // (hooks, fakes of the bridge), which callers rely on.
      "@typescript-eslint/require-await": "off",
      // The bridge answers failures with plain texts, by contract; they are
      // passed on and rejected as they are.
      "@typescript-eslint/only-throw-error": "off",
      "@typescript-eslint/prefer-promise-reject-errors": ["error", { allowThrowingUnknown: true }],
      // A parameter named with a leading "_" is kept for its place in a
      // signature that callers or hooks fix.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  // Tests reach into records and fakes loosely typed on purpose, and apply
  // history ops through an API that is synchronous for the ops they use.
  {
    files: ["**/*.test.ts", "tests/**/*.ts"],
    rules: {
      "@typescript-eslint/unbound-method": "off",
      "@typescript-eslint/no-unsafe-assignment": "off",
      "@typescript-eslint/no-unsafe-member-access": "off",
      "@typescript-eslint/no-unsafe-call": "off",
      "@typescript-eslint/no-unsafe-return": "off",
      "@typescript-eslint/no-floating-promises": "off",
      "@typescript-eslint/no-unsafe-argument": "off",
      // Fakes stand in for callbacks with promise-returning implementations.
      "@typescript-eslint/no-misused-promises": "off",
    },
  },
  // Scripts run by node (tests, benchmarks, tools) and the pages they drive.
  {
    files: ["**/*.mjs", "**/*.js", "**/*.cjs"],
    languageOptions: { globals: { ...node, ...browser } },
  },
  {
    files: ["**/*.cjs"],
    languageOptions: {
      sourceType: "commonjs",
      globals: { require: "readonly", module: "writable", __dirname: "readonly" },
    },
  },
  // The shell's service scripts are function bodies: the native side wraps
  // each in a function that defines `bridge`, `invoke` and `values`.
  {
    files: ["src/shell/services/scripts/*.js"],
    languageOptions: {
      sourceType: "script",
      parserOptions: { ecmaFeatures: { globalReturn: true } },
      globals: { ...browser, Element: "readonly", bridge: "readonly", invoke: "readonly", values: "readonly" },
    },
  },
  // The bridge script gets the platform name substituted when it is embedded.
  { files: ["src/shell/gtk/bridge.js"], languageOptions: { globals: { __PLATFORM__: "readonly" } } },
);
