import { LANG_STORAGE_KEY, QzI18n, t } from "./qz-i18n";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QzDropdown } from "../widgets/dropdown";
import { dictionary } from "./dictionary";
import { languages } from "./languages";
import type { Dictionary, Language } from "./types";

// The drop-down widget stays undefined in this file, so that registering the
// translations asks for it every time.
vi.mock("../widgets/dropdown", () => ({ QzDropdown: { tagName: "qz-dropdown", register: vi.fn() } }));

const TWO_LANGS: readonly Language[] = [
  { key: "aa-AA", html: "A" },
  { key: "bb-BB", html: "B" },
];

function attach(key: string | null, parent: Element = document.body): QzI18n {
  const element = document.createElement("qz-i18n") as QzI18n;
  if (key !== null) element.setAttribute("key", key);
  parent.append(element);
  return element;
}

beforeEach(() => {
  localStorage.clear();
  QzI18n.register();
});

afterEach(() => {
  document.body.replaceChildren();
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("before init", () => {
  it("is zh-CN with an empty list and no texts", async () => {
    vi.resetModules();
    const { QzI18n: Fresh } = await import("./qz-i18n");
    expect(Fresh.current).toBe("zh-CN");
    expect(Fresh.langs).toEqual([]);
    expect(Fresh.lookup("sidebar-item-beacons")).toBe("sidebar-item-beacons");
  });
});

describe("t", () => {
  const cases: readonly { name: string; lang: string; key: string; want: string }[] = [
    { name: "a dictionary text", lang: "en-US", key: "sidebar-item-beacons", want: "Tags" },
    { name: "a text in another language", lang: "de-DE", key: "Cancel", want: "Abbrechen" },
    {
      name: "the one key without Japanese",
      lang: "ja-JP",
      key: "Configured and restarting",
      want: "Configured and restarting",
    },
    {
      name: "the one key without Korean",
      lang: "ko-KR",
      key: "Configured and restarting",
      want: "Configured and restarting",
    },
    {
      name: "the same key where a text exists",
      lang: "zh-TW",
      key: "Configured and restarting",
      want: "配置成功並重新啟動",
    },
    { name: "a key without entry", lang: "fr-FR", key: "Failed to save project", want: "Failed to save project" },
    { name: "a number used as a label", lang: "ru-RU", key: "2401", want: "2401" },
    { name: "an empty label", lang: "en-US", key: "", want: "" },
    { name: "a language not in the list", lang: "xx-XX", key: "Cancel", want: "Cancel" },
    { name: "an object property name as key", lang: "en-US", key: "constructor", want: "constructor" },
    { name: "the prototype as key", lang: "en-US", key: "__proto__", want: "__proto__" },
    { name: "an object property name as language", lang: "constructor", key: "Cancel", want: "Cancel" },
  ];
  it.each(cases)("gives $name", ({ lang, key, want }) => {
    QzI18n.init(languages, dictionary);
    QzI18n.setLang(lang);
    expect(QzI18n.lookup(key)).toBe(want);
  });

  it("falls back to the key for an empty text", () => {
    const withEmpty: Dictionary = { Greeting: { "aa-AA": "", "bb-BB": "Hallo" } };
    QzI18n.init(TWO_LANGS, withEmpty);
    expect(QzI18n.lookup("Greeting")).toBe("Greeting");
    QzI18n.setLang("bb-BB");
    expect(QzI18n.lookup("Greeting")).toBe("Hallo");
  });

  it("takes typed keys, the keys left without entry among them", () => {
    QzI18n.init(languages, dictionary);
    QzI18n.setLang("en-US");
    expect(t("titlebar-save-as")).toBe("Save As...");
    expect(t("Failed to open project")).toBe("Failed to open project");
    // @ts-expect-error a key that the dictionary does not know is a compile error
    expect(t("No such key")).toBe("No such key");
  });
});

describe("init", () => {
  const cases: readonly { name: string; stored: string | null; want: string }[] = [
    { name: "nothing stored: the first language", stored: null, want: "aa-AA" },
    { name: "an empty stored value: the first language", stored: "", want: "aa-AA" },
    { name: "a stored language", stored: "bb-BB", want: "bb-BB" },
    { name: "a stored value outside the list, unchanged", stored: "zz-ZZ", want: "zz-ZZ" },
  ];
  it.each(cases)("takes $name", ({ stored, want }) => {
    if (stored !== null) localStorage.setItem(LANG_STORAGE_KEY, stored);
    QzI18n.init(TWO_LANGS, {});
    expect(QzI18n.current).toBe(want);
    expect(QzI18n.langs).toBe(TWO_LANGS);
  });

  it("calls the change callback once, then after every switch", () => {
    const onChange = vi.fn(() => QzI18n.current);
    QzI18n.init(TWO_LANGS, {}, onChange);
    expect(onChange).toHaveBeenCalledTimes(1);
    QzI18n.setLang("bb-BB");
    expect(onChange).toHaveBeenCalledTimes(2);
    expect(onChange).toHaveLastReturnedWith("bb-BB");
  });

  it("forgets an earlier callback when given none", () => {
    const onChange = vi.fn();
    QzI18n.init(TWO_LANGS, {}, onChange);
    QzI18n.init(TWO_LANGS, {});
    QzI18n.setLang("bb-BB");
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("starts in the first language when the storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("storage off");
    });
    QzI18n.init(TWO_LANGS, {});
    expect(QzI18n.current).toBe("aa-AA");
  });
});

describe("setLang", () => {
  beforeEach(() => {
    QzI18n.init(languages, dictionary);
  });

  it("stores the choice, which the next start takes", async () => {
    QzI18n.setLang("fr-FR");
    expect(localStorage.getItem(LANG_STORAGE_KEY)).toBe("fr-FR");
    vi.resetModules();
    const { QzI18n: Restarted } = await import("./qz-i18n");
    Restarted.init(languages, dictionary);
    expect(Restarted.current).toBe("fr-FR");
  });

  it("re-renders every attached element, hidden ones and those in hidden views too", () => {
    QzI18n.setLang("zh-CN");
    const hiddenView = document.createElement("div");
    hiddenView.className = "hidden z-0";
    hiddenView.style.display = "none";
    const dialog = document.createElement("dialog");
    document.body.append(hiddenView, dialog);
    const shown = attach("Status");
    const hidden = attach("Datetime", hiddenView);
    const inDialog = attach("OK", dialog);
    expect([shown.textContent, hidden.textContent, inDialog.textContent]).toEqual(["状态", "日期时间", "确定"]);
    QzI18n.setLang("de-DE");
    expect([shown.textContent, hidden.textContent, inDialog.textContent]).toEqual([
      "Status",
      "Datum und Uhrzeit",
      "OK",
    ]);
  });

  it("still switches when the choice cannot be stored", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    const label = attach("Cancel");
    QzI18n.setLang("es-ES");
    expect(QzI18n.current).toBe("es-ES");
    expect(label.textContent).toBe("Cancelar");
  });

  it("with the current language stores it again and re-renders", () => {
    QzI18n.setLang("it-IT");
    const label = attach("Cancel");
    label.setAttribute("key", "Save");
    localStorage.removeItem(LANG_STORAGE_KEY);
    QzI18n.setLang("it-IT");
    expect(localStorage.getItem(LANG_STORAGE_KEY)).toBe("it-IT");
    expect(label.textContent).toBe("Salva");
  });
});

