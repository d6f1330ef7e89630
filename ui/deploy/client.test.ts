import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DeployError,
  MAX_ANSWER_BYTES,
  login,
  runDeployment,
  serverUrl,
  shownAddress,
  type DeployReporter,
  type DeployStep,
  type Fetcher,
} from "./client";

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
  redirect: RequestRedirect | undefined;
  cache: RequestCache | undefined;
}

// How the fetch in use hands over a redirect it does not follow: the web
// view's opaque answer, or the raw 3xx answer (as Node's fetch gives it).
type RedirectStyle = "opaque" | "raw";

type Answer =
  | { status?: number; body?: string }
  | { redirect: number }
  | { stream: ReadableStream<Uint8Array>; length?: number }
  | "hang"
  | "refuse";

// Where a redirect answer points: another host, which must never be asked.
const OTHER_HOST = "http://10.77.9.9:8880";

function opaqueRedirect(): Response {
  const response = new Response(null, { status: 200 });
  Object.defineProperties(response, { type: { value: "opaqueredirect" }, status: { value: 0 } });
  return response;
}

// A fake server: answers each path from a queue (the last answer repeats) and
// records every request. A redirect answer behaves as a web view's fetch
// does: followed to the other host unless the request says "manual" or
// "error", and the other host answers as the happy server would. A header
// value holding a line break fails the fetch with the web view's text, which
// quotes the value.
function fakeServer(answers: Record<string, Answer[]>, redirects: RedirectStyle = "opaque") {
  const sent: Sent[] = [];
  const fetch: Fetcher = (url, init) => {
    const headers = Object.fromEntries(Object.entries((init.headers ?? {}) as Record<string, string>));
    const broken = Object.entries(headers).find(([, value]) => /[\r\n]/.test(value));
    if (broken) return Promise.reject(new TypeError(`Header '${broken[0]}' has invalid value: '${broken[1]}'`));
    const { redirect, cache } = init;
    sent.push({ url, method: init.method ?? "GET", headers, body: init.body, redirect, cache });
    const path = new URL(url).pathname;
    const queue = answers[path] ?? [{ status: 404, body: "no" }];
    let answer = queue.length > 1 ? queue.shift()! : queue[0]!;
    if (typeof answer === "object" && "redirect" in answer) {
      const mode = init.redirect ?? "follow";
      if (mode === "error") return Promise.reject(new TypeError("redirect was not allowed"));
      if (mode === "manual") {
        return Promise.resolve(
          redirects === "opaque"
            ? opaqueRedirect()
            : new Response(null, { status: answer.redirect, headers: { Location: `${OTHER_HOST}${path}` } }),
        );
      }
      sent.push({
        url: `${OTHER_HOST}${path}`,
        method: init.method ?? "GET",
        headers,
        body: init.body,
        redirect: mode,
        cache,
      });
      answer = happy()[path as keyof ReturnType<typeof happy>].at(-1)!;
    }
    if (typeof answer === "object" && "stream" in answer) {
      const headers = answer.length === undefined ? undefined : { "Content-Length": String(answer.length) };
      return Promise.resolve(new Response(answer.stream, { status: 200, headers }));
    }
    if (answer === "refuse") return Promise.reject(new TypeError("Load failed"));
    if (answer === "hang") {
      return new Promise((_resolve, reject) => {
        init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      });
    }
    const plain = answer as { status?: number; body?: string };
    return Promise.resolve(new Response(plain.body ?? "", { status: plain.status ?? 200 }));
  };
  return { fetch, sent };
}

// A huge answer body (16 MiB of spaces by default), handed out in chunks as
// it is read; it counts what was read and whether the reader cancelled it.
function hugeBody(total = 16 * 1024 * 1024, chunkSize = 8192) {
  const seen = { bytes: 0, cancelled: false };
  const chunk = new Uint8Array(chunkSize).fill(0x20);
  const stream = new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (seen.bytes >= total) {
          controller.close();
          return;
        }
        seen.bytes += chunk.byteLength;
        controller.enqueue(chunk.slice());
      },
      cancel() {
        seen.cancelled = true;
      },
    },
    { highWaterMark: 0 },
  );
  return { stream, seen };
}

