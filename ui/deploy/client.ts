// The deployment server's client: the five requests, their addresses, and the
// deployment run that strings them together. Plain functions over an injected
// fetch, timers and file reader, so nothing here touches the page.
//
// Every request is bounded by `REQUEST_TIMEOUT_MS` (connection, answer and
// body together): a server that takes the connection and never answers fails
// the step instead of leaving its button disabled. An address that is not an
// absolute http(s) URL fails before anything is sent, so the password never
// goes to "undefined/api/auth" or to a path relative to the page's origin.
//
// No request follows a redirect: the password and the project file go only to
// the address the user saved, so a redirect answer fails its step and nothing
// is sent to the host it names. Every answer's body is read as a stream and
// bounded by `MAX_ANSWER_BYTES`; a longer one is cancelled and fails its step
// (a JSON answer of this protocol takes a few hundred bytes).
//
// No request uses the web view's HTTP cache (`cache: "no-store"`): an answer
// the server marks as cacheable (`Cache-Control: max-age`, a bare
// `Last-Modified`, a 301 or 308) would otherwise be replayed from the cache,
// kept on disk across runs, without asking the server again, so a status poll
// would never see the service stop and a redirect would fail every later
// deployment.
//
// Error texts describe the address (without any user name or password in it)
// and the HTTP status only: neither the password nor a token is ever part of
// one, and the web view's own error texts, which may quote a header such as
// the token's, are not repeated.

export const REQUEST_TIMEOUT_MS = 10_000;
export const MAX_ANSWER_BYTES = 64 * 1024;
export const STATUS_POLL_COUNT = 5;
export const STATUS_POLL_INTERVAL_MS = 1000;

export const AUTH_PATH = "/api/auth";
export const UPLOAD_PATH = "/api/tw";
export const STATUS_PATH = "/api/status/master";
export const UNINSTALL_PATH = "/api/uninstall/master";
export const INSTALL_PATH = "/api/install/master";

export const STATUS_RUNNING = "RUNNING";
export const STATUS_NOT_INSTALLED = "NOT_INSTALLED";

export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

export interface ClientOptions {
  fetch?: Fetcher;
  timeoutMs?: number;
}

export interface ServerSettings {
  url: string;
  password: string;
}

export class DeployError extends Error {
  override name = "DeployError";
}

// The request address: `path` appended to the base as typed. Null unless the
// base is an absolute http: or https: URL with a host.
export function serverUrl(base: unknown, path: string): string | null {
  if (typeof base !== "string") return null;
  const text = base.trim();
  if (text === "" || text !== base) return null;
  let parsed: URL;
  try {
    // The base must stand as an address of its own, not only once the path
    // is appended ("http://" + "/api/auth" would name the host "api").
    parsed = new URL(base);
    new URL(base + path);
  } catch {
    return null;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return null;
  if (parsed.hostname === "") return null;
  // "http:foo" parses as an absolute URL with host "foo"; only "scheme://"
  // counts as typed with its host.
  if (!/^https?:\/\//i.test(base)) return null;
  return base + path;
}

// The address as error texts show it: without the user name and password
// that an address like "http://user:secret@host" holds.
export function shownAddress(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return "(an address that is not a URL)";
  }
  if (parsed.username === "" && parsed.password === "") return url;
  parsed.username = "";
  parsed.password = "";
  return parsed.href;
}

function requireUrl(base: unknown, path: string): string {
  const url = serverUrl(base, path);
  if (url === null) throw new DeployError("the deployment server's address is not an absolute http(s) URL");
  // The web view's fetch refuses such an address before sending anything;
  // said here in words of our own.
  const parsed = new URL(url);
  if (parsed.username !== "" || parsed.password !== "") {
    throw new DeployError(`${shownAddress(url)}: an address that holds a user name or password is not used`);
  }
  return url;
}

// One request with its bound; `read` consumes the body before the bound runs
// out, and gets the request as texts name it. A fetch failure and a time-out
// both become a DeployError.
async function send<T>(
  url: string,
  init: RequestInit,
  options: ClientOptions,
  read: (response: Response, what: string) => Promise<T>,
): Promise<T> {
  const fetcher = options.fetch ?? ((u: string, i: RequestInit) => fetch(u, i));
  const timeoutMs = options.timeoutMs ?? REQUEST_TIMEOUT_MS;
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, timeoutMs);
  const what = `${init.method ?? "GET"} ${shownAddress(url)}`;
  let status: number | undefined;
  try {
    const response = await fetcher(url, {
      ...init,
      cache: "no-store",
      redirect: "manual",
      signal: controller.signal,
    });
    status = response.status;
    refuseRedirect(response, what);
    return await read(response, what);
  } catch (error) {
    if (timedOut) throw new DeployError(`${what}: no answer within ${timeoutMs} ms`);
    if (error instanceof DeployError) throw error;
    // The failure's own text is not repeated: the web view's may quote a
    // header (the token) or the address as typed.
    throw new DeployError(
      status === undefined
        ? `${what}: the request failed without an answer`
        : `${what}: the answer (HTTP ${status}) broke off`,
    );
  } finally {
    clearTimeout(timer);
  }
}

