import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DeployError,
  login,
  runDeployment,
  serverUrl,
  type DeployReporter,
  type DeployStep,
  type Fetcher,
} from "./client";

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

type Answer = { status?: number; body?: string } | "hang" | "refuse";

// A fake server: answers each path from a queue (the last answer repeats) and
// records every request.
function fakeServer(answers: Record<string, Answer[]>) {
  const sent: Sent[] = [];
  const fetch: Fetcher = (url, init) => {
    const headers = Object.fromEntries(Object.entries((init.headers ?? {}) as Record<string, string>));
    sent.push({ url, method: init.method ?? "GET", headers, body: init.body });
    const path = new URL(url).pathname;
    const queue = answers[path] ?? [{ status: 404, body: "no" }];
    const answer = queue.length > 1 ? queue.shift()! : queue[0]!;
    if (answer === "refuse") return Promise.reject(new TypeError("Load failed"));
    if (answer === "hang") {
      return new Promise((_resolve, reject) => {
        init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      });
    }
    return Promise.resolve(new Response(answer.body ?? "", { status: answer.status ?? 200 }));
  };
  return { fetch, sent };
}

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
