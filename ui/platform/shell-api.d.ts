// The globals that the native shell installs in the page before any page
// script runs, typed once:
//   window.__tarnwick            the command bridge (src/shell/gtk/bridge.js);
//   window.__TARNWICK_SHELL__    the shell's global script interface, one
//                                frozen member per service
//                                (src/shell/services/scripts/*.js).
// The page's own typed clients (the bridge wrapper and the services client)
// are declared against these types and send the same calls as the globals;
// shell-api.test.ts runs the scripts beside the clients and checks that,
// apart from the differences written down here:
//   - app.getBundleType exists only on the global (PageApp leaves it out);
//   - the global's os answers arch, family, type, version, exeExtension and
//     eol at once from facts the shell gave the script (OsService), while the
//     page's client asks the shell each time and has no eol (PageOs);
//   - the global's clipboard, dialog, opener and path turn their arguments
//     into texts (String(...)); the page's client passes them as given.

export type Unlisten = () => void;

export interface NativeBridge {
  // Calls a named native command or shell operation. Resolves with its JSON
  // result, rejects with its error text (a string).
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  // The same, with one more argument `key`: the text that `parts` make
  // together (no part ending between the halves of a surrogate pair). The
  // text goes to the shell ahead of the call, in slices, so that neither
  // side converts or copies it whole on its main thread.
  invokeWithText(name: string, args: Record<string, unknown>, key: string, parts: readonly string[]): Promise<unknown>;
  // Subscribes to a native event; the handler gets the event's payload.
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  // The platform's name ("linux", "windows", "macos"), known before the page runs.
  readonly platform: string;
}

// ---- key-value store -----------------------------------------------------------

export interface StoreOptions {
  defaults?: Record<string, unknown>;
  // Write the file after every change (otherwise only on save and at exit).
  autoSave?: boolean;
}

export interface Store {
  readonly path: string;
  readonly get: <T = unknown>(key: string) => Promise<T | undefined>;
  readonly set: (key: string, value: unknown) => Promise<void>;
  readonly has: (key: string) => Promise<boolean>;
  readonly delete: (key: string) => Promise<boolean>;
  readonly clear: () => Promise<void>;
  readonly reset: () => Promise<void>;
  readonly keys: () => Promise<string[]>;
  readonly values: () => Promise<unknown[]>;
  readonly entries: () => Promise<[string, unknown][]>;
  readonly length: () => Promise<number>;
  readonly reload: () => Promise<void>;
  readonly save: () => Promise<void>;
}

export interface StoreService {
  // Opens a store file of the application's data folder ("store.json").
  readonly load: (path: string, options?: StoreOptions) => Promise<Store>;
  readonly getStore: (path: string) => Promise<Store | null>;
}

// ---- dialogs ----------------------------------------------------------------

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  recursive?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface MessageDialogOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface DialogService {
  // The chosen path (a list with `multiple`), or null when cancelled. The
  // choice is added to the file-access scope.
  readonly open: (options?: OpenDialogOptions) => Promise<string | string[] | null>;
  readonly save: (options?: SaveDialogOptions) => Promise<string | null>;
  // A text in place of the options is the title.
  readonly ask: (message: string, options?: MessageDialogOptions | string) => Promise<boolean>;
  readonly confirm: (message: string, options?: MessageDialogOptions | string) => Promise<boolean>;
  readonly message: (message: string, options?: MessageDialogOptions | string) => Promise<null>;
}

// ---- file system (inside the file-access scope) ----------------------------

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface FsService {
  readonly exists: (path: string) => Promise<boolean>;
  // The file's bytes, fetched from a one-time address rather than carried
  // through the bridge as a list of numbers (much faster for large files).
  readonly readFile: (path: string) => Promise<Uint8Array>;
  readonly readTextFile: (path: string) => Promise<string>;
  readonly readTextFileLines: (path: string) => Promise<string[]>;
  readonly mkdir: (path: string, options?: { recursive?: boolean }) => Promise<null>;
  readonly readDir: (path: string) => Promise<DirEntry[]>;
}

// ---- paths ------------------------------------------------------------------

export type KnownFolder =
  | "home"
  | "document"
  | "desktop"
  | "download"
  | "picture"
  | "music"
  | "video"
  | "public"
  | "template"
  | "data"
  | "config"
  | "cache"
  | "temp"
  | "app_data"
  | "app_config"
  | "app_cache"
  | "app_local_data";