describe("qz-i18n element", () => {
  beforeEach(() => {
    QzI18n.init(languages, dictionary);
    QzI18n.setLang("en-US");
  });

  it("shows its key's text once attached, and nothing before", () => {
    const element = document.createElement("qz-i18n");
    element.setAttribute("key", "titlebar-open-recent");
    expect(element.textContent).toBe("");
    QzI18n.update();
    expect(element.textContent).toBe("");
    document.body.append(element);
    expect(element.textContent).toBe("Open Recent");
  });

  it("empties itself when detached and no longer follows switches", () => {
    const element = attach("Refresh");
    element.remove();
    expect(element.textContent).toBe("");
    QzI18n.setLang("ja-JP");
    expect(element.textContent).toBe("");
    document.body.append(element);
    expect(element.textContent).toBe("更新");
  });

  it("is not re-rendered by a change of its key alone", () => {
    const element = attach("Edit");
    element.setAttribute("key", "Delete");
    expect(element.textContent).toBe("Edit");
    QzI18n.update();
    expect(element.textContent).toBe("Delete");
  });

  it("shows an empty text without a key", () => {
    expect(attach(null).textContent).toBe("");
  });

  it("inserts texts as plain text, never as markup", () => {
    localStorage.clear();
    QzI18n.init(TWO_LANGS, { Bold: { "aa-AA": "<b>bold</b>" } });
    const element = attach("Bold");
    expect(element.children).toHaveLength(0);
    expect(element.textContent).toBe("<b>bold</b>");
    const unknown = attach("<img src=x onerror=alert(1)>");
    expect(unknown.children).toHaveLength(0);
  });
});

describe("qz-i18n element with values", () => {
  const FILLED: Dictionary = {
    Held: { "aa-AA": "{count} of {limit}", "bb-BB": "höchstens {limit}, jetzt {count}" },
    Braces: { "aa-AA": "{count} {nothing} {Count} { count }" },
  };
  const filled = (key: string, values: Record<string, string>): QzI18n => {
    const element = document.createElement("qz-i18n") as QzI18n;
    element.setAttribute("key", key);
    for (const [name, value] of Object.entries(values)) element.setAttribute(`data-${name}`, value);
    document.body.append(element);
    return element;
  };

  beforeEach(() => QzI18n.init(TWO_LANGS, FILLED));

  it("fills each place with its data attribute, and again after a switch", () => {
    const element = filled("Held", { count: "32", limit: "32" });
    expect(element.textContent).toBe("32 of 32");
    QzI18n.setLang("bb-BB");
    expect(element.textContent).toBe("höchstens 32, jetzt 32");
  });

  it("leaves a place without its attribute, and anything that is no place, as written", () => {
    expect(filled("Braces", { count: "7" }).textContent).toBe("7 {nothing} {Count} { count }");
  });

  it("fills in values as plain text, and a key without entry too", () => {
    const element = filled("Held", { count: "<b>1</b>", limit: "2" });
    expect(element.children).toHaveLength(0);
    expect(element.textContent).toBe("<b>1</b> of 2");
    expect(filled("No {count} entry", { count: "3" }).textContent).toBe("No 3 entry");
  });
});

describe("register", () => {
  it("defines qz-i18n and asks for qz-dropdown while it is not defined", () => {
    const registerQzDropdown = vi.mocked(QzDropdown.register);
    registerQzDropdown.mockClear();
    QzI18n.register();
    QzI18n.register();
    expect(customElements.get("qz-i18n")).toBe(QzI18n);
    expect(registerQzDropdown).toHaveBeenCalledTimes(2);
    customElements.define("qz-dropdown", class extends HTMLElement {});
    QzI18n.register();
    expect(registerQzDropdown).toHaveBeenCalledTimes(2);
  });
});
