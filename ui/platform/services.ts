// The page's side of the shell's services: typed wrappers over the same
// shell operations that the shell's global script interface
// (window.__TARNWICK_SHELL__) offers, declared against its types in
// shell-api.d.ts beside it. Every call goes through `invoke` of the
// bridge, so tests can put a fake bridge in place.
import type {
  ClipboardService,
  DialogFilter,
  DialogService,
  DirEntry,
  FsService,
  KnownFolder,
  MessageDialogOptions,
  Monitor,
  OpenDialogOptions,
  OpenerService,
  PageApp,
  PageOs,
  PathService,
  PhysicalPosition,
  PhysicalSize,
  SaveDialogOptions,
  Store,
  StoreOptions,
  StoreService,
  WindowService,
} from "./shell-api";
import { invoke, platformName } from "./bridge";

export type {
  DialogFilter,
  DirEntry,
  KnownFolder,
  MessageDialogOptions,
  Monitor,
  OpenDialogOptions,
  PhysicalPosition,
  PhysicalSize,
  SaveDialogOptions,
  Store,
  StoreOptions,
} from "./shell-api";

const op = (service: string, operation: string) => `shell:${service}|${operation}`;

// ---- key-value store -----------------------------------------------------------

function storeAt(path: string): Store {
  const call = <T>(operation: string, args: Record<string, unknown> = {}) =>
    invoke<T>(op("store", operation), { path, ...args });
  return Object.freeze({
    path,
    async get<T>(key: string) {
      const { exists, value } = await call<{ exists: boolean; value: T }>("get", { key });
      return exists ? value : undefined;
    },
    set: (key: string, value: unknown) => call<void>("set", { key, value: value === undefined ? null : value }),
    has: (key: string) => call<boolean>("has", { key }),
    delete: (key: string) => call<boolean>("delete", { key }),
    clear: () => call<void>("clear"),
    reset: () => call<void>("reset"),
    keys: () => call<string[]>("keys"),
    values: () => call<unknown[]>("values"),
    entries: () => call<[string, unknown][]>("entries"),
    length: () => call<number>("length"),
    reload: () => call<void>("reload"),
    save: () => call<void>("save"),
  });
}

export const store: StoreService = {
  // Opens a store file of the application's data folder ("store.json").
  async load(path: string, options: StoreOptions = {}): Promise<Store> {
    const name = await invoke<string>(op("store", "load"), {
      path,
      defaults: options.defaults ?? {},
      auto_save: options.autoSave === true,
    });
    return storeAt(name);
  },
  async getStore(path: string): Promise<Store | null> {
    const name = await invoke<string | null>(op("store", "get_store"), { path });
    return name === null ? null : storeAt(name);
  },
};

// ---- dialogs ----------------------------------------------------------------

const filterArgs = (filters: DialogFilter[] | undefined) =>
  (filters ?? []).map(({ name, extensions }) => ({ name, extensions: [...extensions] }));

const messageArgs = (message: string, options: MessageDialogOptions | string | undefined) => {
  const o = typeof options === "string" ? { title: options } : (options ?? {});
  return {
    message,
    title: o.title ?? null,
    kind: o.kind ?? null,
    ok_label: o.okLabel ?? null,
    cancel_label: o.cancelLabel ?? null,
  };
};

export const dialog: DialogService = {
  // The chosen path (a list with `multiple`), or null when cancelled. The
  // choice is added to the file-access scope.
  open: (options: OpenDialogOptions = {}) =>
    invoke<string | string[] | null>(op("dialog", "open"), {
      title: options.title ?? null,
      default_path: options.defaultPath ?? null,
      filters: filterArgs(options.filters),
      multiple: options.multiple === true,
      directory: options.directory === true,
      recursive: options.recursive === true,
    }),
  save: (options: SaveDialogOptions = {}) =>
    invoke<string | null>(op("dialog", "save"), {
      title: options.title ?? null,
      default_path: options.defaultPath ?? null,
      filters: filterArgs(options.filters),
    }),
  ask: (message: string, options?: MessageDialogOptions | string) =>
    invoke<boolean>(op("dialog", "ask"), messageArgs(message, options)),
  confirm: (message: string, options?: MessageDialogOptions | string) =>
    invoke<boolean>(op("dialog", "confirm"), messageArgs(message, options)),
  message: (message: string, options?: MessageDialogOptions | string) =>
    invoke<null>(op("dialog", "message"), messageArgs(message, options)),
};

// ---- file system (inside the file-access scope) ----------------------------

export const fs: FsService = {
  exists: (path: string) => invoke<boolean>(op("fs", "exists"), { path }),
  // The file's bytes, fetched from a one-time address rather than carried
  // through the bridge as a list of numbers (much faster for large files).
  async readFile(path: string): Promise<Uint8Array> {
    const { url } = await invoke<{ url: string; size: number }>(op("fs", "read_file"), { path, form: "url" });
    let response: Response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw `failed to read file at path: ${path} with error: ${error instanceof Error ? error.message : String(error)}`;
    }
    if (!response.ok) throw `failed to read file at path: ${path} with error: HTTP ${response.status}`;
    return new Uint8Array(await response.arrayBuffer());
  },
  readTextFile: (path: string) => invoke<string>(op("fs", "read_text_file"), { path }),
  readTextFileLines: (path: string) => invoke<string[]>(op("fs", "read_text_file_lines"), { path }),
  mkdir: (path: string, options: { recursive?: boolean } = {}) =>
    invoke<null>(op("fs", "mkdir"), { path, recursive: options.recursive === true }),
  async readDir(path: string): Promise<DirEntry[]> {
    type Raw = { name: string; is_directory: boolean; is_file: boolean; is_symlink: boolean };
    const entries = await invoke<Raw[]>(op("fs", "read_dir"), { path });
    return entries.map((e) => ({
      name: e.name,
      isDirectory: e.is_directory,
      isFile: e.is_file,
      isSymlink: e.is_symlink,
    }));
  },
};

