// The property editors of the title bar's edit area: floor, one locator,
// several locators, one picture, several pictures. They never change the
// document: each commit is one `TITLEBAR_EDIT_CHANGE` for the edit-change
// controller. A commit carries only a value that differs from the one shown,
// so focusing a field and leaving it changes nothing. An editor shows the
// records it was given; when a history change (undo, redo) has changed what
// they give, it is shown again from them.

import { getProject } from "../../editor/current-project";
import { locatorModels } from "../../editor/locator-models";
import { editState } from "../../platform/edit-state";
import { AppEvents, emitAppEvent, eventBus, type FieldValues } from "../../platform/events";
import type { Floor, Locator, PlanImage } from "../../project/document";
import type { ImageOrderDirection } from "../../project/ops";
import { bindEditableLabel, setLockIcon, titlebarEditArea } from "../titlebar/edit-tools";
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

// The editor the area shows: what it shows of its records (as one text),
// and how it is shown again from them. None while the area shows no editor.
interface ShownEditor {
  view(): string;
  showAgain(): void;
}

let shown: { editor: ShownEditor; view: string } | undefined;

const viewOf = <R>(defs: readonly FieldDef<R>[], record: R): unknown[] => defs.map((def) => def.shown(record));

// Makes an editor the shown one. What its own commits change is what it
// shows already (the controller applies a commit at once), so a commit
// passed through the returned wrapper counts as seen: only a change made
// elsewhere shows it again.
function present(view: () => unknown[], showAgain: () => void): (commit: Commit) => Commit {
  const editor: ShownEditor = { view: () => JSON.stringify(view()), showAgain };
  shown = { editor, view: editor.view() };
  return (commit) => (change) => {
    commit(change);
    if (shown?.editor === editor) shown.view = editor.view();
  };
}

export function showFloorEditor(floor: Floor | null | undefined): void {
  if (!floor) {
    emptyEditArea();
    return;
  }
  editState.editType = "floor";
  editState.editId = floor.id;
  const seen = present(
    () => viewOf(FLOOR_EDITOR_FIELDS, floor),
    () => showFloorEditor(floor),
  );
  const commit = seen((change) => emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "floor", { id: floor.id, ...change }));
  fill(FLOOR_EDITOR_FIELDS.map((def) => fieldRow(def, floor, commit).item));
}

export function showLocatorEditor(locator: Locator): void {
  editState.editType = "locator";
  editState.editId = locator.id;
  const seen = present(
    () => [
      locator.model,
      locator.locked,
      ...viewOf([...LOCATOR_FIELDS_BEFORE_MODEL, ...LOCATOR_EDITOR_FIELDS], locator),
    ],
    () => showLocatorEditor(locator),
  );
  const commit = seen(locatorsCommit(locator.id));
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
  const seen = present(
    () => [commonLocatorValues(locators), locators.every((locator) => locator.locked)],
    () => showLocatorsEditor(locators),
  );
  const commit = seen(locatorsCommit(ids));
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
  const seen = present(
    () => [image.locked, ...viewOf(IMAGE_EDITOR_FIELDS, image)],
    () => showImageEditor(image),
  );
  const commit = seen(imagesCommit(image.id));
  singleLockAction(image, commit);
  orderAction = (direction) => emitAppEvent(AppEvents.TITLEBAR_EDIT_CHANGE, "order-images", image.id, { direction });
  fill(IMAGE_EDITOR_FIELDS.map((def) => fieldRow(def, image, commit).item));
}

export function showImagesEditor(images: PlanImage[]): void {
  const ids = images.map((image) => image.id).join("-");
  editState.editType = "images";
  editState.editId = ids;
  const seen = present(
    () => [images.every((image) => image.locked)],
    () => showImagesEditor(images),
  );
  severalLockAction(images, seen(imagesCommit(ids)));
  fill([]);
}

export function clearEditor(): void {
  emptyEditArea();
  editState.editType = "none";
}

// The area shows no editor (a kind without one), the edit state stays.
export function emptyEditArea(): void {
  fill([]);
  shown = undefined;
}

// Commits the text of the field that has the focus, if it differs from what
// the field showed. Saving runs this first.
export function commitPendingEdit(): void {
  pendingCommit?.();
}

// After an undo or redo the records may hold other values than the editor
// shows: it is shown again from them, so that it shows what they hold and its
// next commit does not write back undone values. A history change that left
// them as shown (a step of the editor's own commits, a save) changes nothing.
function showAgainIfChanged(): void {
  if (shown && shown.editor.view() !== shown.view) shown.editor.showAgain();
}

let subscribed = false;

// Subscribes the editors' one listener, once; the title bar does so before its
// own.
export function subscribePropertyEditors(): void {
  if (subscribed) return;
  subscribed = true;
  eventBus.on(AppEvents.HISTORY_CHANGE, showAgainIfChanged);
}