function bodyOf(text: string): ReadableStream<Uint8Array> {
  const bytes = new TextEncoder().encode(text);
  return new ReadableStream({
    start(controller) {
      // In pieces, as a network hands them over.
      for (let at = 0; at < bytes.length; at += 1000) controller.enqueue(bytes.slice(at, at + 1000));
      controller.close();
    },
  });
}

// A JSON text of exactly `size` bytes: the value padded with spaces.
const paddedJson = (value: unknown, size: number) => {
  const text = JSON.stringify(value);
  return text + " ".repeat(size - text.length);
};

const json = (value: unknown, status = 200) => ({ status, body: JSON.stringify(value) });
const BASE = "http://127.0.0.1:8880";
const FILE = new Uint8Array([0x54, 0x57, 0, 1, 2, 255]);

function recorder() {
  const rows: string[] = [];
  const errors: unknown[] = [];
  const reporter: DeployReporter = {
    begin: (step: DeployStep) => rows.push(`${step}...`),
    succeed: () => (rows[rows.length - 1] += " OK"),
    fail: (_step, error) => {
      errors.push(error);
      rows[rows.length - 1] += " ERROR";
    },
  };
  return { rows, errors, reporter };
}

const happy = () => ({
  "/api/auth": [json({ token: "t0k" })],
  "/api/tw": [{ status: 200 }],
  "/api/status/master": [json({ status: "RUNNING" }), json({ status: "RUNNING" }), json({ status: "NOT_INSTALLED" })],
  "/api/uninstall/master": [{ status: 200 }],
  "/api/install/master": [{ status: 204 }],
});

const run = (server: ReturnType<typeof fakeServer>, settings: { url?: unknown; password?: string } | undefined) => {
  const { rows, errors, reporter } = recorder();
  const sleeps: number[] = [];
  const done = runDeployment(settings as { url: string; password: string }, reporter, {
    fetch: server.fetch,
    readProjectFile: async () => FILE,
    sleep: async (ms) => void sleeps.push(ms),
    timeoutMs: 50,
  });
  return done.then((ok) => ({ ok, rows, errors, sleeps }));
};

afterEach(() => vi.restoreAllMocks());

describe("server addresses", () => {
  it.each([
    ["http://10.0.0.5:8880", "http://10.0.0.5:8880/api/auth"],
    ["https://zrv.example", "https://zrv.example/api/auth"],
    ["HTTP://host", "HTTP://host/api/auth"],
    // Appended as typed: a trailing slash gives two.
    ["http://host/", "http://host//api/auth"],
  ])("%s", (base, url) => expect(serverUrl(base, "/api/auth")).toBe(url));

  it.each([
    undefined,
    null,
    42,
    "",
    "10.0.0.5:8880",
    "localhost:8880",
    "/relative",
    "ftp://host",
    "file:///etc",
    "http:host",
    "javascript:alert(1)",
    " http://host",
    "http://",
  ])("refuses %j", (base) => expect(serverUrl(base, "/api/auth")).toBeNull());

  it("sends nothing, not even the password, to an address that is not absolute http(s)", async () => {
    for (const url of [undefined, "", "10.0.0.5:8880", "undefined"]) {
      const server = fakeServer(happy());
      const result = await run(server, url === undefined ? undefined : { url, password: "secret" });
      expect(result.ok).toBe(false);
      expect(result.rows).toEqual(["Connecting to server... ERROR"]);
      expect(server.sent).toEqual([]);
    }
  });
});