// ---- paths ------------------------------------------------------------------

const folder = (directory: KnownFolder) => () => invoke<string>(op("path", "resolve_directory"), { directory });

export const path: PathService = {
  sep: "/",
  delimiter: ":",
  resolveDirectory: (directory: KnownFolder) => invoke<string>(op("path", "resolve_directory"), { directory }),
  homeDir: folder("home"),
  documentDir: folder("document"),
  desktopDir: folder("desktop"),
  downloadDir: folder("download"),
  pictureDir: folder("picture"),
  tempDir: folder("temp"),
  appDataDir: folder("app_data"),
  appConfigDir: folder("app_config"),
  appCacheDir: folder("app_cache"),
  join: (...paths: string[]) => invoke<string>(op("path", "join"), { paths }),
  resolve: (...paths: string[]) => invoke<string>(op("path", "resolve"), { paths }),
  normalize: (p: string) => invoke<string>(op("path", "normalize"), { path: p }),
  basename: (p: string, ext?: string) => invoke<string>(op("path", "basename"), { path: p, ext: ext ?? null }),
  dirname: (p: string) => invoke<string>(op("path", "dirname"), { path: p }),
  extname: (p: string) => invoke<string>(op("path", "extname"), { path: p }),
  isAbsolute: (p: string) => invoke<boolean>(op("path", "is_absolute"), { path: p }),
};

// ---- clipboard ------------------------------------------------------------------

export const clipboard: ClipboardService = {
  writeText: (text: string) => invoke<null>(op("clipboard", "write_text"), { text }),
};

// ---- the main window ----------------------------------------------------------

// Marks an element whose own background moves the window when dragged (the
// shell's script handles it; a double click there maximizes or restores).
export const DRAG_REGION_ATTRIBUTE = "data-tarnwick-drag-region";

const win = <T>(operation: string, args: Record<string, unknown> = {}) => invoke<T>(op("window", operation), args);

export const appWindow: WindowService = {
  label: "main",
  close: () => win<null>("close"),
  minimize: () => win<null>("minimize"),
  maximize: () => win<null>("maximize"),
  unmaximize: () => win<null>("unmaximize"),
  toggleMaximize: () => win<null>("toggle_maximize"),
  // Call from the handler of the pointer press that should move the window.
  startDragging: () => win<null>("start_dragging"),
  title: () => win<string>("title"),
  theme: () => win<"light" | "dark">("theme"),
  scaleFactor: () => win<number>("scale_factor"),
  innerPosition: () => win<PhysicalPosition>("inner_position"),
  outerPosition: () => win<PhysicalPosition>("outer_position"),
  innerSize: () => win<PhysicalSize>("inner_size"),
  outerSize: () => win<PhysicalSize>("outer_size"),
  cursorPosition: () => win<PhysicalPosition>("cursor_position"),
  availableMonitors: () => win<Monitor[]>("available_monitors"),
  currentMonitor: () => win<Monitor | null>("current_monitor"),
  primaryMonitor: () => win<Monitor | null>("primary_monitor"),
  monitorFromPoint: (x: number, y: number) => win<Monitor | null>("monitor_from_point", { x, y }),
  allWindows: () => win<string[]>("get_all_windows"),
  isAlwaysOnTop: () => win<boolean>("is_always_on_top"),
  isClosable: () => win<boolean>("is_closable"),
  isDecorated: () => win<boolean>("is_decorated"),
  isEnabled: () => win<boolean>("is_enabled"),
  isFocused: () => win<boolean>("is_focused"),
  isFullscreen: () => win<boolean>("is_fullscreen"),
  isMaximizable: () => win<boolean>("is_maximizable"),
  isMaximized: () => win<boolean>("is_maximized"),
  isMinimizable: () => win<boolean>("is_minimizable"),
  isMinimized: () => win<boolean>("is_minimized"),
  isResizable: () => win<boolean>("is_resizable"),
  isVisible: () => win<boolean>("is_visible"),
};

// ---- operating system ---------------------------------------------------------

export const os: PageOs = {
  // Known before the page runs: "linux", "windows" or "macos".
  platform: () => platformName(),
  arch: () => invoke<string>(op("os", "arch")),
  family: () => invoke<string>(op("os", "family")),
  type: () => invoke<string>(op("os", "os_type")),
  version: () => invoke<string>(op("os", "version")),
  exeExtension: () => invoke<string>(op("os", "exe_extension")),
  locale: () => invoke<string | null>(op("os", "locale")),
};

// ---- opener -----------------------------------------------------------------------

export const opener: OpenerService = {
  // Only mailto:, tel:, http: and https: addresses are let through.
  openUrl: (url: string) => invoke<null>(op("opener", "open_url"), { url }),
  revealItemInDir: (p: string) => invoke<null>(op("opener", "reveal_item_in_dir"), { path: p }),
};

// ---- application ------------------------------------------------------------------

export const app: PageApp = {
  getName: () => invoke<string>(op("app", "name")),
  getVersion: () => invoke<string>(op("app", "version")),
  getIdentifier: () => invoke<string>(op("app", "identifier")),
  getShellVersion: () => invoke<string>(op("app", "shell_version")),
};
