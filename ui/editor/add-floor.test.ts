import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import {
  DEFAULT_DIMENSION_NAME,
  DEFAULT_FLOOR_NAME,
  DEFAULT_LOCATOR_NAME,
  DEFAULT_PROJECT_NAME,
} from "../project/document";
import { guardDocument } from "../project/guard";
import { DOCUMENT_LIMITS } from "../project/limits";
import { LOCATOR_CATALOGUE } from "../project/locator-catalogue";
import { QzModal } from "../widgets/modal";
import { newFloor, showAddFloorDialog } from "./add-floor";
import type { ProjectEditor } from "./project-editor";

beforeAll(() => {
  QzI18n.register();
  QzModal.register();
  QzI18n.init(languages, dictionary);
});
afterEach(() => document.body.replaceChildren());

describe("the add-floor form", () => {
  it("takes a name as long as an opened file's floor may have, no longer", () => {
    showAddFloorDialog({ twData: { floors: [] } } as unknown as ProjectEditor);
    const name = document.querySelector<HTMLInputElement>("qz-modal input#name")!;
    const most = name.maxLength;
    expect(most).toBeGreaterThan(0);
    const opened = (length: number) => guardDocument({ floors: [newFloor("f".repeat(length), 50, 50)] }).ok;
    expect([opened(most), opened(most + 1)]).toEqual([true, false]);
  });
});

describe("the names the editor gives", () => {
  // A picture is named in the language of the moment, a locator added from
  // the menu after its model: each fits what an opened file may hold.
  it("are within the lengths of names and model keys", () => {
    const names = [
      ...Object.values(dictionary["Untitled Picture"]),
      DEFAULT_PROJECT_NAME,
      DEFAULT_FLOOR_NAME,
      DEFAULT_LOCATOR_NAME,
      DEFAULT_DIMENSION_NAME,
      ...LOCATOR_CATALOGUE.map(({ model }) => model),
    ];
    expect(names.filter((name) => name.length > DOCUMENT_LIMITS.nameLength.limit)).toEqual([]);
    const models = LOCATOR_CATALOGUE.map(({ model }) => model);
    expect(models.filter((model) => model.length > DOCUMENT_LIMITS.codeLength.limit)).toEqual([]);
  });
});
