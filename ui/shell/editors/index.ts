// The property editors of the title bar's edit area: floor, one locator,
// several locators, one picture, several pictures. They never change the
// document: each commit is one `TITLEBAR_EDIT_CHANGE` for the edit-change
// controller. A commit carries only a value that differs from the one shown,
// so focusing a field and leaving it changes nothing.

import { getProject } from "../../editor/current-project";
import { locatorModels } from "../../editor/locator-models";
import { editState } from "../../platform/edit-state";
import { AppEvents, emitAppEvent, eventBus, type FieldValues } from "../../platform/events";
import type { Floor, Locator, PlanImage } from "../../project/document";
import type { ImageOrderDirection } from "../../project/ops";
import { bindEditableLabel, getTitlebarEditType, setLockIcon, titlebarEditArea } from "../titlebar/edit-tools";
import {
  changedValue,
  commonLocatorValues,
  fieldAccepts,
  fieldChecks,
  FLOOR_EDITOR_FIELDS,
  IMAGE_EDITOR_FIELDS,
  LOCATOR_EDITOR_FIELDS,
  LOCATOR_FIELDS_BEFORE_MODEL,
  LOCATORS_EDITOR_FIELDS,
  type FieldDef,
} from "./fields";

type Commit = (change: FieldValues) => void;

// The field now being edited commits what it holds (a save from the keyboard
// must write what the user sees); set while an editor shows fields.
let pendingCommit: (() => void) | undefined;

function labelElement(def: FieldDef<never>): HTMLElement {
  let element: HTMLElement;
  if ("key" in def.label) {
    element = document.createElement("qz-i18n");
    element.setAttribute("key", def.label.key);
  } else {
    element = document.createElement("span");
    element.textContent = def.label.fixed;
  }
  element.classList.add("editable-label");
  return element;
}

interface FieldRow {
  item: HTMLElement;
  value: HTMLElement;
}

// `common`: the field shows the value several elements have in common.
function fieldRow<R>(def: FieldDef<R>, record: R, commit: Commit, common = false): FieldRow {
  const item = document.createElement("div");
  item.className = "titlebar-edit-item";
  const label = labelElement(def as FieldDef<never>);
  const value = document.createElement("qz-editable");
  value.id = def.id;
  if (def.kind === "number") value.setAttribute("type", "number");
  // What the field shows; moves on with every commit.
  let shown = def.shown(record);
  value.textContent = String(shown);
  item.append(label, value);
  bindEditableLabel(label);

  const text = (): string => value.textContent ?? "";
  // Typed in since it was shown or last committed.
  let typed = false;
  value.addEventListener("input", () => {
    typed = true;
    if (fieldChecks(def as FieldDef<never>)) value.classList.toggle("error", !fieldAccepts(def, text()));
  });
  const commitField = (): void => {
    if (value.classList.contains("error")) return;
    const next = changedValue(def.kind, text(), shown, common && typed);
    typed = false;
    if (next === undefined) return;
    shown = next;
    commit({ [def.id]: next });
  };
  value.addEventListener("change", commitField);
  value.addEventListener("focus", () => {
    pendingCommit = () => {
      if (document.activeElement === value) commitField();
    };
  });
  return { item, value };
}

function modelRow(shownModel: string, commit: Commit): HTMLElement {
  const item = document.createElement("div");
  item.className = "titlebar-edit-item";
  const dropdown = document.createElement("qz-dropdown");
  const trigger = document.createElement("button");
  trigger.type = "button";
  trigger.id = "selected-model";
  trigger.className = "titlebar-button auto";
  trigger.textContent = shownModel;
  const menu = document.createElement("div");
  menu.className = "qz-dropdown-menu";
  for (const model of locatorModels) {
    const entry = document.createElement("button");
    entry.type = "button";
    entry.id = "model";
    entry.className = "qz-dropdown-menu-item";
    entry.dataset.id = model.key;
    entry.textContent = model.name;
    entry.addEventListener("click", () => {
      commit({ model: model.key });
      trigger.textContent = entry.textContent;
    });
    menu.append(entry);
  }
  dropdown.append(trigger, menu);
  item.append(dropdown);
  return item;
}

// A new editor starts scrolled to its first field, whatever the last one
// was scrolled to.
function fill(items: readonly HTMLElement[]): void {
  pendingCommit = undefined;
  const area = titlebarEditArea();
  area?.replaceChildren(...items);
  if (area) area.scrollLeft = 0;
}