describe("login", () => {
  it("posts the password as JSON and gives the token", async () => {
    const server = fakeServer({ "/api/auth": [json({ token: "abc" })] });
    await expect(login(BASE, "pw", { fetch: server.fetch })).resolves.toBe("abc");
    expect(server.sent).toEqual([
      {
        url: `${BASE}/api/auth`,
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ password: "pw" }),
        redirect: "manual",
        cache: "no-store",
      },
    ]);
  });

  it.each<[string, Answer]>([
    ["a wrong password", json({ error: "wrong password" }, 401)],
    ["an empty token", json({ token: "" })],
    ["a token that is no text", json({ token: 7 })],
    ["an answer that is not JSON", { status: 200, body: "<html>" }],
    ["a refused connection", "refuse"],
    ["a server that never answers", "hang"],
  ])("fails on %s, and the error never holds the password", async (_what, answer) => {
    const server = fakeServer({ "/api/auth": [answer] });
    const error = await login(BASE, "hunter2-secret", { fetch: server.fetch, timeoutMs: 30 }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DeployError);
    expect(String((error as Error).message)).not.toContain("hunter2-secret");
  });

  it("names the bound when the server never answers", async () => {
    const server = fakeServer({ "/api/auth": ["hang"] });
    await expect(login(BASE, "pw", { fetch: server.fetch, timeoutMs: 30 })).rejects.toThrow("no answer within 30 ms");
  });
});

describe("a deployment", () => {
  it("logs in, uploads the bytes, uninstalls, polls until gone and installs", async () => {
    const server = fakeServer(happy());
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.ok).toBe(true);
    expect(result.rows).toEqual(["Connecting to server... OK", "Uploading files... OK", "Restarting service... OK"]);
    expect(server.sent.map((s) => `${s.method} ${new URL(s.url).pathname}`)).toEqual([
      "POST /api/auth",
      "PUT /api/tw",
      "GET /api/status/master",
      "PUT /api/uninstall/master",
      "GET /api/status/master",
      "GET /api/status/master",
      "PUT /api/install/master",
    ]);
    expect(result.sleeps).toEqual([1000, 1000]);
    const [, put, status, uninstall] = server.sent;
    expect(put!.headers).toEqual({ "Content-Type": "application/octet-stream", Authorization: "Bearer t0k" });
    expect(new Uint8Array(put!.body as ArrayBuffer)).toEqual(FILE);
    expect(status!.headers).toEqual({ "Content-Type": "application/json", Authorization: "Bearer t0k" });
    expect(uninstall!.headers).toEqual({ Authorization: "Bearer t0k" });
    expect(uninstall!.body).toBeUndefined();
  });

  it("asks the server itself every time: no request may be answered from the web view's cache", async () => {
    const server = fakeServer(happy());
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.ok).toBe(true);
    expect(server.sent).toHaveLength(7);
    expect(server.sent.map((s) => s.cache)).toEqual(Array<RequestCache>(7).fill("no-store"));
  });

  it("goes straight to install when the service is not running", async () => {
    const server = fakeServer({ ...happy(), "/api/status/master": [json({ status: "NOT_INSTALLED" })] });
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.ok).toBe(true);
    expect(server.sent.map((s) => new URL(s.url).pathname).slice(2)).toEqual([
      "/api/status/master",
      "/api/install/master",
    ]);
    expect(result.sleeps).toEqual([]);
  });

  it.each<[string, Record<string, Answer[]>, string[], number]>([
    ["a wrong password", { "/api/auth": [json({ error: "denied" }, 401)] }, ["Connecting to server... ERROR"], 1],
    [
      "an upload refused with 413",
      { "/api/tw": [{ status: 413 }] },
      ["Connecting to server... OK", "Uploading files... ERROR"],
      2,
    ],
    [
      "an upload failing with 500",
      { "/api/tw": [{ status: 500 }] },
      ["Connecting to server... OK", "Uploading files... ERROR"],
      2,
    ],
    [
      "a status that is not JSON",
      { "/api/status/master": [{ body: "oops" }] },
      ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"],
      3,
    ],
    [
      "an uninstall failing with 500",
      { "/api/uninstall/master": [{ status: 500 }] },
      ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"],
      4,
    ],
    [
      "an install failing with 500",
      { "/api/status/master": [json({ status: "NOT_INSTALLED" })], "/api/install/master": [{ status: 500 }] },
      ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"],
      4,
    ],
    [
      "a service that never stops",
      { "/api/status/master": [json({ status: "RUNNING" })] },
      ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"],
      9,
    ],
    [
      "an upload that never answers",
      { "/api/tw": ["hang"] },
      ["Connecting to server... OK", "Uploading files... ERROR"],
      2,
    ],
  ])("stops at the failing step on %s", async (_what, overrides, rows, requests) => {
    const server = fakeServer({ ...happy(), ...overrides });
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.ok).toBe(false);
    expect(result.rows).toEqual(rows);
    expect(server.sent).toHaveLength(requests);
    expect(result.errors).toHaveLength(1);
  });

  it("polls five times, a second apart, before giving up on a running service", async () => {
    const server = fakeServer({ ...happy(), "/api/status/master": [json({ status: "RUNNING" })] });
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.sleeps).toEqual([1000, 1000, 1000, 1000, 1000]);
    expect(server.sent.filter((s) => s.url.endsWith("/api/install/master"))).toEqual([]);
  });

  it("fails the upload step when the saved file cannot be read", async () => {
    const server = fakeServer(happy());
    const { reporter, rows } = recorder();
    const ok = await runDeployment({ url: BASE, password: "pw" }, reporter, {
      fetch: server.fetch,
      readProjectFile: () => Promise.reject(new Error("gone")),
    });
    expect(ok).toBe(false);
    expect(rows).toEqual(["Connecting to server... OK", "Uploading files... ERROR"]);
    expect(server.sent).toHaveLength(1);
  });
});

