import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { QzToggle } from "./toggle";

beforeAll(() => QzToggle.register());
afterEach(() => document.body.replaceChildren());

function attach(attributes: Record<string, string> = {}): { toggle: QzToggle; changes: boolean[] } {
  const toggle = document.createElement("qz-toggle");
  for (const [name, value] of Object.entries(attributes)) toggle.setAttribute(name, value);
  document.body.append(toggle);
  const changes: boolean[] = [];
  document.body.addEventListener("change", (event) => changes.push((event as CustomEvent<boolean>).detail));
  return { toggle, changes };
}

const parts = (toggle: QzToggle): { track: Element; knob: Element; label: Element } => {
  const [track, label] = [...toggle.children];
  return { track, knob: track.children[0], label };
};

describe("qz-toggle", () => {
  it("builds track, knob and label with the default classes", () => {
    const { toggle } = attach({ label: "3D Mode" });
    const { track, knob, label } = parts(toggle);
    expect(toggle.childElementCount).toBe(2);
    expect(track.className).toBe("toggle-bg");
    expect(knob.className).toBe("toggle-indicator");
    expect(label.className).toBe("toggle-label");
    expect(label.firstElementChild?.tagName).toBe("QZ-I18N");
    expect(label.firstElementChild?.getAttribute("key")).toBe("3D Mode");
  });

  it("always has a label, also without a key", () => {
    const { toggle } = attach();
    expect(parts(toggle).label.firstElementChild?.getAttribute("key")).toBe("");
  });

  it("starts from its checked attribute", () => {
    const { toggle } = attach({ checked: "true" });
    expect(toggle.checked).toBe(true);
    expect(parts(toggle).knob.className).toBe("toggle-indicator toggle-indicator-checked");
    expect(parts(toggle).track.className).toBe("toggle-bg toggle-bg-checked");
  });

  it("uses the owner's class lists", () => {
    const { toggle } = attach({
      checked: "true",
      "indicator-class": " knob  round ",
      "indicator-checked-class": "knob-on",
      "bg-class": "track",
      "bg-checked-class": "track-on lit",
      "label-class": "",
    });
    const { track, knob, label } = parts(toggle);
    expect(knob.className).toBe("knob round knob-on");
    expect(track.className).toBe("track track-on lit");
    expect(label.className).toBe("");
  });

  it("flips on a click, writes checked and raises a bubbling change", () => {
    const { toggle, changes } = attach();
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    parts(toggle).knob.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(toggle.checked).toBe(true);
    expect(toggle.getAttribute("checked")).toBe("true");
    expect(parts(toggle).knob.classList.contains("toggle-indicator-checked")).toBe(true);
    toggle.click();
    expect(toggle.getAttribute("checked")).toBe("false");
    expect(changes).toEqual([true, false]);
  });

  it("stops the click from travelling further", () => {
    const { toggle } = attach();
    let reached = 0;
    document.body.addEventListener("click", () => reached++);
    toggle.click();
    expect(reached).toBe(0);
  });

  it("with noaction ignores clicks and follows its attribute", () => {
    const { toggle, changes } = attach({ noaction: "true" });
    let reached = 0;
    document.body.addEventListener("click", () => reached++);
    toggle.click();
    expect(toggle.checked).toBe(false);
    expect(changes).toEqual([]);
    expect(reached).toBe(1); // the owner hears it
    toggle.setAttribute("checked", "true");
    expect(toggle.checked).toBe(true);
    expect(parts(toggle).knob.classList.contains("toggle-indicator-checked")).toBe(true);
  });

  it.each(["yes", "TRUE", "", "1", "false"])("writing checked=%j turns it off", (value) => {
    const { toggle } = attach({ checked: "true" });
    toggle.setAttribute("checked", value);
    expect(toggle.checked).toBe(false);
    expect(parts(toggle).track.classList.contains("toggle-bg-checked")).toBe(false);
  });

  it("rebuilds its content on every attach", () => {
    const { toggle } = attach({ label: "a" });
    toggle.remove();
    toggle.setAttribute("label", "b");
    document.body.append(toggle);
    expect(toggle.childElementCount).toBe(2);
    expect(parts(toggle).label.firstElementChild?.getAttribute("key")).toBe("b");
  });
});
