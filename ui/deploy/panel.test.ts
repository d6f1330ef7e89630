import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ProjectDocument } from "../project/document";
import { emptyFloor } from "../project/samples";

// Every test loads the panel's modules afresh; on a loaded machine that alone
// can take seconds.
vi.setConfig({ testTimeout: 30_000 });

const FILE_BYTES = new Uint8Array([1, 2, 3, 250, 0, 7]);

interface FakeHistory {
  needSaveFirst: () => boolean;
  save: ReturnType<typeof vi.fn>;
}

function makeDocument(fields: Partial<ProjectDocument> = {}): ProjectDocument {
  const floor = (id: string, name: string, macs: string[]) =>
    emptyFloor(id, {
      name,
      locators: macs.map((mac, i) => ({
        id: `${id}l${i}`,
        name: "L",
        model: "LX210-M2",
        mac,
        locked: false,
        position: { x: 0, y: 0, z: 3 },
        angles: { yaw: 0, pitch: 0, roll: 0 },
      })),
    });
  return {
    id: "p",
    name: "Site",
    floors: [floor("f1", "<b>Ground</b>", ["", "aa:bb", ""]), floor("f2", "Roof", [])],
    ...fields,
  } as ProjectDocument;
}

// Fresh modules per test: the panel and the bus live as long as a page.
async function load(document: ProjectDocument, options: { filePath?: string; dirty?: boolean } = {}) {
  vi.resetModules();
  const readFile = vi.fn(async (_path: string) => FILE_BYTES);
  vi.doMock("../platform/services", () => ({ fs: { readFile } }));
  // The open project and its history, as the editor and the history give them.
  const open: { project: unknown; history: unknown } = { project: undefined, history: undefined };
  vi.doMock("../editor/current-project", () => ({
    getProject: () => open.project,
    getOpenProject: () => (open.project ? { project: open.project, history: open.history } : undefined),
  }));
  vi.doMock("../project/history", () => ({ getHistory: () => open.history }));
  const current = {
    set(project: unknown, history: unknown): void {
      open.project = project;
      open.history = history;
    },
  };
  const events = await import("../platform/events");
  const panelModule = await import("./panel");
  const actions = await import("./actions");
  const project = { twData: document, filePath: options.filePath ?? "/work/site.tw" };
  let dirty = options.dirty ?? false;
  const history: FakeHistory = {
    needSaveFirst: () => project.filePath === "" || dirty,
    save: vi.fn(async () => {
      dirty = false;
      if (project.filePath === "") project.filePath = "/work/new.tw";
      return true;
    }),
  };
  current.set(project, history);
  const edits: unknown[] = [];
  events.eventBus.on(events.AppEvents.TITLEBAR_EDIT, (...[kind]) => edits.push(kind));
  const panel = panelModule.initDeployPanel();
  const show = () => events.emitAppEvent(events.AppEvents.SIDEBAR_SELECT, "sidebar-item-deploy");
  const $ = <T extends HTMLElement = HTMLInputElement>(css: string) => panel.querySelector<T>(css)!;
  // What a save that wrote the file leaves: no unsaved changes.
  const markSaved = () => {
    dirty = false;
  };
  return { panel, project, history, edits, show, $, actions, readFile, events, current, markSaved };
}

// A history whose saves wait until the test lets each one end, as a save of
// a large project does; each save writes the project text as it stood when
// the save began to `disk` (and calls `written` then).
function slowSaves(
  project: { twData: ProjectDocument; filePath: string },
  history: FakeHistory,
  written: () => void = () => {},
) {
  const disk = { text: JSON.stringify(project.twData), saveAs: 0 };
  const waiting: ((ok: boolean) => void)[] = [];
  history.save.mockImplementation(() => {
    if (project.filePath === "") disk.saveAs += 1;
    const text = JSON.stringify(project.twData);
    return new Promise<boolean>((resolve) => {
      waiting.push((ok) => {
        if (ok) {
          disk.text = text;
          if (project.filePath === "") project.filePath = "/work/new.tw";
          written();
        }
        resolve(ok);
      });
    });
  });
  // Ends the oldest save still running, once one is.
  const finish = async (ok = true) => {
    await vi.waitFor(() => expect(waiting.length).toBeGreaterThan(0));
    waiting.shift()!(ok);
  };
  return { disk, waiting, finish };
}

type Route = (init: RequestInit) => { status?: number; body?: string } | Promise<{ status?: number; body?: string }>;

function stubServer(routes: Record<string, Route>) {
  const sent: { url: string; init: RequestInit }[] = [];
  const fetch = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    const route = routes[new URL(url).pathname];
    const answer = route ? await route(init) : { status: 404 };
    return new Response(answer.body ?? "", { status: answer.status ?? 200 });
  });
  vi.stubGlobal("fetch", fetch);
  return sent;
}

const okServer = () => ({
  "/api/auth": () => ({ body: JSON.stringify({ token: "tk" }) }),
  "/api/tw": () => ({ status: 201 }),
  "/api/status/master": () => ({ body: JSON.stringify({ status: "NOT_INSTALLED" }) }),
  "/api/install/master": () => ({ status: 200 }),
});

