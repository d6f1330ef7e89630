import { beforeEach, describe, expect, it } from "vitest";
import { childIndexOf } from "./child-index";

let container: HTMLElement;

beforeEach(() => {
  document.body.innerHTML = `
    <div id="menu">
      <div class="item" id="first">one</div>
      <div class="item" id="second"><span><b><i id="deep">two</i></b></span></div>
      <div class="qz-dropdown-menu-divider" id="divider"></div>
      <div class="item" id="third">three</div>
    </div>
    <div id="outside"><span id="outside-child"></span></div>`;
  container = document.getElementById("menu") as HTMLElement;
});

describe("childIndexOf", () => {
  it.each([
    ["a target three levels inside the second child", "deep", 1],
    ["a child itself", "first", 0],
    ["a divider", "divider", 2],
    ["the last child", "third", 3],
    ["the container itself", "menu", -1],
    ["an element outside", "outside-child", -1],
  ])("%s", (_name, id, expected) => {
    expect(childIndexOf(container, document.getElementById(id))).toBe(expected);
  });

  it("counts a text node's element child", () => {
    const text = document.getElementById("third")?.firstChild ?? null;
    expect(childIndexOf(container, text)).toBe(3);
  });

  it("gives -1 for no target and for a text node straight in the container", () => {
    expect(childIndexOf(container, null)).toBe(-1);
    expect(childIndexOf(container, container.firstChild)).toBe(-1);
  });
});
