import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { dictionary } from "../i18n/dictionary";
import { languages } from "../i18n/languages";
import { QzI18n } from "../i18n/qz-i18n";
import type { Floor } from "../project/document";
import { roomForOneMore, roomForPicture, roomForVertices } from "../project/limits";
import { emptyFloor } from "../project/samples";
import { QzModal } from "../widgets/modal";
import { addDimension, addLocator, addPicture } from "./add-actions";
import { showAddFloorDialog } from "./add-floor";
import { tellLimitReached } from "./limit-message";
import type { ProjectEditor } from "./project-editor";

const many = <T>(count: number, make: () => T): T[] => Array.from({ length: count }, make);

function floor(counts: { locators?: number; dimensions?: number; images?: number }): Floor {
  return emptyFloor("f", {
    locators: many(counts.locators ?? 0, () => ({}) as Floor["locators"][number]),
    images: many(counts.images ?? 0, () => ({}) as Floor["images"][number]),
    dimensions: many(counts.dimensions ?? 0, () => ({}) as Floor["dimensions"][number]),
  });
}

// Just what the add actions read before they refuse.
function editor(open: Floor | null, floors = 1): ProjectEditor {
  return {
    floor: open,
    twData: { floors: many(floors, () => floor({})) },
    contextMenuPosition: { x: 0, y: 0 },
  } as unknown as ProjectEditor;
}

const shown = () => {
  const modal = document.querySelector("qz-modal");
  return {
    text: modal?.querySelector(".content")?.textContent ?? null,
    buttons: [...(modal?.querySelectorAll(".footer button") ?? [])].map((b) => [b.id, b.className, b.textContent]),
  };
};

beforeAll(() => {
  QzI18n.register();
  QzModal.register();
  QzI18n.init(languages, dictionary);
});
beforeEach(() => QzI18n.setLang("en-US"));
afterEach(() => document.body.replaceChildren());

describe("an addition beyond the drawing limits", () => {
  it.each([
    {
      what: "a locator on a full floor",
      add: () => addLocator(editor(floor({ locators: 1000 })), "LX320-K"),
      english: "The floor holds 1000 locators, as many as the editor draws (1000).",
      german: "Die Etage enthält 1000 Locators, so viele, wie der Editor höchstens zeichnet (1000).",
    },
    {
      what: "a dimension on a full floor",
      add: () => addDimension(editor(floor({ dimensions: 1000 }))),
      english: "The floor holds 1000 dimensions, as many as the editor draws (1000).",
      german: "Die Etage enthält 1000 Bemaßungen, so viele, wie der Editor höchstens zeichnet (1000).",
    },
    {
      what: "a picture on a full floor",
      add: () => addPicture(editor(floor({ images: 32 }))),
      english: "The floor holds 32 pictures, as many as the editor draws (32).",
      german: "Die Etage enthält 32 Bilder, so viele, wie der Editor höchstens zeichnet (32).",
    },
    {
      what: "a floor in a full project",
      add: () => showAddFloorDialog(editor(null, 200)),
      english: "The project holds 200 floors, as many as the editor draws (200).",
      german: "Das Projekt enthält 200 Etagen, so viele, wie der Editor höchstens zeichnet (200).",
    },
  ])("$what is refused in the current language, with its numbers", async ({ add, english, german }) => {
    expect(await Promise.resolve(add())).toBeUndefined();
    expect(shown()).toEqual({ text: english, buttons: [["OK", "primary", "OK"]] });
    // An open message follows a language switch, its OK button too.
    QzI18n.setLang("zh-CN");
    expect(shown().buttons).toEqual([["OK", "primary", "确定"]]);
    QzI18n.setLang("de-DE");
    expect(shown().text).toBe(german);
    (document.querySelector("qz-modal #OK") as HTMLElement).click();
    expect(document.querySelector("qz-modal")?.childElementCount ?? 0).toBe(0);
  });

  it.each([
    {
      reason: roomForPicture([{ width: 8000, height: 8000 }], 8000, 8001),
      lang: "fr-FR",
      text: "Les images de l'étage totaliseraient 128008000 pixels, au-delà de la limite de 128000000 px.",
    },
    {
      reason: roomForVertices([], 256, 1),
      lang: "ja-JP",
      text: "制約ポリゴンの頂点は最大 256 個です。",
    },
    {
      reason: roomForVertices(
        many(500, () => ({ constraint: many(8, () => ({})) })),
        0,
        8,
      ),
      lang: "es-ES",
      text: "Los polígonos de restricción de la planta tienen en total como máximo 4000 vértices.",
    },
    {
      reason: roomForOneMore(
        "locatorsPerFloor",
        many(1000, () => ({})),
      ),
      lang: "ru-RU",
      text: "Локаторов на этаже: 1000 — это максимум, который рисует редактор (1000).",
    },
  ])("shows $reason.key in $lang with every place filled", ({ reason, lang, text }) => {
    QzI18n.setLang(lang);
    tellLimitReached(reason!);
    expect(shown().text).toBe(text);
  });
});
