// window.__TARNWICK_SHELL__.path: known folders and path helpers.
const folder = (directory) => () => invoke("resolve_directory", { directory });
return {
  sep: "/",
  delimiter: ":",
  resolveDirectory: (directory) => invoke("resolve_directory", { directory }),
  homeDir: folder("home"),
  documentDir: folder("document"),
  desktopDir: folder("desktop"),
  downloadDir: folder("download"),
  pictureDir: folder("picture"),
  tempDir: folder("temp"),
  appDataDir: folder("app_data"),
  appConfigDir: folder("app_config"),
  appCacheDir: folder("app_cache"),
  join: (...paths) => invoke("join", { paths: paths.map(String) }),
  resolve: (...paths) => invoke("resolve", { paths: paths.map(String) }),
  normalize: (path) => invoke("normalize", { path }),
  basename: (path, ext) => invoke("basename", { path, ext: ext ?? null }),
  dirname: (path) => invoke("dirname", { path }),
  extname: (path) => invoke("extname", { path }),
  isAbsolute: (path) => invoke("is_absolute", { path }),
};