describe("what error texts show", () => {
  it.each([
    ["http://user:secret@10.0.0.5:8880/api/auth", "http://10.0.0.5:8880/api/auth"],
    ["http://:secret@host/api/tw", "http://host/api/tw"],
    ["http://user@host/api/tw", "http://host/api/tw"],
    ["HTTPS://user:secret@Host:443/api/tw", "https://host/api/tw"],
    // The last "@" ends the user-info; one in the path is the path's.
    ["http://us@er:sec@ret@host/api/auth", "http://host/api/auth"],
    ["http://user:secret@host/a@b", "http://host/a@b"],
    // Without user-info, the address as typed.
    ["http://10.0.0.5:8880//api/auth", "http://10.0.0.5:8880//api/auth"],
    ["not a url", "(an address that is not a URL)"],
  ])("%s as %s", (url, shown) => expect(shownAddress(url)).toBe(shown));

  it("sends nothing to an address with a user name or password, and names it without them", async () => {
    for (const url of ["http://user:secret@127.0.0.1:8880", "http://:secret@127.0.0.1:8880"]) {
      const server = fakeServer(happy());
      const result = await run(server, { url, password: "pw" });
      expect(result.rows).toEqual(["Connecting to server... ERROR"]);
      expect(server.sent).toEqual([]);
      const text = String((result.errors[0] as Error).message);
      expect(text).toContain("http://127.0.0.1:8880/api/auth");
      expect(text).not.toContain("secret");
      const checked = await login(url, "pw", { fetch: server.fetch }).catch((e: unknown) => e);
      expect(String((checked as Error).message)).not.toContain("secret");
    }
  });

  it("does not repeat the web view's text of a token that is no header value", async () => {
    const token = "tok-4a1c\r\nX-Other: tok-9f2e";
    const server = fakeServer({ ...happy(), "/api/auth": [json({ token })] });
    const result = await run(server, { url: BASE, password: "pw" });
    expect(result.rows).toEqual(["Connecting to server... OK", "Uploading files... ERROR"]);
    const text = String((result.errors[0] as Error).message);
    expect(text).toBe(`PUT ${BASE}/api/tw: the request failed without an answer`);
  });

  it.each<[string, Answer]>([
    ["a refused connection", "refuse"],
    ["a server that never answers", "hang"],
    ["an answer that is not JSON", { body: "<html>" }],
    ["a status of 500", { status: 500, body: "tok-secret" }],
    ["a redirect", { redirect: 308 }],
  ])("describes %s by the address and the status only", async (_what, answer) => {
    const server = fakeServer({ ...happy(), "/api/status/master": [answer] });
    const result = await run(server, { url: BASE, password: "pw-secret" });
    expect(result.rows.at(-1)).toBe("Restarting service... ERROR");
    const text = String((result.errors[0] as Error).message);
    expect(text.startsWith(`GET ${BASE}/api/status/master: `)).toBe(true);
    expect(text).not.toMatch(/t0k|pw-secret|Load failed|aborted/);
  });
});