beforeEach(() => {
  document.body.replaceChildren();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.doUnmock("../platform/services");
  vi.doUnmock("../editor/current-project");
  vi.doUnmock("../project/history");
  vi.restoreAllMocks();
});

describe("showing the panel", () => {
  it("lies behind the drawing, inert, until Deploy is chosen, and goes back for any other item", async () => {
    const { panel, show, edits, events } = await load(makeDocument());
    expect(panel.classList.contains("z-0")).toBe(true);
    expect(panel.inert).toBe(true);
    show();
    expect(panel.classList.contains("z-0")).toBe(false);
    expect(panel.inert).toBe(false);
    expect(edits).toEqual(["deploy"]);
    events.emitAppEvent(events.AppEvents.SIDEBAR_SELECT, "sidebar-item-devices");
    expect(panel.classList.contains("z-0")).toBe(true);
    expect(panel.inert).toBe(true);
  });

  it("fills the form from the document each time it is shown", async () => {
    const doc = makeDocument({
      zrvServer: { url: "http://10.1.2.3:8880", password: "pw" },
      enable3d: true,
      glb: { dataUrl: "data:,", size: "1.50 KB" },
      gis: { lng: "12.5", lat: "-3", angle: "" } as never,
    });
    const { show, $, history } = await load(doc);
    show();
    expect($("#zrvUrl").value).toBe("http://10.1.2.3:8880");
    expect($("#password").value).toBe("pw");
    expect($("#modeToggle").getAttribute("checked")).toBe("true");
    expect($("#glbSize").textContent).toBe("1.50 KB");
    expect($("#glbContent").classList.contains("hidden")).toBe(false);
    expect($("#gisToggle").getAttribute("checked")).toBe("true");
    expect([$("#gisLng").value, $("#gisLat").value, $("#gisAngle").value]).toEqual(["12.5", "-3", ""]);
    // A project replaced behind the panel shows when it is chosen again.
    delete doc.zrvServer;
    doc.enable3d = false;
    delete doc.gis;
    show();
    expect($("#zrvUrl").value).toBe("");
    expect($("#glbContent").classList.contains("hidden")).toBe(true);
    expect($("#glbSize").textContent).toBe("");
    expect([...document.querySelectorAll(".gis-card .stat-row.hidden")]).toHaveLength(2);
    expect(history.save).not.toHaveBeenCalled();
  });

  it("builds a card per floor with its name as text and adds zero placements without saving", async () => {
    const doc = makeDocument({ floor3d: { f2: { x: 1, y: 2, z: 3, angle: 90 } } });
    const { show, panel, history } = await load(doc);
    show();
    const cards = [...panel.querySelectorAll<HTMLElement>("#allFloorsContainer .card")];
    expect(cards.map((c) => c.dataset.floorId)).toEqual(["f1", "f2"]);
    expect(cards[0]!.querySelector(".card-title")!.textContent).toBe("<b>Ground</b>");
    expect(cards[0]!.querySelector("b")).toBeNull();
    expect([...cards[0]!.querySelectorAll(".stat-value")].map((v) => v.textContent)).toEqual(["2", "3", "0", "0"]);
    expect(cards[0]!.querySelector(".stat-value")!.classList.contains("text-danger")).toBe(true);
    expect(doc.floor3d).toEqual({ f1: { x: 0, y: 0, z: 0, angle: 0 }, f2: { x: 1, y: 2, z: 3, angle: 90 } });
    expect([...cards[1]!.querySelectorAll("input")].map((i) => i.value)).toEqual(["1", "2", "3", "90"]);
    expect(history.save).not.toHaveBeenCalled();
  });
});

describe("labels and placeholders", () => {
  it("labels the server's inputs, translates the address's placeholder and shows the GIS examples as written", async () => {
    const { panel, $, events } = await load(makeDocument());
    const i18n = await import("../i18n");
    i18n.QzI18n.init(i18n.languages, i18n.dictionary);
    const labels = [...panel.querySelectorAll<HTMLLabelElement>(".server-card label")].map((label) => [
      label.htmlFor,
      label.querySelector("qz-i18n")!.getAttribute("key"),
      // Beside the key's text (not rendered here): the colon after "Password".
      label.textContent,
    ]);
    expect(labels).toEqual([
      ["zrvUrl", "URL:", ""],
      ["password", "Password", ":"],
    ]);
    expect($("#password").type).toBe("password");
    const placeholders = () => ["#zrvUrl", "#gisLng", "#gisLat", "#gisAngle"].map((id) => $(id).placeholder);
    const addresses = new Set<string>();
    for (const [lang, address] of [
      ["zh-CN", "例如：http://192.168.1.100:8880"],
      ["en-US", "e.g. http://192.168.1.100:8880"],
      ["de-DE", "z. B. http://192.168.1.100:8880"],
      ["ja-JP", "例: http://192.168.1.100:8880"],
    ] as const) {
      i18n.QzI18n.setLang(lang);
      events.emitAppEvent(events.AppEvents.LANG_CHANGE);
      expect(placeholders(), lang).toEqual([address, "e.g. 123.456789", "e.g. 24.456789", "e.g. 45"]);
      expect(i18n.t("URL:"), lang).toBe("URL:");
    }
    // Every language shows the same example address in its own words.
    const { URL_EXAMPLE } = await import("./template");
    for (const { key } of i18n.languages) {
      i18n.QzI18n.setLang(key);
      events.emitAppEvent(events.AppEvents.LANG_CHANGE);
      expect($("#zrvUrl").placeholder.endsWith(URL_EXAMPLE), key).toBe(true);
      addresses.add($("#zrvUrl").placeholder);
    }
    expect(addresses.size).toBeGreaterThanOrEqual(9);
    window.localStorage.clear();
  });

  it("repeats the placement ids in every floor card and finds each card's own inputs", async () => {
    const { show, panel } = await load(makeDocument());
    show();
    const cards = [...panel.querySelectorAll<HTMLElement>(".floor-card")];
    for (const card of cards) {
      expect([...card.querySelectorAll("input")].map((input) => input.id)).toEqual(["x", "y", "z", "angle"]);
      expect(card.querySelector("button")!.id).toBe("save");
    }
  });
});

