// The panel's buttons and switches: server settings, Check Connection, the
// 3-D mode and its model, the geographic anchor, and Deploy.
//
// A change is saved at once; when that save fails the document keeps its
// previous values (see `saveChangeNow`), the form shows them again and the
// button shows the failure. Each action runs in its turn (`panelAction`), after
// every action begun before it.
import { fs } from "../platform/services";
import { formatByteSize } from "../widgets/byte-size";
import { fileToDataUrl, pickFile } from "../widgets/files";
import { i18nLabel } from "../widgets/label";
import type { ProjectDocument } from "../project/document";
import { login, runDeployment, type DeployReporter, type DeployStep } from "./client";
import { buttonById, byId, inputById, setShown, setToggle, testAll, testNumberInput, toggleIsOn } from "./dom";
import { showFeedback, startProcessing } from "./feedback";
import { modelFits, tellModelTooLarge } from "./model-file";
import type { NumberField } from "./numbers";
import { panelAction, shownProject } from "./project-access";

const SAVE_FAILED = "Failed to save project";

function savedFeedback(button: HTMLButtonElement, saved: boolean): void {
  void showFeedback(button, saved ? "bg-success" : "bg-error", saved ? "Saved" : SAVE_FAILED);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// After a failed save: the form part shows the shown document again.
function showAgain(fill: (document: ProjectDocument) => void): void {
  const project = shownProject();
  if (project) fill(project.twData);
}

// ---- filling the form ------------------------------------------------------------

const GIS_INPUTS: readonly (readonly [id: string, field: NumberField, key: "lng" | "lat" | "angle"])[] = [
  ["gisLng", "gisLng", "lng"],
  ["gisLat", "gisLat", "lat"],
  ["gisAngle", "gisAngle", "angle"],
];

function gisRows(): HTMLElement[] {
  return [...byId("gisToggle").closest(".card")!.querySelectorAll<HTMLElement>(".stat-row")];
}

export function fillServer(document: ProjectDocument): void {
  const server = document.zrvServer;
  inputById("zrvUrl").value = typeof server?.url === "string" ? server.url : "";
  inputById("password").value = typeof server?.password === "string" ? server.password : "";
}

export function fillModel(document: ProjectDocument): void {
  const on = document.enable3d === true;
  setToggle(byId("modeToggle"), on);
  const size = byId("glbSize");
  size.textContent = on && typeof document.glb?.size === "string" ? document.glb.size : "";
  setShown(size, on);
  setShown(byId("glbContent"), on);
}

export function fillGis(document: ProjectDocument): void {
  const gis = document.gis;
  const on = gis !== undefined && gis !== null;
  setToggle(byId("gisToggle"), on);
  for (const row of gisRows()) setShown(row, on);
  for (const [id, , key] of GIS_INPUTS) {
    const input = inputById(id);
    const value = on ? gis[key] : undefined;
    input.value = typeof value === "string" ? value : "";
    input.classList.remove("is-invalid");
  }
}

// ---- server settings -------------------------------------------------------------

export function saveServerSettings(): Promise<boolean> {
  const button = buttonById("saveBtn");
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const url = inputById("zrvUrl").value;
    const password = inputById("password").value;
    const saved = await turn.saveChange(["zrvServer"], (document) => {
      document.zrvServer = { url, password };
    });
    savedFeedback(button, saved);
    return saved;
  });
}

// Logs in with what the inputs hold now, without saving anything.
export async function checkConnection(): Promise<boolean> {
  const button = buttonById("checkBtn");
  if (button.disabled) return false;
  startProcessing(button);
  let ok = false;
  try {
    await login(inputById("zrvUrl").value, inputById("password").value);
    ok = true;
  } catch (error) {
    console.error("Check Connection failed:", errorText(error));
  }
  void showFeedback(button, ok ? "bg-success" : "bg-error", ok ? "Check Success" : "Check Failed");
  return ok;
}

// ---- 3-D mode and its model -------------------------------------------------------------

// The switch flips at once; a failed save shows the restored document again.
export function toggleModel(): Promise<boolean> {
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const toggle = byId("modeToggle");
    const on = !toggleIsOn(toggle);
    setToggle(toggle, on);
    const size = byId("glbSize");
    if (!on) size.textContent = "";
    setShown(size, on);
    setShown(byId("glbContent"), on);
    const saved = await turn.saveChange(["enable3d", "glb"], (document) => {
      document.enable3d = on;
      if (!on) delete document.glb;
    });
    if (!saved) showAgain(fillModel);
    return saved;
  });
}