export interface PathService {
  readonly sep: string;
  readonly delimiter: string;
  readonly resolveDirectory: (directory: KnownFolder) => Promise<string>;
  readonly homeDir: () => Promise<string>;
  readonly documentDir: () => Promise<string>;
  readonly desktopDir: () => Promise<string>;
  readonly downloadDir: () => Promise<string>;
  readonly pictureDir: () => Promise<string>;
  readonly tempDir: () => Promise<string>;
  readonly appDataDir: () => Promise<string>;
  readonly appConfigDir: () => Promise<string>;
  readonly appCacheDir: () => Promise<string>;
  readonly join: (...paths: string[]) => Promise<string>;
  readonly resolve: (...paths: string[]) => Promise<string>;
  readonly normalize: (path: string) => Promise<string>;
  readonly basename: (path: string, ext?: string) => Promise<string>;
  readonly dirname: (path: string) => Promise<string>;
  readonly extname: (path: string) => Promise<string>;
  readonly isAbsolute: (path: string) => Promise<boolean>;
}

// ---- clipboard ------------------------------------------------------------------

export interface ClipboardService {
  // Reading the clipboard is not granted.
  readonly writeText: (text: string) => Promise<null>;
}

// ---- the main window ----------------------------------------------------------

export interface PhysicalPosition {
  x: number;
  y: number;
}
export interface PhysicalSize {
  width: number;
  height: number;
}
export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  work_area: { position: PhysicalPosition; size: PhysicalSize };
  scale_factor: number;
}

export interface WindowService {
  readonly label: string;
  readonly close: () => Promise<null>;
  readonly minimize: () => Promise<null>;
  readonly maximize: () => Promise<null>;
  readonly unmaximize: () => Promise<null>;
  readonly toggleMaximize: () => Promise<null>;
  // Call from the handler of the pointer press that should move the window.
  readonly startDragging: () => Promise<null>;
  readonly title: () => Promise<string>;
  readonly theme: () => Promise<"light" | "dark">;
  readonly scaleFactor: () => Promise<number>;
  readonly innerPosition: () => Promise<PhysicalPosition>;
  readonly outerPosition: () => Promise<PhysicalPosition>;
  readonly innerSize: () => Promise<PhysicalSize>;
  readonly outerSize: () => Promise<PhysicalSize>;
  readonly cursorPosition: () => Promise<PhysicalPosition>;
  readonly availableMonitors: () => Promise<Monitor[]>;
  readonly currentMonitor: () => Promise<Monitor | null>;
  readonly primaryMonitor: () => Promise<Monitor | null>;
  readonly monitorFromPoint: (x: number, y: number) => Promise<Monitor | null>;
  readonly allWindows: () => Promise<string[]>;
  readonly isAlwaysOnTop: () => Promise<boolean>;
  readonly isClosable: () => Promise<boolean>;
  readonly isDecorated: () => Promise<boolean>;
  readonly isEnabled: () => Promise<boolean>;
  readonly isFocused: () => Promise<boolean>;
  readonly isFullscreen: () => Promise<boolean>;
  readonly isMaximizable: () => Promise<boolean>;
  readonly isMaximized: () => Promise<boolean>;
  readonly isMinimizable: () => Promise<boolean>;
  readonly isMinimized: () => Promise<boolean>;
  readonly isResizable: () => Promise<boolean>;
  readonly isVisible: () => Promise<boolean>;
}

// ---- operating system ---------------------------------------------------------

// The global's: facts known before the page runs, answered at once; the
// locale is asked for each time.
export interface OsService {
  // "linux", "windows" or "macos".
  readonly platform: () => string;
  readonly arch: () => string;
  readonly family: () => string;
  readonly type: () => string;
  readonly version: () => string;
  readonly exeExtension: () => string;
  readonly eol: () => string;
  readonly locale: () => Promise<string | null>;
}

// The page's client: the platform known before the page runs, every other
// fact asked of the shell.
export interface PageOs {
  readonly platform: () => string;
  readonly arch: () => Promise<string>;
  readonly family: () => Promise<string>;
  readonly type: () => Promise<string>;
  readonly version: () => Promise<string>;
  readonly exeExtension: () => Promise<string>;
  readonly locale: () => Promise<string | null>;
}

// ---- opener -----------------------------------------------------------------------

export interface OpenerService {
  // Only mailto:, tel:, http: and https: addresses are let through.
  readonly openUrl: (url: string) => Promise<null>;
  readonly revealItemInDir: (path: string) => Promise<null>;
}

// ---- application ------------------------------------------------------------------

export interface AppService {
  readonly getName: () => Promise<string>;
  readonly getVersion: () => Promise<string>;
  readonly getIdentifier: () => Promise<string>;
  readonly getShellVersion: () => Promise<string>;
  readonly getBundleType: () => Promise<string>;
}

export type PageApp = Omit<AppService, "getBundleType">;

// ---- the whole interface ------------------------------------------------------------

export interface TarnwickShell {
  readonly store: StoreService;
  readonly dialog: DialogService;
  readonly fs: FsService;
  readonly path: PathService;
  readonly clipboard: ClipboardService;
  readonly window: WindowService;
  readonly os: OsService;
  readonly opener: OpenerService;
  readonly app: AppService;
}

declare global {
  interface Window {
    __tarnwick?: NativeBridge;
    __TARNWICK_SHELL__?: TarnwickShell;
  }
}
