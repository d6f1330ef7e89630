import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import { guardDocument } from "../project/guard";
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
