// window.__TARNWICK_SHELL__.dialog: file choosers and message boxes. A
// cancelled chooser answers null.
const filters = (list) =>
  (list ?? []).map(({ name, extensions }) => ({ name: String(name), extensions: [...extensions].map(String) }));
const messageArgs = (message, options) => {
  const o = typeof options === "string" ? { title: options } : (options ?? {});
  return {
    message: String(message),
    title: o.title ?? null,
    kind: o.kind ?? null,
    ok_label: o.okLabel ?? null,
    cancel_label: o.cancelLabel ?? null,
  };
};
return {
  open: (options = {}) =>
    invoke("open", {
      title: options.title ?? null,
      default_path: options.defaultPath ?? null,
      filters: filters(options.filters),
      multiple: options.multiple === true,
      directory: options.directory === true,
      recursive: options.recursive === true,
    }),
  save: (options = {}) =>
    invoke("save", {
      title: options.title ?? null,
      default_path: options.defaultPath ?? null,
      filters: filters(options.filters),
    }),
  ask: (message, options) => invoke("ask", messageArgs(message, options)),
  confirm: (message, options) => invoke("confirm", messageArgs(message, options)),
  message: (message, options) => invoke("message", messageArgs(message, options)),
};
