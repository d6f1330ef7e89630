import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { OUTSIDE_CLICK_GUARD_MS, QzContextMenu } from "./context-menu";

const nextFrame = (): Promise<void> => new Promise((resolve) => requestAnimationFrame(() => resolve()));

beforeAll(() => QzContextMenu.register());
afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

let now = 1_000_000;

function open(x = 10, y = 10, callback?: (index: number) => void): QzContextMenu {
  vi.spyOn(Date, "now").mockImplementation(() => now);
  const menu = document.createElement("qz-context-menu");
  menu.className = "owner";
  menu.style.zIndex = "10000";
  menu.innerHTML = `<div class="qz-dropdown-menu-item" id="a">A</div>
    <div class="qz-dropdown-menu-divider"></div>
    <div class="qz-dropdown-menu-item" id="c"><span id="c-label">C</span></div>`;
  menu.show(x, y, callback);
  document.body.append(menu);
  return menu;
}

describe("qz-context-menu", () => {
  it("attaches as a fixed, open dropdown menu and keeps the owner's class", () => {
    const menu = open();
    expect(menu.classList.contains("owner")).toBe(true);
    expect(menu.classList.contains("qz-dropdown-menu")).toBe(true);
    expect(menu.classList.contains("open")).toBe(true);
    expect(menu.style.position).toBe("fixed");
    expect(menu.showTs).toBe(now);
  });

  it("calls back with the chosen child's index and removes itself", () => {
    const chosen: number[] = [];
    const menu = open(10, 10, (index) => chosen.push(index));
    (menu.querySelector("#c-label") as HTMLElement).click();
    expect(chosen).toEqual([2]);
    expect(menu.isConnected).toBe(false);
  });

  it("lets an entry's own listener run before the choice", () => {
    const order: string[] = [];
    const menu = open(10, 10, () => order.push("menu"));
    menu.querySelector("#a")?.addEventListener("click", () => order.push("entry"));
    (menu.querySelector("#a") as HTMLElement).click();
    expect(order).toEqual(["entry", "menu"]);
  });

  it("stays open when its padding is clicked", () => {
    const menu = open();
    menu.click();
    expect(menu.isConnected).toBe(true);
  });

  it.each([
    ["click 300 ms after show", "click", 300, true],
    ["click 499 ms after show", "click", OUTSIDE_CLICK_GUARD_MS - 1, true],
    ["click 500 ms after show", "click", OUTSIDE_CLICK_GUARD_MS, false],
    ["click 600 ms after show", "click", 600, false],
    ["right-click 300 ms after show", "contextmenu", 300, true],
    ["right-click 600 ms after show", "contextmenu", 600, false],
  ])("outside %s: stays %s", async (_name, type, delay, stays) => {
    const menu = open();
    await nextFrame(); // right-clicks are heard once the menu is placed
    now += delay;
    document.body.dispatchEvent(new MouseEvent(type, { bubbles: true }));
    expect(menu.isConnected).toBe(stays);
  });

  it("does not hear the right-click that opened it", () => {
    const menu = open();
    now += 1000;
    document.body.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    expect(menu.isConnected).toBe(true);
  });

  it("a click inside never counts as outside", async () => {
    const menu = open();
    await nextFrame();
    now += 1000;
    menu.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    expect(menu.isConnected).toBe(true);
  });

  it("places itself once, flipping at the window's edges", async () => {
    const menu = open(window.innerWidth - 10, window.innerHeight - 10);
    menu.getBoundingClientRect = () => ({ width: 120, height: 80 }) as DOMRect;
    await nextFrame();
    expect(menu.classList.contains("overflow-right")).toBe(true);
    expect(menu.classList.contains("overflow-bottom")).toBe(true);
    expect([menu.style.left, menu.style.right, menu.style.top, menu.style.bottom]).toEqual(["", "10px", "", "10px"]);
    menu.show(5, 5);
    await nextFrame();
    expect(menu.style.right).toBe("10px");
  });

  it("removes its document listeners when detached", async () => {
    const menu = open();
    await nextFrame();
    const removed = vi.spyOn(document, "removeEventListener");
    menu.remove();
    expect(removed.mock.calls.map((call) => call[0]).sort()).toEqual(["click", "contextmenu"]);
  });
});