// The statuses a fetch would follow to the `Location` they name.
const REDIRECT_STATUSES: ReadonlySet<number> = new Set([301, 302, 303, 307, 308]);

// With `redirect: "manual"` the web view hands a redirect over as an opaque
// answer (type "opaqueredirect", status 0) instead of following it; a fetch
// that gives the raw answer shows it by its status.
function refuseRedirect(response: Response, what: string): void {
  if (response.type === "opaqueredirect" || REDIRECT_STATUSES.has(response.status)) {
    void response.body?.cancel().catch(() => {});
    throw new DeployError(`${what}: the server answered with a redirect, which is not followed`);
  }
}

// The answer's body, read chunk by chunk; cancelled and refused as soon as it
// holds more than `MAX_ANSWER_BYTES` (or says so in its Content-Length).
export async function readBounded(response: Response, what: string): Promise<Uint8Array> {
  const tooLarge = () => new DeployError(`${what}: the answer is larger than ${MAX_ANSWER_BYTES} bytes`);
  const body = response.body;
  const declared = Number(response.headers.get("Content-Length") ?? "");
  if (Number.isFinite(declared) && declared > MAX_ANSWER_BYTES) {
    void body?.cancel().catch(() => {});
    throw tooLarge();
  }
  if (body === null) return new Uint8Array(0);
  const reader = body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > MAX_ANSWER_BYTES) {
      void reader.cancel().catch(() => {});
      throw tooLarge();
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return bytes;
}

async function readJson(response: Response, what: string): Promise<unknown> {
  const text = new TextDecoder().decode(await readBounded(response, what));
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new DeployError(`${what}: the answer (HTTP ${response.status}) is not JSON`);
  }
}

function field(value: unknown, name: string): unknown {
  return typeof value === "object" && value !== null ? (value as Record<string, unknown>)[name] : undefined;
}

// Logs in; resolves with the token.
export function login(base: unknown, password: string, options: ClientOptions = {}): Promise<string> {
  let url: string;
  try {
    url = requireUrl(base, AUTH_PATH);
  } catch (error) {
    return Promise.reject(error);
  }
  return send(
    url,
    { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ password }) },
    options,
    async (response, what) => {
      const token = field(await readJson(response, what), "token");
      if (typeof token !== "string" || token === "") {
        throw new DeployError(`${what}: the answer (HTTP ${response.status}) holds no token`);
      }
      return token;
    },
  );
}

// A PUT whose success is an HTTP status below 400.
function put(url: string, headers: Record<string, string>, body: BodyInit | undefined, options: ClientOptions) {
  return send(url, { method: "PUT", headers, body }, options, async (response, what) => {
    // The body is read so that the time and size bounds cover the whole answer.
    await readBounded(response, what);
    if (response.status >= 400) throw new DeployError(`${what}: HTTP ${response.status}`);
  });
}

