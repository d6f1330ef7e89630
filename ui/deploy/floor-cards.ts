// The floor cards of the panel's left column: each floor's name, its locator,
// picture and dimension counts, and its 3-D placement with a save button.
import type { I18nKey } from "../i18n/dictionary";
import { i18nLabel } from "../widgets/label";
import type { Floor, FloorPlacement, ProjectDocument } from "../project/document";
import { exclusive, showFeedback } from "./feedback";
import { byId, testAll } from "./dom";
import type { NumberField } from "./numbers";
import { panelAction, shownProject } from "./project-access";

const PLACEMENT_FIELDS: readonly (readonly [name: "x" | "y" | "z" | "angle", label: string | null])[] = [
  ["x", "X"],
  ["y", "Y"],
  ["z", "Z"],
  ["angle", null],
];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The document's placements as a table without a prototype, so that every
// floor id ("__proto__" and "constructor" among them) is a key of its own;
// it is written to the file as the same JSON object.
export function placementTable(document: ProjectDocument): Record<string, FloorPlacement> {
  const given: unknown = document.floor3d;
  if (isRecord(given) && Object.getPrototypeOf(given) === null) return given as Record<string, FloorPlacement>;
  const table = Object.create(null) as Record<string, FloorPlacement>;
  if (isRecord(given)) {
    for (const [id, entry] of Object.entries(given)) table[id] = entry as FloorPlacement;
  }
  document.floor3d = table;
  return table;
}

// Gives every floor a placement, zero for those without one (or with one
// that is no record). These entries reach the file with the next save; they
// are no change of their own.
export function ensurePlacements(document: ProjectDocument): Record<string, FloorPlacement> {
  const placements = placementTable(document);
  for (const floor of document.floors) {
    if (!isRecord(placements[floor.id])) placements[floor.id] = { x: 0, y: 0, z: 0, angle: 0 };
  }
  return placements;
}

function figure(labelKey: I18nKey, ...values: (string | Node)[]): HTMLElement {
  const box = document.createElement("div");
  box.className = "stat";
  const label = i18nLabel(labelKey);
  label.classList.add("stat-label");
  const value = document.createElement("div");
  value.className = "stat-values";
  value.append(...values);
  box.append(label, value);
  return box;
}

function number(value: number, extra = ""): HTMLElement {
  const span = document.createElement("span");
  span.className = `stat-value${extra}`;
  span.textContent = String(value);
  return span;
}

function placementInput(name: string, value: number, labelKey: string | null): HTMLElement {
  const field = document.createElement("label");
  field.className = "field";
  if (labelKey === null) field.append(i18nLabel("Angle"));
  else field.append(labelKey);
  const input = document.createElement("input");
  input.type = "text";
  // Every card repeats these ids; lookups stay inside the card.
  input.id = name;
  input.name = name;
  input.autocomplete = "off";
  input.value = String(value);
  field.append(input);
  return field;
}

function buildCard(floor: Floor, placement: FloorPlacement): HTMLElement {
  const card = document.createElement("div");
  card.className = "card floor-card";
  card.dataset.floorId = floor.id;
  const title = document.createElement("div");
  title.className = "card-title";
  title.textContent = floor.name;
  const unbound = floor.locators.filter((locator) => locator.mac === "").length;
  const stats = document.createElement("div");
  stats.className = "stats";
  stats.append(
    figure("sidebar-item-locators", number(unbound, " text-danger"), "/", number(floor.locators.length)),
    figure("sidebar-item-images", number(floor.images.length)),
    figure("sidebar-item-dimensions", number(floor.dimensions.length)),
  );
  const subtitle = i18nLabel("3D Position Config");
  subtitle.classList.add("card-subtitle");
  const inputs = document.createElement("div");
  inputs.className = "placement";
  for (const [name, label] of PLACEMENT_FIELDS) inputs.append(placementInput(name, placement[name], label));
  const save = document.createElement("button");
  save.type = "button";
  save.id = "save";
  save.name = "save";
  save.className = "submit";
  save.append(i18nLabel("Save Settings"));
  save.addEventListener("click", () => {
    exclusive(save, () => saveFloorPlacement(card, floor.id, save)).catch((error: unknown) =>
      console.error("deployment panel: saving a floor placement failed", error),
    );
  });
  card.append(title, stats, subtitle, inputs, save);
  return card;
}

function cardInput(card: HTMLElement, name: string): HTMLInputElement {
  const input = card.querySelector<HTMLInputElement>(`input[name="${name}"]`);
  if (!input) throw new Error(`deployment panel: floor card without input ${name}`);
  return input;
}

// Save Settings of one floor card.
export async function saveFloorPlacement(
  card: HTMLElement,
  floorId: string,
  button: HTMLButtonElement,
): Promise<boolean> {
  const entries = PLACEMENT_FIELDS.map(([name]) => [cardInput(card, name), name as NumberField] as const);
  if (!testAll(entries)) return false;
  return panelAction(shownProject(), async (turn) => {
    if (!(await turn.saveFirst())) return false;
    const [x, y, z, angle] = entries.map(([input]) => Number(input.value)) as [number, number, number, number];
    const saved = await turn.saveChange(["floor3d"], (document) => {
      placementTable(document)[floorId] = { x, y, z, angle };
    });
    void showFeedback(button, saved ? "bg-success" : "bg-error", saved ? "Saved" : "Failed to save project");
    return saved;
  });
}

// Rebuilds the left column from the document.
export function buildFloorCards(document: ProjectDocument): void {
  const container = byId("allFloorsContainer");
  const placements = ensurePlacements(document);
  container.replaceChildren(...document.floors.map((floor) => buildCard(floor, placements[floor.id]!)));
}
