// The add-floor form: name, width and height with live checks; OK appends the
// floor, opens it and pushes one add-floor op.

import type { Floor } from "../project/document";
import { newId } from "../project/ids";
import { getHistory } from "../project/history";
import { addFloorOp } from "../project/ops";
import { AppEvents, emitAppEvent } from "../platform/events";
import { i18nLabel } from "../widgets/label";
import { showFormModal } from "../widgets/message-box";
import { DOCUMENT_LIMITS, roomForOneMore } from "../project/limits";
import { floorNameError, floorSideError } from "../project/floor-size";
import { tellLimitReached } from "./limit-message";
import type { ProjectEditor } from "./project-editor";

interface FieldSpec {
  id: "name" | "width" | "height";
  label: string;
  initial: string;
  placeholder: string;
  // The most characters the field takes.
  maxLength?: number;
  check(text: string): string;
}

const FIELDS: readonly FieldSpec[] = [
  {
    id: "name",
    label: "titlebar-edit-floor-name",
    initial: "new floor",
    placeholder: "e.g. new floor",
    // As long a name as an opened file's floor may have.
    maxLength: DOCUMENT_LIMITS.nameLength.limit,
    check: floorNameError,
  },
  {
    id: "width",
    label: "titlebar-edit-width",
    initial: "50",
    placeholder: "e.g. 50",
    check: (text) => floorSideError(text, "width"),
  },
  {
    id: "height",
    label: "titlebar-edit-height",
    initial: "50",
    placeholder: "e.g. 50",
    check: (text) => floorSideError(text, "height"),
  },
];

// A new floor of the given size with its origin in the middle.
export function newFloor(name: string, width: number, height: number): Floor {
  return {
    id: newId(),
    name,
    width,
    height,
    origin: { x: width / 2, y: height / 2 },
    default_locator_height: 3,
    default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
    locators: [],
    images: [],
    dimensions: [],
  };
}

function buildForm(): HTMLElement {
  const form = document.createElement("div");
  // The last class lines the fields up in a column of their own.
  form.className = "form flex col gap-16 add-floor-form";
  for (const field of FIELDS) {
    const row = document.createElement("div");
    row.className = "form-field";
    const label = document.createElement("label");
    label.htmlFor = field.id;
    label.append(i18nLabel(field.label));
    const input = document.createElement("input");
    input.type = "text";
    input.className = "form-control";
    input.id = field.id;
    input.value = field.initial;
    input.placeholder = field.placeholder;
    if (field.maxLength !== undefined) input.maxLength = field.maxLength;
    const error = document.createElement("div");
    error.className = "danger sm";
    error.id = `${field.id}-error`;
    row.append(label, input, error);
    form.append(row);
  }
  return form;
}

function input(root: ParentNode, id: string): HTMLInputElement | null {
  return root.querySelector<HTMLInputElement>(`input#${id}`);
}

// Shows the field's message, or empties its line; true when the field passes.
function checkField(root: ParentNode, field: FieldSpec): boolean {
  const value = input(root, field.id)?.value ?? "";
  const line = root.querySelector<HTMLElement>(`#${field.id}-error`);
  const message = field.check(value);
  line?.replaceChildren(...(message === "" ? [] : [i18nLabel(message)]));
  return message === "";
}

export function showAddFloorDialog(editor: ProjectEditor): void {
  const full = roomForOneMore("floorsPerProject", editor.twData.floors);
  if (full !== null) {
    tellLimitReached(full);
    return;
  }
  const form = buildForm();
  showFormModal(form, () => {
    for (const field of FIELDS) input(form, field.id)?.addEventListener("input", () => checkField(form, field));
  }, [
    { text: "Cancel", callback: (modal) => modal.remove() },
    {
      text: "OK",
      className: "primary",
      callback: (modal) => {
        const passed = FIELDS.map((field) => checkField(form, field));
        if (passed.includes(false)) return;
        const value = (id: string): string => (input(form, id)?.value ?? "").trim();
        const floor = newFloor(value("name"), Number(value("width")), Number(value("height")));
        editor.twData.floors.push(floor);
        modal.remove();
        void showNewFloor(editor, floor);
      },
    },
  ]);
}

async function showNewFloor(editor: ProjectEditor, floor: Floor): Promise<void> {
  await editor.openFloor(floor);
  emitAppEvent(AppEvents.SIDEBAR_MENU_FLOORS_CHANGE);
  const index = editor.twData.floors.indexOf(floor);
  getHistory()?.push([addFloorOp(floor, index)]);
}
