import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { QzModal } from "./modal";

const nextFrame = (): Promise<void> => new Promise((resolve) => requestAnimationFrame(() => resolve()));

beforeAll(() => QzModal.register());
afterEach(() => {
  vi.useRealTimers();
  document.head.replaceChildren();
  document.body.replaceChildren();
});

function attach(noaction?: string): QzModal {
  const modal = document.createElement("qz-modal");
  if (noaction !== undefined) modal.setAttribute("noaction", noaction);
  modal.innerHTML = `<div class="modal-box"><p>one</p></div><div>two</div><div>three</div>`;
  document.body.append(modal);
  return modal;
}

function withFadeStyle(): void {
  const style = document.createElement("style");
  style.textContent = ".qz-modal { transition-property: background-color; transition-duration: 0.3s; }";
  document.head.append(style);
}

describe("qz-modal", () => {
  it("adds its class on attach and showing in the next frame", async () => {
    const modal = attach();
    expect(modal.classList.contains("qz-modal")).toBe(true);
    expect(modal.classList.contains("showing")).toBe(false);
    await nextFrame();
    expect(modal.classList.contains("showing")).toBe(true);
  });

  it.each<[string, string | undefined, boolean]>([
    ["without noaction", undefined, true],
    ["with noaction false", "false", true],
    ["with noaction TRUE", "TRUE", true],
    ["with noaction true", "true", false],
  ])("a backdrop click %s closes it: %s", async (_name, noaction, closes) => {
    const modal = attach(noaction);
    await nextFrame();
    modal.click();
    expect(modal.childElementCount === 0).toBe(closes);
  });

  it("ignores clicks on its content", async () => {
    const modal = attach();
    await nextFrame();
    (modal.querySelector("p") as HTMLElement).click();
    expect(modal.childElementCount).toBe(3);
  });

  it("loses all children at once and leaves after the fade", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame"] });
    withFadeStyle();
    const modal = attach("true");
    vi.advanceTimersToNextFrame();
    expect(modal.classList.contains("showing")).toBe(true);
    modal.remove();
    expect(modal.childNodes).toHaveLength(0);
    expect(modal.classList.contains("showing")).toBe(false);
    expect(modal.style.pointerEvents).toBe("none"); // the fading backdrop lets clicks through
    expect(modal.isConnected).toBe(true);
    modal.dispatchEvent(new Event("transitionend"));
    expect(modal.isConnected).toBe(false);
  });

  it("leaves even when no transition end ever comes", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame"] });
    withFadeStyle();
    const modal = attach("true");
    vi.advanceTimersToNextFrame();
    modal.remove();
    vi.advanceTimersByTime(299);
    expect(modal.isConnected).toBe(true);
    vi.advanceTimersByTime(100);
    expect(modal.isConnected).toBe(false);
  });

  it("ignores a child's transition end", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame"] });
    withFadeStyle();
    const modal = attach("true");
    vi.advanceTimersToNextFrame();
    const child = document.createElement("div");
    modal.remove();
    modal.append(child); // an owner that appends late
    child.dispatchEvent(new Event("transitionend", { bubbles: true }));
    expect(modal.isConnected).toBe(true);
  });

  it("leaves at once when removed before its fade-in began", async () => {
    withFadeStyle();
    const modal = attach("true");
    modal.remove();
    expect(modal.isConnected).toBe(false);
    await nextFrame();
    expect(modal.classList.contains("showing")).toBe(false);
    expect(document.querySelector("qz-modal")).toBeNull();
  });

  it("leaves at once when no fade is styled", async () => {
    const modal = attach("true");
    await nextFrame();
    modal.remove();
    expect(modal.isConnected).toBe(false);
  });

  it("can be removed twice", async () => {
    const modal = attach();
    await nextFrame();
    modal.remove();
    modal.remove();
    expect(document.querySelector("qz-modal")).toBeNull();
  });
});
