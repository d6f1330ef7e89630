import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { Dimension, PlanImage } from "../../project/document";
import {
  dimensionLengthText,
  dimensionMidpoint,
  floorSizeText,
  formatRounded,
  imageCentre,
  pointText,
} from "./entries";
import { FakeEditor, makeDimension, makeFloor, makeImage, makeLocator, makeProject } from "./testing";
import { freshModules } from "../../testing/fresh-modules";
import { QzI18n } from "../../i18n/qz-i18n";

// The fixed texts of the entries are qz-i18n elements, rendered once attached.
beforeAll(() => QzI18n.register());
afterEach(() => document.body.replaceChildren());

describe("entry texts", () => {
  it.each([
    [[0, 0, 3, 4], "5m", "0, 0", "3, 4"],
    [[0, 0, 5, 5], "7.07m", "0, 0", "5, 5"],
    [[1.005, -2.4449, 1.5, -0.001], "2.49m", "1, -2.44", "1.5, 0"],
    [[0, 0, 0, 0], "0m", "0, 0", "0, 0"],
  ] as [Dimension["points"], string, string, string][])("dimension %o reads %s", (points, length, start, end) => {
    expect(dimensionLengthText(points)).toBe(length);
    expect(pointText(points[0], points[1])).toBe(start);
    expect(pointText(points[2], points[3])).toBe(end);
  });

  it.each([
    [-0.0004, 3, "0"],
    [-0.004, 2, "0"],
    [2.34567, 3, "2.346"],
    [1.5, 3, "1.5"],
    [7.0710678, 2, "7.07"],
    [-3.14159, 2, "-3.14"],
  ])("rounds %s to %s decimals as %s", (value, digits, text) => {
    expect(formatRounded(value, digits)).toBe(text);
  });

  it("writes a floor's size as stored", () => {
    expect(floorSizeText({ width: 30, height: 20 })).toBe(": 30x20");
    expect(floorSizeText({ width: 12.5, height: 0.25 })).toBe(": 12.5x0.25");
  });

  it("centres on a picture's middle and a dimension's midpoint", () => {
    expect(imageCentre(makeImage({ x: 2, y: 3, width: 1000, height: 500, scaleX: 0.02, scaleY: 0.02 }))).toEqual({
      x: 12,
      y: 8,
    });
    expect(imageCentre(makeImage({ x: 2, y: 3 }))).toEqual({ x: 2, y: 3 });
    expect(dimensionMidpoint([0, 0, 3, 4])).toEqual({ x: 1.5, y: 2 });
  });
});

// The open editor the panel builders reach.
const open = vi.hoisted(() => ({ editor: undefined as unknown }));
vi.mock("../../editor/current-project", () => ({ getProject: () => open.editor }));

// The drawing's thumbnails, by picture name: a text for one drawn, a promise
// for one being drawn, none for one the drawing does not draw.
const drawing = vi.hoisted(() => ({ thumbnails: new Map<string, string | Promise<string | null>>() }));
vi.mock("../../editor/images", () => ({
  pictureThumbnail: (image: PlanImage) => drawing.thumbnails.get(image.name) ?? null,
}));

const loadModules = freshModules(async () => ({
  entries: await import("./entries"),
}));

// The panel builders of a fresh page on `editor`; each block they build is
// attached, as the panel attaches it, so that its fixed texts render.
async function panels(editor: FakeEditor | undefined) {
  const { entries } = await loadModules();
  open.editor = editor;
  const attached = (build: () => HTMLElement) => () => document.body.appendChild(build());
  return {
    generateSidebarMenuFloors: attached(entries.generateSidebarMenuFloors),
    generateSidebarMenuLocators: attached(entries.generateSidebarMenuLocators),
    generateSidebarMenuImages: attached(entries.generateSidebarMenuImages),
    generateSidebarMenuDimensions: attached(entries.generateSidebarMenuDimensions),
  };
}

const texts = (block: HTMLElement, selector: string) =>
  Array.from(block.querySelectorAll(selector)).map((node) => node.textContent);

