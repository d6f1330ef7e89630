// window.__TARNWICK_SHELL__.fs: files inside the file-access scope (what the
// dialogs granted). readFile fetches the bytes from a one-time URL instead of
// moving them through the bridge as numbers.
return {
  exists: (path) => invoke("exists", { path }),
  async readFile(path) {
    const { url } = await invoke("read_file", { path, form: "url" });
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw `failed to read file at path: ${path} with error: ${error?.message ?? error}`;
    }
    if (!response.ok) throw `failed to read file at path: ${path} with error: HTTP ${response.status}`;
    return new Uint8Array(await response.arrayBuffer());
  },
  readTextFile: (path) => invoke("read_text_file", { path }),
  readTextFileLines: (path) => invoke("read_text_file_lines", { path }),
  mkdir: (path, options = {}) => invoke("mkdir", { path, recursive: options.recursive === true }),
  async readDir(path) {
    const entries = await invoke("read_dir", { path });
    return entries.map((e) => ({
      name: e.name,
      isDirectory: e.is_directory,
      isFile: e.is_file,
      isSymlink: e.is_symlink,
    }));
  },
};