describe("redirects", () => {
  const atLogin = ["Connecting to server... ERROR"];
  const atUpload = ["Connecting to server... OK", "Uploading files... ERROR"];
  const atRestart = ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"];
  const steps: [path: string, rows: string[]][] = [
    ["/api/auth", atLogin],
    ["/api/tw", atUpload],
    ["/api/status/master", atRestart],
    ["/api/uninstall/master", atRestart],
    ["/api/install/master", atRestart],
  ];
  const cases = steps.flatMap(([path, rows]) =>
    [301, 302, 303, 307, 308].flatMap((status) =>
      (["opaque", "raw"] as const).map((style) => [path, status, style, rows] as const),
    ),
  );

  it.each(cases)(
    "a %s answer %d (%s) fails its step and nothing goes to the other host",
    async (path, status, style, rows) => {
      // The first status answers RUNNING, so that uninstall and install are asked too.
      const server = fakeServer({ ...happy(), [path]: [{ redirect: status }] }, style);
      const result = await run(server, { url: BASE, password: "pw" });
      expect(result.ok).toBe(false);
      expect(result.rows).toEqual(rows);
      expect(server.sent.filter((s) => s.url.startsWith(OTHER_HOST))).toEqual([]);
      expect(server.sent.every((s) => s.redirect === "manual")).toBe(true);
      expect(String((result.errors[0] as Error).message)).toContain("redirect");
    },
  );

  it("sends the password to no other host when the login is redirected", async () => {
    const server = fakeServer({ "/api/auth": [{ redirect: 307 }] });
    await expect(login(BASE, "hunter2-secret", { fetch: server.fetch })).rejects.toThrow(DeployError);
    expect(server.sent.map((s) => s.url)).toEqual([`${BASE}/api/auth`]);
  });
});

describe("the size of an answer", () => {
  it.each([
    ["/api/auth", ["Connecting to server... ERROR"]],
    ["/api/tw", ["Connecting to server... OK", "Uploading files... ERROR"]],
    ["/api/status/master", ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"]],
    ["/api/install/master", ["Connecting to server... OK", "Uploading files... OK", "Restarting service... ERROR"]],
  ])("a huge %s answer is cancelled once over the bound and fails its step", async (path, rows) => {
    const huge = hugeBody();
    const answers: Record<string, Answer[]> = {
      ...happy(),
      "/api/status/master": [json({ status: "NOT_INSTALLED" })],
      [path]: [{ stream: huge.stream }],
    };
    const result = await run(fakeServer(answers), { url: BASE, password: "pw" });
    expect(result.ok).toBe(false);
    expect(result.rows).toEqual(rows);
    expect(String((result.errors[0] as Error).message)).toContain(`larger than ${MAX_ANSWER_BYTES} bytes`);
    expect(huge.seen.cancelled).toBe(true);
    expect(huge.seen.bytes).toBeLessThanOrEqual(MAX_ANSWER_BYTES + 8192);
  });

  it("refuses an answer whose length is over the bound before reading it", async () => {
    const huge = hugeBody();
    const server = fakeServer({ "/api/auth": [{ stream: huge.stream, length: 16 * 1024 * 1024 }] });
    await expect(login(BASE, "pw", { fetch: server.fetch })).rejects.toThrow(`larger than ${MAX_ANSWER_BYTES} bytes`);
    expect(huge.seen.bytes).toBe(0);
    expect(huge.seen.cancelled).toBe(true);
  });

  it.each([
    [MAX_ANSWER_BYTES, true],
    [MAX_ANSWER_BYTES + 1, false],
  ])("takes a login answer of %d bytes: %s", async (size, taken) => {
    const server = fakeServer({ "/api/auth": [{ stream: bodyOf(paddedJson({ token: "big" }, size)) }] });
    const answer = login(BASE, "pw", { fetch: server.fetch });
    if (taken) await expect(answer).resolves.toBe("big");
    else await expect(answer).rejects.toThrow(`larger than ${MAX_ANSWER_BYTES} bytes`);
  });
});
