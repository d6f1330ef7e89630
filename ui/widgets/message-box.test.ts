import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { QzModal } from "./modal";
import { showFormModal, showMessageBox } from "./message-box";

const nextFrame = (): Promise<void> => new Promise((resolve) => requestAnimationFrame(() => resolve()));

beforeAll(() => QzModal.register());
afterEach(() => document.body.replaceChildren());

const modalOnPage = (): QzModal => document.body.querySelector("qz-modal") as QzModal;

describe("showMessageBox", () => {
  it("builds a noaction modal with content and one button per entry, in order", () => {
    showMessageBox(`<qz-i18n key="titlebar-save-alert-message"></qz-i18n>`, [
      { text: "Cancel" },
      { text: "Discard", className: "danger" },
      { text: "Save", className: "primary" },
    ]);
    const modal = modalOnPage();
    expect(modal.getAttribute("noaction")).toBe("true");
    expect(modal.parentElement).toBe(document.body);
    const box = modal.firstElementChild as HTMLElement;
    expect(box.className).toBe("modal-box");
    expect([...box.children].map((part) => part.className)).toEqual(["content", "footer"]);
    expect(box.querySelector(".content qz-i18n")?.getAttribute("key")).toBe("titlebar-save-alert-message");
    const buttons = [...box.querySelectorAll(".footer > button")];
    expect(
      buttons.map((button) => [button.id, button.className, button.querySelector("qz-i18n")?.getAttribute("key")]),
    ).toEqual([
      ["Cancel", "", "Cancel"],
      ["Discard", "danger", "Discard"],
      ["Save", "primary", "Save"],
    ]);
  });

  it("calls a button's callback with the modal and closes only when asked", async () => {
    const calls: QzModal[] = [];
    showMessageBox("<b>x</b>", [{ text: "OK", callback: (modal) => calls.push(modal) }, { text: "Cancel" }]);
    const modal = modalOnPage();
    await nextFrame();
    modal.click(); // the backdrop does nothing
    (modal.querySelector("#Cancel") as HTMLElement).click(); // no callback: nothing
    expect(modal.isConnected).toBe(true);
    (modal.querySelector("#OK") as HTMLElement).click();
    expect(calls).toEqual([modal]);
    calls[0].remove();
    expect(modal.childElementCount).toBe(0);
  });

  it("names a button by its key unless it is given an id of its own", () => {
    showMessageBox("", [
      { text: "Cancel", id: "cancel" },
      { text: "OK", className: "primary" },
    ]);
    const buttons = [...modalOnPage().querySelectorAll(".footer > button")];
    expect(buttons.map((button) => [button.id, button.querySelector("qz-i18n")?.getAttribute("key")])).toEqual([
      ["cancel", "Cancel"],
      ["OK", "OK"],
    ]);
  });

  it("inserts a node as it is, so outside text stays text", () => {
    const text = document.createElement("span");
    text.textContent = "<img src=x onerror=alert(1)>";
    showMessageBox(text, [{ text: "OK" }]);
    const content = modalOnPage().querySelector(".content") as HTMLElement;
    expect(content.querySelector("img")).toBeNull();
    expect(content.textContent).toBe("<img src=x onerror=alert(1)>");
  });
});

describe("showFormModal", () => {
  it("runs init on the attached modal before the buttons are wired", () => {
    const order: string[] = [];
    const init = vi.fn((modal: QzModal) => {
      expect(modal.isConnected).toBe(true);
      const input = modal.querySelector("input") as HTMLInputElement;
      input.value = "typed";
      modal.querySelector("#OK")?.addEventListener("click", () => order.push("init listener"));
    });
    showFormModal(`<label>Name</label><input />`, init, [
      {
        text: "OK",
        className: "primary",
        callback: (modal) => order.push((modal.querySelector("input") as HTMLInputElement).value),
      },
    ]);
    expect(init).toHaveBeenCalledOnce();
    (modalOnPage().querySelector("#OK") as HTMLElement).click();
    expect(order).toEqual(["init listener", "typed"]);
  });
});