describe("settings", () => {
  it("saves the server settings at once, first saving a project that has no file", async () => {
    const { show, $, project, history, actions } = await load(makeDocument(), { filePath: "" });
    show();
    $("#zrvUrl").value = "http://10.0.0.9:8880";
    $("#password").value = "s3cret";
    expect(await actions.saveServerSettings()).toBe(true);
    expect(history.save).toHaveBeenCalledTimes(2);
    expect(project.twData.zrvServer).toEqual({ url: "http://10.0.0.9:8880", password: "s3cret" });
    expect($<HTMLButtonElement>("#saveBtn").classList.contains("bg-success")).toBe(true);
    expect($<HTMLButtonElement>("#saveBtn").disabled).toBe(true);
  });

  it("changes nothing when the first save is cancelled", async () => {
    const { show, $, project, history, actions } = await load(makeDocument(), { filePath: "" });
    history.save.mockResolvedValue(false);
    show();
    $("#zrvUrl").value = "http://10.0.0.9:8880";
    expect(await actions.saveServerSettings()).toBe(false);
    expect(history.save).toHaveBeenCalledTimes(1);
    expect(project.twData.zrvServer).toBeUndefined();
  });

  it.each([
    ["the server settings", "saveServerSettings", (d: ProjectDocument) => d.zrvServer],
    ["the GIS settings", "saveGis", (d: ProjectDocument) => d.gis],
    ["the 3-D switch", "toggleModel", (d: ProjectDocument) => [d.enable3d, d.glb]],
    ["a floor placement", "floor", (d: ProjectDocument) => d.floor3d],
  ] as const)("puts %s back and shows the failure when the save fails", async (_what, action, read) => {
    const doc = makeDocument({
      zrvServer: { url: "http://old:1", password: "old" },
      enable3d: true,
      glb: { dataUrl: "data:,", size: "3 B" },
      gis: { lng: "1", lat: "2", angle: "3" },
    });
    const { show, $, history, actions, panel } = await load(doc);
    show();
    const before = structuredClone(read(doc));
    $("#zrvUrl").value = "http://new:2";
    for (const id of ["#gisLng", "#gisLat", "#gisAngle"]) $(id).value = "7";
    history.save.mockResolvedValue(false);
    const card = panel.querySelector<HTMLElement>(".floor-card")!;
    card.querySelector<HTMLInputElement>('input[name="x"]')!.value = "5";
    const floorButton = card.querySelector<HTMLButtonElement>('button[name="save"]')!;
    const ok =
      action === "floor"
        ? await (await import("./floor-cards")).saveFloorPlacement(card, "f1", floorButton)
        : await actions[action]();
    expect(ok).toBe(false);
    expect(read(doc)).toEqual(before);
    if (action === "toggleModel") {
      expect($("#modeToggle").getAttribute("checked")).toBe("true");
    } else {
      const button =
        action === "floor" ? floorButton : $<HTMLButtonElement>(action === "saveGis" ? "#saveGisBtn" : "#saveBtn");
      expect(button.classList.contains("bg-error")).toBe(true);
    }
  });

  it("tests the GIS inputs, marks every failing one and stores nothing then", async () => {
    const { show, $, history, actions, project } = await load(makeDocument());
    show();
    $("#gisLng").value = "181";
    $("#gisLat").value = "-24.5";
    $("#gisAngle").value = "1e2";
    expect(await actions.saveGis()).toBe(false);
    expect(["#gisLng", "#gisLat", "#gisAngle"].map((id) => $(id).classList.contains("is-invalid"))).toEqual([
      true,
      false,
      true,
    ]);
    expect(history.save).not.toHaveBeenCalled();
    $("#gisLng").value = "-123.25";
    $("#gisLng").dispatchEvent(new Event("input"));
    expect($("#gisLng").classList.contains("is-invalid")).toBe(false);
    $("#gisAngle").value = "45";
    expect(await actions.saveGis()).toBe(true);
    expect(project.twData.gis).toEqual({ lng: "-123.25", lat: "-24.5", angle: "45" });
  });

  it("turning GIS off deletes the anchor; turning it on empties the inputs, unmarked, and stores nothing", async () => {
    const { show, $, history, actions, project } = await load(
      makeDocument({ gis: { lng: "1", lat: "2", angle: "3" } }),
    );
    show();
    const inputs = ["#gisLng", "#gisLat", "#gisAngle"].map((id) => $(id));
    for (const input of inputs) {
      input.value = "999";
      input.dispatchEvent(new Event("input"));
    }
    expect(inputs.map((input) => input.classList.contains("is-invalid"))).toEqual([true, true, true]);
    expect(await actions.toggleGis()).toBe(true);
    expect(project.twData.gis).toBeUndefined();
    expect(history.save).toHaveBeenCalledTimes(1);
    expect(await actions.toggleGis()).toBe(true);
    expect(inputs.map((input) => [input.value, input.classList.contains("is-invalid")])).toEqual([
      ["", false],
      ["", false],
      ["", false],
    ]);
    expect($("#gisToggle").getAttribute("checked")).toBe("true");
    expect(history.save).toHaveBeenCalledTimes(1);
  });

  it("turning the 3-D mode off deletes the model; on again shows an empty size", async () => {
    const { show, $, actions, project } = await load(
      makeDocument({ enable3d: true, glb: { dataUrl: "data:,", size: "9 B" } }),
    );
    show();
    expect(await actions.toggleModel()).toBe(true);
    expect(project.twData.enable3d).toBe(false);
    expect(project.twData.glb).toBeUndefined();
    expect($("#glbContent").classList.contains("hidden")).toBe(true);
    expect(await actions.toggleModel()).toBe(true);
    expect(project.twData.enable3d).toBe(true);
    expect($("#glbSize").textContent).toBe("");
  });

  it("flips the 3-D switch before its save ends, and flips it back when the save fails", async () => {
    const { show, $, actions, history, project } = await load(makeDocument());
    show();
    let finishSave: (ok: boolean) => void = () => {};
    history.save.mockImplementation(() => new Promise<boolean>((resolve) => (finishSave = resolve)));
    const done = actions.toggleModel();
    await vi.waitFor(() => expect(history.save).toHaveBeenCalledTimes(1));
    expect($("#modeToggle").getAttribute("checked")).toBe("true");
    expect($("#glbContent").classList.contains("hidden")).toBe(false);
    finishSave(false);
    expect(await done).toBe(false);
    expect(project.twData.enable3d).toBeUndefined();
    expect($("#modeToggle").getAttribute("checked")).toBe("false");
    expect($("#glbContent").classList.contains("hidden")).toBe(true);
  });

  it("shows a removed model's size again when the removal's save fails", async () => {
    const doc = makeDocument({ enable3d: true, glb: { dataUrl: "data:,", size: "9 B" } });
    const { show, $, actions, history } = await load(doc);
    show();
    let finishSave: (ok: boolean) => void = () => {};
    history.save.mockImplementation(() => new Promise<boolean>((resolve) => (finishSave = resolve)));
    const done = actions.removeModel();
    await vi.waitFor(() => expect(history.save).toHaveBeenCalledTimes(1));
    expect($("#glbSize").classList.contains("hidden")).toBe(true);
    finishSave(false);
    expect(await done).toBe(false);
    expect(doc.glb).toEqual({ dataUrl: "data:,", size: "9 B" });
    expect($("#glbSize").textContent).toBe("9 B");
    expect($("#glbSize").classList.contains("hidden")).toBe(false);
  });

  it("removes the model, then uploads another and shows its size; a dismissed chooser changes nothing", async () => {
    let chosen: File | null = new File([new Uint8Array(1536)], "site.glb");
    vi.doMock("../widgets/files", () => ({
      pickFile: vi.fn(async (accept: string) => (accept === ".glb" ? chosen : null)),
      fileToDataUrl: vi.fn(async () => "data:application/octet-stream;base64,AAAA"),
    }));
    try {
      const doc = makeDocument({ enable3d: true, glb: { dataUrl: "data:,", size: "9 B" } });
      const { show, $, actions, history } = await load(doc);
      show();
      expect(await actions.removeModel()).toBe(true);
      expect(doc.glb).toBeUndefined();
      expect($("#glbSize").classList.contains("hidden")).toBe(true);
      expect(await actions.uploadModel()).toBe(true);
      expect(doc.glb).toEqual({ dataUrl: "data:application/octet-stream;base64,AAAA", size: "1.50 KB" });
      expect($("#glbSize").textContent).toBe("1.50 KB");
      expect($("#glbSize").classList.contains("hidden")).toBe(false);
      chosen = null;
      const saves = history.save.mock.calls.length;
      expect(await actions.uploadModel()).toBe(false);
      expect(history.save.mock.calls.length).toBe(saves);
      expect(doc.glb!.size).toBe("1.50 KB");
    } finally {
      vi.doUnmock("../widgets/files");
    }
  });

  it.each([
    ["above the bound is refused, naming it, before anything is done", 1, false],
    ["at the bound is saved", 0, true],
  ])("a model %s", async (_what, over, taken) => {
    const { MAX_MODEL_BYTES } = await import("./model-file");
    // Only its size is read before the bound is checked.
    const chosen = { name: "site.glb", size: MAX_MODEL_BYTES + over, type: "" } as File;
    const read = vi.fn(async () => "data:application/octet-stream;base64,AAAA");
    vi.doMock("../widgets/files", () => ({ pickFile: vi.fn(async () => chosen), fileToDataUrl: read }));
    try {
      const doc = makeDocument({ enable3d: true, glb: { dataUrl: "data:,", size: "9 B" } });
      // Unsaved changes: a save-first would save.
      const { show, $, actions, history } = await load(doc, { dirty: true });
      show();
      expect(await actions.uploadModel()).toBe(taken);
      const message = document.querySelector("qz-modal .content qz-i18n");
      if (taken) {
        expect(message).toBeNull();
        expect(read).toHaveBeenCalledTimes(1);
        expect(history.save).toHaveBeenCalledTimes(2);
        expect($("#glbSize").textContent).toBe("200.00 MB");
        return;
      }
      // The text's {size} and {limit} come from these (not rendered here).
      expect(message!.getAttribute("key")).toBe("deploy-model-too-large");
      expect([message!.getAttribute("data-size"), message!.getAttribute("data-limit")]).toEqual([
        "200.00 MB",
        "200.00 MB",
      ]);
      expect(read).not.toHaveBeenCalled();
      expect(history.save).not.toHaveBeenCalled();
      expect(doc.glb).toEqual({ dataUrl: "data:,", size: "9 B" });
      expect($("#glbSize").textContent).toBe("9 B");
    } finally {
      vi.doUnmock("../widgets/files");
    }
  });

  it("keeps a model's data URL, at the bound, well within the text a project file holds", async () => {
    const { MAX_MODEL_BYTES } = await import("./model-file");
    // MAX_PROJECT_TEXT_SIZE in src/tw/project_file.hpp; the web view's bridge
    // carries a save of up to about 2^31 / 6 characters.
    const fileTextBound = 512 * 1024 * 1024;
    const bridgeBound = 2 ** 31 / 6;
    const dataUrl = "data:model/gltf-binary;base64,".length + 4 * Math.ceil(MAX_MODEL_BYTES / 3);
    expect(dataUrl).toBeLessThan(fileTextBound);
    // Room for the floors and their pictures besides.
    expect(bridgeBound - dataUrl).toBeGreaterThan(64 * 1024 * 1024);
  });

  it("chooses the model before saving first: a dismissed chooser asks for no file name", async () => {
    vi.doMock("../widgets/files", () => ({ pickFile: vi.fn(async () => null), fileToDataUrl: vi.fn() }));
    try {
      const { show, actions, history } = await load(makeDocument({ enable3d: true }), { filePath: "" });
      show();
      expect(await actions.uploadModel()).toBe(false);
      expect(history.save).not.toHaveBeenCalled();
    } finally {
      vi.doUnmock("../widgets/files");
    }
  });

  it("saves a floor placement as numbers after testing its four inputs", async () => {
    const { show, panel, project } = await load(makeDocument());
    show();
    const card = panel.querySelector<HTMLElement>('.floor-card[data-floor-id="f2"]')!;
    const set = (name: string, value: string) =>
      (card.querySelector<HTMLInputElement>(`input[name="${name}"]`)!.value = value);
    const { saveFloorPlacement } = await import("./floor-cards");
    const button = card.querySelector<HTMLButtonElement>('button[name="save"]')!;
    set("x", "-1.25");
    set("angle", "360.5");
    expect(await saveFloorPlacement(card, "f2", button)).toBe(false);
    expect(card.querySelector('input[name="angle"]')!.classList.contains("is-invalid")).toBe(true);
    set("angle", "360");
    expect(await saveFloorPlacement(card, "f2", button)).toBe(true);
    expect(project.twData.floor3d!.f2).toEqual({ x: -1.25, y: 0, z: 0, angle: 360 });
  });
});