const bearer = (token: string) => `Bearer ${token}`;

export async function upload(base: unknown, token: string, bytes: Uint8Array, options: ClientOptions = {}) {
  const url = requireUrl(base, UPLOAD_PATH);
  // A copy in a buffer of its own: the body is exactly these bytes.
  const body = new Uint8Array(bytes).buffer;
  await put(url, { "Content-Type": "application/octet-stream", Authorization: bearer(token) }, body, options);
}

// The service's status text; "" when the answer has none.
export async function readStatus(base: unknown, token: string, options: ClientOptions = {}): Promise<string> {
  const url = requireUrl(base, STATUS_PATH);
  return send(
    url,
    { method: "GET", headers: { "Content-Type": "application/json", Authorization: bearer(token) } },
    options,
    async (response, what) => {
      const status = field(await readJson(response, what), "status");
      return typeof status === "string" ? status : "";
    },
  );
}

export async function uninstall(base: unknown, token: string, options: ClientOptions = {}) {
  await put(requireUrl(base, UNINSTALL_PATH), { Authorization: bearer(token) }, undefined, options);
}

export async function install(base: unknown, token: string, options: ClientOptions = {}) {
  await put(requireUrl(base, INSTALL_PATH), { Authorization: bearer(token) }, undefined, options);
}

// ---- the deployment run ------------------------------------------------------------

export const DEPLOY_STEPS = ["Connecting to server", "Uploading files", "Restarting service"] as const;
export type DeployStep = (typeof DEPLOY_STEPS)[number];

export interface DeployReporter {
  begin(step: DeployStep): void;
  succeed(step: DeployStep): void;
  fail(step: DeployStep, error: unknown): void;
}

export interface DeployOptions extends ClientOptions {
  // Reads the saved project file's bytes.
  readProjectFile(): Promise<Uint8Array>;
  sleep?: (ms: number) => Promise<void>;
  pollCount?: number;
  pollIntervalMs?: number;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// Stops a running service, waits until it reports it is gone, installs it.
async function restartService(base: string, token: string, options: DeployOptions): Promise<void> {
  const status = await readStatus(base, token, options);
  if (status === STATUS_RUNNING) {
    await uninstall(base, token, options);
    const sleep = options.sleep ?? wait;
    const polls = options.pollCount ?? STATUS_POLL_COUNT;
    let gone = false;
    for (let poll = 0; poll < polls && !gone; poll++) {
      await sleep(options.pollIntervalMs ?? STATUS_POLL_INTERVAL_MS);
      gone = (await readStatus(base, token, options)) === STATUS_NOT_INSTALLED;
    }
    if (!gone) throw new DeployError(`the service still runs after ${polls} status polls`);
  }
  await install(base, token, options);
}

// Logs in with the saved settings, uploads the saved file and reinstalls the
// service, one reported step after the other; the first failure ends the
// run. Resolves true when every step succeeded.
export async function runDeployment(
  server: Partial<ServerSettings> | undefined,
  reporter: DeployReporter,
  options: DeployOptions,
): Promise<boolean> {
  const base = server?.url;
  let token = "";
  const steps: readonly [DeployStep, () => Promise<void>][] = [
    [
      "Connecting to server",
      async () => {
        token = await login(base, typeof server?.password === "string" ? server.password : "", options);
      },
    ],
    ["Uploading files", async () => upload(base, token, await options.readProjectFile(), options)],
    ["Restarting service", async () => restartService(base as string, token, options)],
  ];
  for (const [step, act] of steps) {
    reporter.begin(step);
    try {
      await act();
    } catch (error) {
      reporter.fail(step, error);
      return false;
    }
    reporter.succeed(step);
  }
  return true;
}
