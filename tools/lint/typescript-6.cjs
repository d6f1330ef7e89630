// Preloaded into eslint (node --require): typescript-eslint reads programs
// through the TypeScript compiler's JavaScript API, which the project's own
// compiler (TypeScript 7, native) does not have. Inside the linter's parser
// packages, "typescript" therefore means the typescript-6 package (the last
// compiler with that API, same language); everything else keeps the
// project's compiler.
const Module = require("node:module");
const path = require("node:path");

const linterPackages = /[\\/]node_modules[\\/](@typescript-eslint[\\/][^\\/]+|typescript-eslint|ts-api-utils)[\\/]/;
const resolve = Module._resolveFilename;

Module._resolveFilename = function (request, parent, ...rest) {
  if (
    (request === "typescript" || request.startsWith("typescript/")) &&
    parent?.filename &&
    linterPackages.test(parent.filename)
  ) {
    const target = "typescript-6" + request.slice("typescript".length);
    return resolve.call(this, target, Module._cache[path.join(__dirname, "typescript-6.cjs")] ?? parent, ...rest);
  }
  return resolve.call(this, request, parent, ...rest);
};