describe("Check Connection and Deploy", () => {
  it("checks the connection with the typed, unsaved inputs", async () => {
    const sent = stubServer(okServer());
    const { show, $, actions, history, project } = await load(
      makeDocument({ zrvServer: { url: "http://saved:1", password: "a" } }),
    );
    show();
    $("#zrvUrl").value = "http://typed:2";
    $("#password").value = "b";
    expect(await actions.checkConnection()).toBe(true);
    expect(sent.map((s) => s.url)).toEqual(["http://typed:2/api/auth"]);
    expect(sent[0]!.init.body).toBe(JSON.stringify({ password: "b" }));
    expect($<HTMLButtonElement>("#checkBtn").classList.contains("bg-success")).toBe(true);
    expect(history.save).not.toHaveBeenCalled();
    expect(project.twData.zrvServer!.url).toBe("http://saved:1");
  });

  it("fails the check without sending anything for an address without a scheme", async () => {
    const sent = stubServer(okServer());
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { show, $, actions } = await load(makeDocument());
    show();
    $("#zrvUrl").value = "10.0.0.5:8880";
    $("#password").value = "topsecret";
    expect(await actions.checkConnection()).toBe(false);
    expect(sent).toEqual([]);
    expect($<HTMLButtonElement>("#checkBtn").classList.contains("bg-error")).toBe(true);
    expect(JSON.stringify(errors.mock.calls)).not.toContain("topsecret");
  });

  it("deploys the saved settings and the saved file's bytes, with a row per step", async () => {
    const sent = stubServer(okServer());
    const { show, $, actions, readFile } = await load(
      makeDocument({ zrvServer: { url: "http://zrv:8880", password: "pw" } }),
    );
    show();
    $("#zrvUrl").value = "http://typed-but-unsaved:1";
    expect(await actions.deploy()).toBe(true);
    expect(readFile).toHaveBeenCalledWith("/work/site.tw");
    expect(sent.map((s) => `${s.init.method} ${s.url}`)).toEqual([
      "POST http://zrv:8880/api/auth",
      "PUT http://zrv:8880/api/tw",
      "GET http://zrv:8880/api/status/master",
      "PUT http://zrv:8880/api/install/master",
    ]);
    expect(new Uint8Array(sent[1]!.init.body as ArrayBuffer)).toEqual(FILE_BYTES);
    const rows = [...document.querySelectorAll("#deployStatus .item")];
    expect(rows.map((r) => [r.querySelector("qz-i18n")!.getAttribute("key"), r.textContent, r.className])).toEqual([
      ["Connecting to server", "...OK", "item green"],
      ["Uploading files", "...OK", "item green"],
      ["Restarting service", "...OK", "item green"],
    ]);
    const button = $<HTMLButtonElement>("#deployBtn");
    expect(button.disabled).toBe(false);
    expect(button.classList.contains("bg-processing")).toBe(false);
  });

  it("blocks Deploy from the first click, through the save first, until the run ends", async () => {
    const sent = stubServer(okServer());
    const { show, $, history } = await load(makeDocument({ zrvServer: { url: "http://zrv:8880", password: "pw" } }), {
      dirty: true,
    });
    let finishSave: (ok: boolean) => void = () => {};
    history.save.mockImplementation(() => new Promise<boolean>((resolve) => (finishSave = resolve)));
    show();
    const button = $<HTMLButtonElement>("#deployBtn");
    button.click();
    expect(button.disabled).toBe(true);
    button.click();
    button.dispatchEvent(new MouseEvent("click"));
    await vi.waitFor(() => expect(history.save).toHaveBeenCalledTimes(1));
    finishSave(true);
    await vi.waitFor(() => expect(document.querySelectorAll("#deployStatus .item.green")).toHaveLength(3));
    expect(history.save).toHaveBeenCalledTimes(1);
    expect(sent.filter((s) => s.url.endsWith("/api/auth"))).toHaveLength(1);
    expect(button.disabled).toBe(false);
  });

  it("fails the first step without sending anything when no server is saved", async () => {
    const sent = stubServer(okServer());
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { show, actions } = await load(makeDocument());
    show();
    expect(await actions.deploy()).toBe(false);
    expect(sent).toEqual([]);
    const rows = [...document.querySelectorAll("#deployStatus .item")];
    expect(rows.map((r) => [r.textContent, r.className])).toEqual([["...ERROR", "item red"]]);
  });

  it("stops at a refused upload and adds no later row", async () => {
    stubServer({ ...okServer(), "/api/tw": () => ({ status: 500 }) });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { show, actions, $ } = await load(makeDocument({ zrvServer: { url: "http://zrv:8880", password: "pw" } }));
    show();
    expect(await actions.deploy()).toBe(false);
    const rows = [...document.querySelectorAll("#deployStatus .item")];
    expect(rows.map((r) => r.className)).toEqual(["item green", "item red"]);
    expect($<HTMLButtonElement>("#deployBtn").disabled).toBe(false);
  });
});

