// Undo and redo of a locator's fields, and of adding and deleting a locator.

import type { Locator } from "../../project/document";
import { applyLocatorPatch, locatorFromOp } from "../../project/locator-fields";
import type { HistoryOpOf, LocatorChange, LocatorListOpData } from "../../project/ops";
import { insertLocator, redrawLocator, removeLocator } from "../locators";
import type { ProjectEditor } from "../project-editor";
import { applyElementAdd, applyElementChange, type ElementKind } from "./elements";

const LOCATORS: ElementKind<Locator, LocatorChange, LocatorListOpData> = {
  list: (floor) => floor.locators,
  patch: applyLocatorPatch,
  redraw: redrawLocator,
  insert: insertLocator,
  remove: removeLocator,
  fromOp: locatorFromOp,
};

export function applyLocatorOp(project: ProjectEditor, op: HistoryOpOf<"locator">, undo: boolean): void {
  applyElementChange(LOCATORS, project, op, undo);
}

type LocatorListOp = HistoryOpOf<"add-locator"> | HistoryOpOf<"rm-locator">;

export function applyAddLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  applyElementAdd(LOCATORS, project, op, undo);
}

export function applyRmLocatorOp(project: ProjectEditor, op: LocatorListOp, undo: boolean): void {
  applyAddLocatorOp(project, op, !undo);
}