const locatorsCommit =
  (ids: string): Commit =>
  (change) =>
    emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "locators", ids, change);

const imagesCommit =
  (ids: string): Commit =>
  (change) =>
    emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "images", ids, change);

const reselect = (): void => {
  getProject()?.reselect();
};

// What the title bar's lock and order buttons do: set by the locator and
// picture editors, kept until the next of them (the title bar hides the
// buttons for other kinds).
let lockAction: (() => void) | undefined;
let orderAction: ((direction: ImageOrderDirection) => void) | undefined;

// The title bar's lock button: locks or unlocks the shown element(s).
export function lockShownElements(): void {
  lockAction?.();
}

// The title bar's order buttons: move the shown picture in the stacking order.
export function moveShownPicture(direction: ImageOrderDirection): void {
  orderAction?.(direction);
}

// One element: the new state is the opposite of the record's at the click.
function singleLockAction(record: { locked: boolean }, commit: Commit): void {
  setLockIcon(record.locked);
  lockAction = () => {
    const locked = !record.locked;
    setLockIcon(locked);
    commit({ locked });
    reselect();
  };
}

// Several elements: a mix of locked and unlocked ones locks them all first.
function severalLockAction(records: readonly { locked: boolean }[], commit: Commit): void {
  let locked = records.every((record) => record.locked);
  setLockIcon(locked);
  lockAction = () => {
    locked = !locked;
    setLockIcon(locked);
    commit({ locked });
    reselect();
  };
}

export function showFloorEditor(floor: Floor | null | undefined): void {
  if (!floor) {
    titlebarEditArea()?.replaceChildren();
    return;
  }
  editState.editType = "floor";
  editState.editId = floor.id;
  const commit: Commit = (change) => emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "floor", { id: floor.id, ...change });
  fill(FLOOR_EDITOR_FIELDS.map((def) => fieldRow(def, floor, commit).item));
}

export function showLocatorEditor(locator: Locator): void {
  editState.editType = "locator";
  editState.editId = locator.id;
  const commit = locatorsCommit(locator.id);
  singleLockAction(locator, commit);
  fill([
    ...LOCATOR_FIELDS_BEFORE_MODEL.map((def) => fieldRow(def, locator, commit).item),
    modelRow(locator.model, commit),
    ...LOCATOR_EDITOR_FIELDS.map((def) => fieldRow(def, locator, commit).item),
  ]);
}

export function showLocatorsEditor(locators: Locator[]): void {
  const ids = locators.map((locator) => locator.id).join("-");
  editState.editType = "locators";
  editState.editId = ids;
  const commit = locatorsCommit(ids);
  severalLockAction(locators, commit);
  const common = commonLocatorValues(locators);
  fill([
    modelRow(common.model, commit),
    ...LOCATORS_EDITOR_FIELDS.map((def) => fieldRow(def, common, commit, true).item),
  ]);
}

export function showImageEditor(image: PlanImage): void {
  editState.editType = "image";
  editState.editId = image.id;
  const commit = imagesCommit(image.id);
  singleLockAction(image, commit);
  orderAction = (direction) => emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "order-images", image.id, { direction });
  fill(IMAGE_EDITOR_FIELDS.map((def) => fieldRow(def, image, commit).item));
}

export function showImagesEditor(images: PlanImage[]): void {
  const ids = images.map((image) => image.id).join("-");
  editState.editType = "images";
  editState.editId = ids;
  severalLockAction(images, imagesCommit(ids));
  fill([]);
}

export function clearEditor(): void {
  fill([]);
  editState.editType = "none";
}

// Commits the text of the field that has the focus, if it differs from what
// the field showed. Saving runs this first.
export function commitPendingEdit(): void {
  pendingCommit?.();
}

// Undo and redo refresh the single-element editors themselves; the editors of
// several elements show common values that a step may have changed, so they
// are shown again from the records, unless the user is typing in one.
function refreshSeveral(): void {
  const kind = getTitlebarEditType();
  if (kind !== "locators" && kind !== "images") return;
  const area = titlebarEditArea();
  if (area && document.activeElement && area.contains(document.activeElement)) return;
  reselect();
}

let subscribed = false;

// Subscribes the editors' one listener, once; the title bar does so before its
// own, so that an editor of several elements is shown again before the title
// bar follows the history.
export function subscribePropertyEditors(): void {
  if (subscribed) return;
  subscribed = true;
  eventBus.on(AppEvents.HISTORY_CHANGE, refreshSeveral);
}
