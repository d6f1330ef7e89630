// window.__TARNWICK_SHELL__.store: key-value stores in the data folder.
//   const store = await store.load("store.json", { defaults: {...}, autoSave: false });
//   await store.set("key", value); await store.get("key"); await store.save();
const open = (path) =>
  Object.freeze({
    path,
    async get(key) {
      const { exists, value } = await invoke("get", { path, key });
      return exists ? value : undefined;
    },
    set: (key, value) => invoke("set", { path, key, value: value === undefined ? null : value }),
    has: (key) => invoke("has", { path, key }),
    delete: (key) => invoke("delete", { path, key }),
    clear: () => invoke("clear", { path }),
    reset: () => invoke("reset", { path }),
    keys: () => invoke("keys", { path }),
    values: () => invoke("values", { path }),
    entries: () => invoke("entries", { path }),
    length: () => invoke("length", { path }),
    reload: () => invoke("reload", { path }),
    save: () => invoke("save", { path }),
  });
return {
  async load(path, options = {}) {
    const defaults = options.defaults ?? {};
    return open(await invoke("load", { path, defaults, auto_save: options.autoSave === true }));
  },
  async getStore(path) {
    const name = await invoke("get_store", { path });
    return name === null ? null : open(name);
  },
};
