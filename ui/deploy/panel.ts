// The deployment panel: the full-area view behind the sidebar's Deploy item.
// It is built once at start-up and lies behind the drawing (class `z-0`, and
// inert so that nothing in it takes the focus) until Deploy is chosen; each
// time it comes forward its form is filled from the document, and again
// whenever another project becomes current while it is in front (a new
// project or an opened one comes with a new history, which raises
// HISTORY_CHANGE).
import "../styles/deploy.css";
import { t } from "../i18n/qz-i18n";
import { AppEvents, emitAppEvent, eventBus } from "../platform/events";
import {
  checkConnection,
  deploy,
  fillGis,
  fillModel,
  fillServer,
  removeModel,
  saveGis,
  saveServerSettings,
  testGisInput,
  toggleGis,
  toggleModel,
  uploadModel,
} from "./actions";
import { byId, setPanelRoot } from "./dom";
import { exclusive } from "./feedback";
import { buildFloorCards } from "./floor-cards";
import { currentProject, showProject, shownProject } from "./project-access";
import { PLACEHOLDER_EXAMPLES, deployPanelHtml } from "./template";

export const DEPLOY_ITEM = "sidebar-item-deploy";

// Buttons and switches by id, with what a click does.
const CLICKS: readonly (readonly [id: string, action: () => Promise<unknown>])[] = [
  ["checkBtn", checkConnection],
  ["saveBtn", saveServerSettings],
  ["modeToggle", toggleModel],
  ["uploadGlb", uploadModel],
  ["removeGlb", removeModel],
  ["gisToggle", toggleGis],
  ["saveGisBtn", saveGis],
  ["deployBtn", deploy],
];

// A click while the same button's action still runs (a Save As dialog open,
// a save writing) is not a second action.
function run(element: Element, action: () => Promise<unknown>, id: string): void {
  exclusive(element, action).catch((error: unknown) => console.error(`deployment panel: ${id} failed`, error));
}

function writePlaceholders(): void {
  for (const [id, key, example] of PLACEHOLDER_EXAMPLES) {
    (byId(id) as HTMLInputElement).placeholder = `${t(key)}${example}`;
  }
}

let inFront = false;

// Brings the panel forward or sends it behind the drawing.
export function setPanelInFront(panel: HTMLElement, front: boolean): void {
  inFront = front;
  panel.classList.toggle("z-0", !front);
  panel.inert = !front;
}

// Fills the form and the floor cards from the open project's document; the
// panel's actions act on that project from now on.
export function fillPanel(): void {
  const project = currentProject();
  showProject(project);
  if (!project) return;
  const document = project.twData;
  fillServer(document);
  fillModel(document);
  fillGis(document);
  buildFloorCards(document);
}

let built: HTMLElement | null = null;

export function initDeployPanel(): HTMLElement {
  if (built?.isConnected) return built;
  const panel = document.createElement("div");
  panel.className = "deploy";
  panel.innerHTML = deployPanelHtml;
  setPanelInFront(panel, false);
  setPanelRoot(panel);
  document.body.append(panel);
  built = panel;
  for (const [id, action] of CLICKS) {
    const element = byId(id);
    element.addEventListener("click", () => run(element, action, id));
  }
  for (const [id] of PLACEHOLDER_EXAMPLES.slice(1)) {
    byId(id).addEventListener("input", () => testGisInput(id));
  }
  writePlaceholders();
  eventBus.on(AppEvents.LANG_CHANGE, writePlaceholders);
  eventBus.on(AppEvents.SIDEBAR_SELECT, (itemId) => {
    if (itemId !== DEPLOY_ITEM) {
      setPanelInFront(panel, false);
      return;
    }
    setPanelInFront(panel, true);
    emitAppEvent(AppEvents.TITLEBAR_EDIT, "deploy");
    fillPanel();
  });
  eventBus.on(AppEvents.HISTORY_CHANGE, () => {
    if (inFront && currentProject() !== shownProject()) fillPanel();
  });
  return panel;
}