describe("one chain of saves", () => {
  it("Deploy waits for a panel save in progress and uploads the file that save wrote", async () => {
    const sent = stubServer(okServer());
    const { show, $, project, history, readFile } = await load(
      makeDocument({ zrvServer: { url: "http://zrv:8880", password: "pw" } }),
    );
    const saves = slowSaves(project, history);
    readFile.mockImplementation(async () => new TextEncoder().encode(saves.disk.text));
    show();
    // Panel changes set no unsaved mark: the save-first has nothing to save.
    $<HTMLElement>("#modeToggle").click();
    $<HTMLButtonElement>("#deployBtn").click();
    await saves.finish();
    await vi.waitFor(() => expect(document.querySelectorAll("#deployStatus .item.green")).toHaveLength(3));
    const uploaded = new TextDecoder().decode(sent.find((s) => s.url.endsWith("/api/tw"))!.init.body as ArrayBuffer);
    expect(uploaded).toBe(saves.disk.text);
    expect((JSON.parse(uploaded) as ProjectDocument).enable3d).toBe(true);
    expect(history.save).toHaveBeenCalledTimes(1);
  });

  const S1 = { url: "http://s1:8880", password: "one" };
  const S2 = { url: "http://s2:8880", password: "two" };
  const uploadedSettings = (sent: { url: string; init: RequestInit }[]) => {
    const put = sent.find((s) => s.url.endsWith("/api/tw"))!;
    return (JSON.parse(new TextDecoder().decode(put.init.body as ArrayBuffer)) as ProjectDocument).zrvServer;
  };

  it("Deploy clicked while Save Settings still saves first goes to the server that action leaves in the file", async () => {
    const sent = stubServer(okServer());
    const { show, $, project, history, readFile, markSaved } = await load(makeDocument({ zrvServer: S1 }), {
      dirty: true,
    });
    const saves = slowSaves(project, history, markSaved);
    readFile.mockImplementation(async () => new TextEncoder().encode(saves.disk.text));
    show();
    $("#zrvUrl").value = S2.url;
    $("#password").value = S2.password;
    $<HTMLButtonElement>("#saveBtn").click();
    $<HTMLButtonElement>("#deployBtn").click();
    // Save Settings' save-first (the unsaved drawing change), then its change.
    await saves.finish();
    await saves.finish();
    await vi.waitFor(() => expect(document.querySelectorAll("#deployStatus .item.green")).toHaveLength(3));
    expect(sent.map((s) => new URL(s.url).origin)).toEqual(Array<string>(4).fill(S2.url));
    expect(sent[0]!.init.body).toBe(JSON.stringify({ password: S2.password }));
    expect(uploadedSettings(sent)).toEqual(S2);
    expect(history.save).toHaveBeenCalledTimes(2);
  });

  it("Deploy logs in to the server the file it uploads names, also when Save Settings runs meanwhile", async () => {
    let answerLogin: () => void = () => {};
    const loginAnswered = new Promise<void>((resolve) => (answerLogin = resolve));
    const sent = stubServer({
      ...okServer(),
      "/api/auth": () => loginAnswered.then(() => ({ body: JSON.stringify({ token: "tk" }) })),
    });
    const { show, $, project, history, readFile } = await load(makeDocument({ zrvServer: S1 }));
    const saves = slowSaves(project, history);
    readFile.mockImplementation(async () => new TextEncoder().encode(saves.disk.text));
    show();
    $<HTMLButtonElement>("#deployBtn").click();
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    // Begun after Deploy: saved while Deploy waits for its login.
    $("#zrvUrl").value = S2.url;
    $("#password").value = S2.password;
    $<HTMLButtonElement>("#saveBtn").click();
    await saves.finish();
    await vi.waitFor(() => expect($<HTMLButtonElement>("#saveBtn").classList.contains("bg-success")).toBe(true));
    expect((JSON.parse(saves.disk.text) as ProjectDocument).zrvServer).toEqual(S2);
    answerLogin();
    await vi.waitFor(() => expect(document.querySelectorAll("#deployStatus .item.green")).toHaveLength(3));
    expect(sent.map((s) => new URL(s.url).origin)).toEqual(Array<string>(4).fill(S1.url));
    expect(uploadedSettings(sent)).toEqual(S1);
    expect(readFile).toHaveBeenCalledTimes(1);
  });

  it("a file that cannot be read still fails the upload step, after the login", async () => {
    const sent = stubServer(okServer());
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { show, readFile, actions } = await load(makeDocument({ zrvServer: S1 }));
    readFile.mockRejectedValue("failed to read file at path: /work/site.tw");
    show();
    expect(await actions.deploy()).toBe(false);
    const rows = [...document.querySelectorAll("#deployStatus .item")];
    expect(rows.map((r) => r.className)).toEqual(["item green", "item red"]);
    expect(sent.map((s) => new URL(s.url).pathname)).toEqual(["/api/auth"]);
  });

  it("runs the panel's changes one after the other, each saved with those before it", async () => {
    const { show, $, project, history, actions } = await load(
      makeDocument({ gis: { lng: "1", lat: "2", angle: "3" } }),
    );
    const saves = slowSaves(project, history);
    show();
    $("#zrvUrl").value = "http://a:1";
    const first = actions.saveServerSettings();
    const second = actions.toggleGis();
    await saves.finish();
    await saves.finish();
    expect(await Promise.all([first, second])).toEqual([true, true]);
    const written = JSON.parse(saves.disk.text) as ProjectDocument;
    expect([written.zrvServer?.url, written.gis]).toEqual(["http://a:1", undefined]);
  });

  it.each([
    ["succeeds", true, "/work/new.tw"],
    ["is cancelled", false, ""],
  ])("two quick clicks on Save Settings without a file ask for Save As once, when it %s", async (_what, ok, path) => {
    const { show, $, project, history } = await load(makeDocument(), { filePath: "" });
    const saves = slowSaves(project, history);
    show();
    $("#zrvUrl").value = "http://b:2";
    const button = $<HTMLButtonElement>("#saveBtn");
    button.click();
    button.click();
    await saves.finish(ok);
    if (ok) await saves.finish();
    await vi.waitFor(() => expect(saves.waiting).toHaveLength(0));
    // Let any second click that was queued come forward.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(saves.disk.saveAs).toBe(1);
    expect(saves.waiting).toHaveLength(0);
    expect(project.filePath).toBe(path);
    expect(project.twData.zrvServer?.url).toBe(ok ? "http://b:2" : undefined);
  });

  it("shows an uploaded model's size once it is saved, and the old one when that save fails", async () => {
    let chosen: File = new File([new Uint8Array(2048)], "a.glb");
    vi.doMock("../widgets/files", () => ({
      pickFile: vi.fn(async () => chosen),
      fileToDataUrl: vi.fn(async () => "data:application/octet-stream;base64,AAAA"),
    }));
    try {
      const { show, $, project, history, actions } = await load(
        makeDocument({ enable3d: true, glb: { dataUrl: "data:,", size: "9 B" } }),
      );
      const saves = slowSaves(project, history);
      show();
      const done = actions.uploadModel();
      await vi.waitFor(() => expect(saves.waiting).toHaveLength(1));
      expect($("#glbSize").textContent).toBe("9 B");
      await saves.finish();
      expect(await done).toBe(true);
      expect($("#glbSize").textContent).toBe("2.00 KB");
      chosen = new File([new Uint8Array(4096)], "b.glb");
      const failing = actions.uploadModel();
      await saves.finish(false);
      expect(await failing).toBe(false);
      expect($("#glbSize").textContent).toBe("2.00 KB");
    } finally {
      vi.doUnmock("../widgets/files");
    }
  });
});