// The file is chosen first, outside the action's turn, so that no turn waits
// on the chooser and a model too large to save is refused before anything
// (not even the save-first) is done.
export async function uploadModel(): Promise<boolean> {
  const target = shownProject();
  const file = await pickFile(".glb");
  if (file === null) return false;
  if (!modelFits(file.size)) {
    tellModelTooLarge(file.size);
    return false;
  }
  return panelAction(target, async (turn) => {
    if (!(await turn.saveFirst())) return false;
    let dataUrl: string;
    try {
      dataUrl = await fileToDataUrl(file);
    } catch (error) {
      console.error("the model file could not be read:", errorText(error));
      return false;
    }
    const sizeText = formatByteSize(file.size, true);
    const saved = await turn.saveChange(["glb"], (document) => {
      document.glb = { dataUrl, size: sizeText };
    });
    // The size is the saved model's: shown once the file holds it.
    if (saved) {
      const size = byId("glbSize");
      size.textContent = sizeText;
      setShown(size, true);
    } else {
      showAgain(fillModel);
    }
    return saved;
  });
}

export function removeModel(): Promise<boolean> {
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const size = byId("glbSize");
    size.textContent = "";
    setShown(size, false);
    const saved = await turn.saveChange(["glb"], (document) => {
      delete document.glb;
    });
    if (!saved) showAgain(fillModel);
    return saved;
  });
}

// ---- geographic anchor ------------------------------------------------------------

export function toggleGis(): Promise<boolean> {
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const toggle = byId("gisToggle");
    const on = !toggleIsOn(toggle);
    setToggle(toggle, on);
    for (const row of gisRows()) setShown(row, on);
    if (on) {
      // Empty, and no longer marked by an earlier test.
      for (const [id] of GIS_INPUTS) {
        const input = inputById(id);
        input.value = "";
        input.classList.remove("is-invalid");
      }
      return true;
    }
    const saved = await turn.saveChange(["gis"], (document) => {
      delete document.gis;
    });
    if (!saved) showAgain(fillGis);
    return saved;
  });
}

export function testGisInput(id: string): boolean {
  const entry = GIS_INPUTS.find(([inputId]) => inputId === id);
  return entry ? testNumberInput(inputById(id), entry[1]) : true;
}

export async function saveGis(): Promise<boolean> {
  const button = buttonById("saveGisBtn");
  if (!testAll(GIS_INPUTS.map(([id, field]) => [inputById(id), field] as const))) return false;
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const [lng, lat, angle] = GIS_INPUTS.map(([id]) => inputById(id).value) as [string, string, string];
    const saved = await turn.saveChange(["gis"], (document) => {
      document.gis = { lng, lat, angle };
    });
    savedFeedback(button, saved);
    return saved;
  });
}

// ---- deploy --------------------------------------------------------------------------

function statusReporter(list: HTMLElement): DeployReporter {
  let row: HTMLElement | null = null;
  const end = (className: "green" | "red", text: string) => {
    if (!row) return;
    row.classList.add(className);
    const result = document.createElement("span");
    result.className = "result";
    result.textContent = text;
    row.append(result);
  };
  return {
    begin(step: DeployStep) {
      row = document.createElement("div");
      row.className = "item";
      // The step's text and its dots are one item of the row, with no gap
      // between them.
      const text = document.createElement("span");
      text.className = "step";
      text.append(i18nLabel(step), "...");
      row.append(text);
      list.append(row);
    },
    succeed: () => end("green", "OK"),
    fail(step, error) {
      console.error(`deployment: ${step} failed:`, errorText(error));
      end("red", "ERROR");
    },
  };
}

// True while a deployment runs, from its first click to its end.
let deploying = false;

// What Deploy takes in its turn: the saved server settings and the saved
// file's bytes (or why they could not be read), which belong together.
interface Taken {
  server: ProjectDocument["zrvServer"];
  file: { bytes: Uint8Array } | { error: unknown };
}

// Deploys the saved project with the saved server settings. The button is
// blocked from the click on, through the save-first, until the run ends.
//
// In its turn, after every panel action begun before it, Deploy saves first
// and takes the settings and the file's bytes together, so the server it logs
// in to is the one the uploaded file names, also when a panel action begun
// after it changes the settings while it runs. A file that cannot be read
// fails the upload step, as when it is read there.
export async function deploy(): Promise<boolean> {
  if (deploying) return false;
  deploying = true;
  const button = buttonById("deployBtn");
  button.disabled = true;
  try {
    const list = byId("deployStatus");
    const taken = await panelAction(shownProject(), async (turn): Promise<Taken | null> => {
      if (!(await turn.saveFirst())) return null;
      const project = turn.project();
      if (!project) return null;
      list.replaceChildren();
      button.classList.add("bg-processing");
      const server = structuredClone(project.twData.zrvServer);
      const file = await fs.readFile(project.filePath).then(
        (bytes) => ({ bytes }),
        (error: unknown) => ({ error }),
      );
      return { server, file };
    });
    if (!taken) return false;
    const { file } = taken;
    return await runDeployment(taken.server, statusReporter(list), {
      readProjectFile: () => ("bytes" in file ? Promise.resolve(file.bytes) : Promise.reject(file.error)),
    });
  } finally {
    button.classList.remove("bg-processing");
    button.disabled = false;
    deploying = false;
  }
}
