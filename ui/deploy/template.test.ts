import { describe, expect, it } from "vitest";
import { guardDocument } from "../project/guard";
import { deployPanelHtml } from "./template";

describe("the deployment panel's inputs", () => {
  // Each input takes no more than the file may hold in the field it is
  // saved to: whatever is typed in full is saved and opens again.
  it.each([
    { id: "zrvUrl", save: (text: string) => ({ zrvServer: { url: text, password: "" } }) },
    { id: "password", save: (text: string) => ({ zrvServer: { url: "", password: text } }) },
    { id: "gisLng", save: (text: string) => ({ gis: { lng: text, lat: "", angle: "" } }) },
    { id: "gisLat", save: (text: string) => ({ gis: { lng: "", lat: text, angle: "" } }) },
    { id: "gisAngle", save: (text: string) => ({ gis: { lng: "", lat: "", angle: text } }) },
  ])("$id takes as many characters as its field may hold", ({ id, save }) => {
    const panel = document.createElement("div");
    panel.innerHTML = deployPanelHtml;
    const input = panel.querySelector<HTMLInputElement>(`input#${id}`)!;
    const most = input.maxLength;
    expect(most).toBeGreaterThan(0);
    const opened = (length: number) => guardDocument({ floors: [], ...save("1".repeat(length)) }).ok;
    expect([opened(most), opened(most + 1)]).toEqual([true, false]);
  });
});