describe("another project", () => {
  function secondProject() {
    const document = makeDocument({ zrvServer: { url: "http://second:2", password: "two" } });
    document.floors = [{ ...document.floors[1]!, id: "g1", name: "Annex" }];
    const project = { twData: document, filePath: "/work/second.tw" };
    const history: FakeHistory = { needSaveFirst: () => false, save: vi.fn(async () => true) };
    return { project, history };
  }

  it("shows a project made current while the panel is in front, and writes nothing of the old one into it", async () => {
    const first = await load(makeDocument({ zrvServer: { url: "http://first:1", password: "one" } }));
    const { show, $, panel, events, current } = first;
    const saves = slowSaves(first.project, first.history);
    show();
    // A change of the first project waits for its save; a floor card's
    // change waits behind it.
    $("#zrvUrl").value = "http://typed-into-first:1";
    const settings = first.actions.saveServerSettings();
    await vi.waitFor(() => expect(saves.waiting).toHaveLength(1));
    const card = panel.querySelector<HTMLElement>('.floor-card[data-floor-id="f1"]')!;
    card.querySelector<HTMLInputElement>('input[name="x"]')!.value = "7";
    const { saveFloorPlacement } = await import("./floor-cards");
    const placement = saveFloorPlacement(card, "f1", card.querySelector("button")!);

    const second = secondProject();
    current.set(second.project, second.history);
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect($("#zrvUrl").value).toBe("http://second:2");
    expect($("#password").value).toBe("two");
    expect([...panel.querySelectorAll<HTMLElement>(".floor-card")].map((c) => c.dataset.floorId)).toEqual(["g1"]);

    await saves.finish();
    expect(await settings).toBe(true);
    expect(await placement).toBe(false);
    expect(second.history.save).not.toHaveBeenCalled();
    expect(second.project.twData.zrvServer).toEqual({ url: "http://second:2", password: "two" });
    expect(Object.keys(second.project.twData.floor3d!)).toEqual(["g1"]);

    // Save Settings now writes what the form shows: the second project's.
    expect(await first.actions.saveServerSettings()).toBe(true);
    expect(second.history.save).toHaveBeenCalledTimes(1);
    expect(second.project.twData.zrvServer).toEqual({ url: "http://second:2", password: "two" });
    expect(first.project.twData.zrvServer!.url).toBe("http://typed-into-first:1");
  });

  it("keeps the form as typed on a history change of the same project", async () => {
    const { show, $, events } = await load(makeDocument({ zrvServer: { url: "http://first:1", password: "one" } }));
    show();
    $("#zrvUrl").value = "http://typed:3";
    events.emitAppEvent(events.AppEvents.HISTORY_CHANGE);
    expect($("#zrvUrl").value).toBe("http://typed:3");
  });
});

