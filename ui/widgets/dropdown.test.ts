import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { QzDropdown } from "./dropdown";

const nextFrame = (): Promise<void> => new Promise((resolve) => requestAnimationFrame(() => resolve()));

beforeAll(() => QzDropdown.register());
afterEach(() => document.body.replaceChildren());

function build(): { dropdown: QzDropdown; trigger: HTMLElement; menu: HTMLElement; selected: number[] } {
  document.body.insertAdjacentHTML(
    "beforeend",
    `<qz-dropdown class="owner-class">
       <button class="trigger"><span class="icon">menu</span></button>
       <div class="qz-dropdown-menu">
         <button class="qz-dropdown-menu-item" id="zero"><span>Zero</span></button>
         <div class="qz-dropdown-menu-divider"></div>
         <button class="qz-dropdown-menu-item" id="two">Two</button>
       </div>
     </qz-dropdown>`,
  );
  const dropdown = document.body.lastElementChild as QzDropdown;
  const selected: number[] = [];
  dropdown.addEventListener("select", (event) => selected.push((event as CustomEvent<number>).detail));
  return {
    dropdown,
    trigger: dropdown.querySelector(".trigger") as HTMLElement,
    menu: dropdown.querySelector(".qz-dropdown-menu") as HTMLElement,
    selected,
  };
}

describe("qz-dropdown", () => {
  it("adds its name as a class and keeps the owner's", () => {
    const { dropdown } = build();
    expect([...dropdown.classList]).toEqual(["owner-class", "qz-dropdown"]);
  });

  it("opens on a trigger click and closes on a second one", () => {
    const { trigger, menu, dropdown } = build();
    (trigger.querySelector(".icon") as HTMLElement).click();
    expect(menu.classList.contains("open")).toBe(true);
    expect(dropdown.isOpen).toBe(true);
    trigger.click();
    expect(menu.classList.contains("open")).toBe(false);
  });

  it("raises select with the index counting dividers, then closes", () => {
    const { trigger, menu, selected } = build();
    trigger.click();
    (menu.querySelector("#two") as HTMLElement).click();
    expect(selected).toEqual([2]);
    expect(menu.classList.contains("open")).toBe(false);
    trigger.click();
    (menu.querySelector("#zero span") as HTMLElement).click();
    expect(selected).toEqual([2, 0]);
  });

  it("does not bubble select", () => {
    const { trigger, menu } = build();
    let heard = 0;
    document.body.addEventListener("select", () => heard++);
    trigger.click();
    (menu.querySelector("#two") as HTMLElement).click();
    expect(heard).toBe(0);
  });

  it("ignores a click on the menu's own padding", () => {
    const { trigger, menu, selected } = build();
    trigger.click();
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    menu.dispatchEvent(click);
    expect(selected).toEqual([]);
    expect(menu.classList.contains("open")).toBe(true);
    expect(click.defaultPrevented).toBe(true);
  });

  it("closes on a click outside but not on a right-click", () => {
    const { trigger, menu } = build();
    trigger.click();
    document.body.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true }));
    expect(menu.classList.contains("open")).toBe(true);
    document.body.click();
    expect(menu.classList.contains("open")).toBe(false);
  });

  it("closes the other open dropdown when one opens", () => {
    const first = build();
    const second = build();
    first.trigger.click();
    second.trigger.click();
    expect(first.menu.classList.contains("open")).toBe(false);
    expect(second.menu.classList.contains("open")).toBe(true);
  });

  it("places the menu in the next frame", async () => {
    const { trigger, menu } = build();
    trigger.getBoundingClientRect = () => ({ left: 30, bottom: 40, width: 20 }) as DOMRect;
    trigger.click();
    await nextFrame();
    expect(menu.style.position).toBe("fixed");
    expect(menu.style.left).toBe("30px");
    expect(menu.style.top).toBe("40px");
    expect(menu.style.right).toBe("");
  });

  it("stops hearing the document once detached", () => {
    const { dropdown, trigger, menu } = build();
    trigger.click();
    dropdown.remove();
    document.body.click();
    expect(menu.classList.contains("open")).toBe(true);
  });

  it("works when filled after attaching", () => {
    const dropdown = document.createElement("qz-dropdown");
    document.body.append(dropdown);
    const trigger = document.createElement("button");
    const menu = document.createElement("div");
    menu.className = "qz-dropdown-menu";
    const item = document.createElement("div");
    menu.append(item);
    dropdown.append(trigger, menu);
    const selected: number[] = [];
    dropdown.addEventListener("select", (event) => selected.push((event as CustomEvent<number>).detail));
    trigger.click();
    item.click();
    expect(selected).toEqual([0]);
  });
});