describe("panel entries", () => {
  it("lists the floors with the open one selected", async () => {
    const markup = "<b>Ground</b><img src=x onerror=alert(1)>";
    const editor = new FakeEditor(
      makeProject([
        makeFloor(markup, { locators: 2, images: 1, dimensions: 3 }),
        makeFloor("Roof", {}, { width: 8, height: 6 }),
      ]),
    );
    editor.show(editor.twData.floors[1]!);
    const block = (await panels(editor)).generateSidebarMenuFloors();
    expect(block.className).toBe("block floor-block");
    const entries = Array.from(block.children) as HTMLElement[];
    expect(entries.map((entry) => [entry.className, entry.dataset.id, entry.draggable])).toEqual([
      ["element floor-item", editor.twData.floors[0]!.id, true],
      ["element floor-item selected", editor.twData.floors[1]!.id, true],
    ]);
    expect(texts(block, ".entry-header")).toEqual([markup, "Roof"]);
    expect(block.querySelector("b, img")).toBeNull();
    expect(texts(block, ".entry-line")).toEqual(["Size: 30x20", "Size: 8x6"]);
    expect(texts(entries[0]!, ".entry-count")).toEqual(["2", "1", "3"]);
  });

  it("lists the open floor's locators with their MAC or Not set", async () => {
    const floor = makeFloor("A");
    floor.locators.push(
      makeLocator({ name: "North", mac: "a1:b2:c3:d4:e5:f6", model: "LX320-V" }),
      makeLocator({ name: "South", mac: "" }),
    );
    const block = (await panels(new FakeEditor(makeProject([floor])))).generateSidebarMenuLocators();
    expect(block.className).toBe("block floor-block");
    expect(texts(block, ".locator-item .entry-header")).toEqual(["North", "South"]);
    expect(texts(block, ".entry-line")).toEqual(["MAC: a1:b2:c3:d4:e5:f6", "MAC: Not set"]);
    expect(
      Array.from(block.querySelectorAll(".entry-line")).every((line) => line.classList.contains("uppercase")),
    ).toBe(true);
    expect(texts(block, ".entry-line .danger")).toEqual(["Not set"]);
    expect(texts(block, ".entry-footer")).toEqual(["LX320-V", "LX210-M2"]);
  });

  it("lists pictures with their name as text and as alternative text", async () => {
    const floor = makeFloor("A");
    floor.images.push(makeImage({ name: '"><script>x</script>', dataUrl: "data:image/png;base64,AAAA" }));
    const block = (await panels(new FakeEditor(makeProject([floor])))).generateSidebarMenuImages();
    expect(block.className).toBe("block image-block");
    const image = block.querySelector(".image-item img") as HTMLImageElement;
    expect(image.alt).toBe('"><script>x</script>');
    expect(texts(block, ".image-name")).toEqual(['"><script>x</script>']);
    expect(block.querySelector("script")).toBeNull();
  });

  it("shows the drawing's thumbnail of each picture, never the picture's own data", async () => {
    let finish: (url: string | null) => void = () => {};
    drawing.thumbnails.set("drawn", "data:image/png;base64,c21hbGw=");
    drawing.thumbnails.set("being drawn", new Promise((resolve) => (finish = resolve)));
    drawing.thumbnails.set("refused while drawn", Promise.resolve(null));
    const floor = makeFloor("A");
    const names = ["drawn", "being drawn", "refused while drawn", "not drawn"];
    floor.images.push(...names.map((name) => makeImage({ name, dataUrl: "data:image/png;base64,iVBORw0KGgo=" })));
    const block = (await panels(new FakeEditor(makeProject([floor])))).generateSidebarMenuImages();
    const sources = () => Array.from(block.querySelectorAll("img"), (img) => img.getAttribute("src"));
    expect(sources()).toEqual(["data:image/png;base64,c21hbGw=", null, null, null]);
    finish("data:image/png;base64,bGF0ZXI=");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sources()).toEqual(["data:image/png;base64,c21hbGw=", "data:image/png;base64,bGF0ZXI=", null, null]);
    drawing.thumbnails.clear();
  });

  it("lists dimensions with their length and end points", async () => {
    const floor = makeFloor("A");
    floor.dimensions.push(makeDimension({ points: [0, 0, 3, 4] }), makeDimension({ points: [1, 1, 6, 6] }));
    const block = (await panels(new FakeEditor(makeProject([floor])))).generateSidebarMenuDimensions();
    expect(block.className).toBe("block dimension-block");
    expect(texts(block, ".entry-length")).toEqual(["5m", "7.07m"]);
    expect(texts(block, ".entry-points > div")).toEqual(["0, 0", "3, 4", "1, 1", "6, 6"]);
  });

  it.each([
    "generateSidebarMenuFloors",
    "generateSidebarMenuLocators",
    "generateSidebarMenuImages",
    "generateSidebarMenuDimensions",
  ] as const)("%s gives an empty block without a project or an open floor", async (name) => {
    expect((await panels(undefined))[name]().children).toHaveLength(0);
    const editor = new FakeEditor(makeProject([]));
    expect((await panels(editor))[name]().children).toHaveLength(0);
  });
});