describe("floor ids that name what plain objects have", () => {
  const IDS = ["__proto__", "constructor", "toString"];

  it.each([
    ["without placements", undefined],
    ["with placements read from a file", `{${IDS.map((id) => `"${id}":{"x":1,"y":2,"z":3,"angle":4}`).join(",")}}`],
  ])("adds, shows and saves each floor's placement, %s", async (_what, stored) => {
    const doc = makeDocument();
    doc.floors = IDS.map((id, i) => ({ ...doc.floors[1]!, id, name: `F${i}` }));
    if (stored !== undefined) doc.floor3d = JSON.parse(stored) as ProjectDocument["floor3d"];
    const { show, panel, project, history } = await load(doc);
    const written: string[] = [];
    history.save.mockImplementation(async () => {
      written.push(JSON.stringify(project.twData));
      return true;
    });
    show();
    const start = stored === undefined ? [0, 0, 0, 0] : [1, 2, 3, 4];
    const cards = [...panel.querySelectorAll<HTMLElement>(".floor-card")];
    expect(cards.map((card) => [...card.querySelectorAll("input")].map((input) => Number(input.value)))).toEqual(
      IDS.map(() => start),
    );
    const { saveFloorPlacement } = await import("./floor-cards");
    for (const [i, card] of cards.entries()) {
      card.querySelector<HTMLInputElement>('input[name="x"]')!.value = String(10 + i);
      expect(await saveFloorPlacement(card, IDS[i]!, card.querySelector("button")!)).toBe(true);
    }
    const saved = JSON.parse(written.at(-1)!, (key, value: unknown) =>
      // Kept as a key of its own, as the file holds it.
      key === "floor3d" ? new Map(Object.entries(value as object)) : value,
    ) as { floor3d: Map<string, unknown> };
    expect([...saved.floor3d.keys()]).toEqual(IDS);
    expect(IDS.map((id) => saved.floor3d.get(id))).toEqual(
      IDS.map((_id, i) => ({ x: 10 + i, y: start[1], z: start[2], angle: start[3] })),
    );
  });
});
