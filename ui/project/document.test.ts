import { createDefaultProject, floorById, type ProjectDocument } from "./document";
import { emptyFloor } from "./samples";
import { IdGenerator, setIdGenerator } from "./ids";
import { beforeEach, describe, expect, it } from "vitest";

function stripIds(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(stripIds);
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(
      Object.entries(value)
        .filter(([key]) => key !== "id")
        .map(([key, inner]) => [key, stripIds(inner)]),
    );
  }
  return value;
}

function allIds(document: ProjectDocument): string[] {
  return [
    document.id,
    ...document.floors.flatMap((floor) => [
      floor.id,
      ...floor.locators.map((l) => l.id),
      ...floor.images.map((i) => i.id),
      ...floor.dimensions.map((d) => d.id),
    ]),
  ];
}

describe("createDefaultProject", () => {
  beforeEach(() => {
    setIdGenerator(
      new IdGenerator({
        now: () => 0,
        randomBytes: (n) => new Uint8Array(n),
        random: () => 0,
      }),
    );
  });

  it("draws seven distinct ids in the order document, floor, locators, dimension", () => {
    const document = createDefaultProject();
    const ids = allIds(document);
    expect(ids).toHaveLength(7);
    expect(new Set(ids).size).toBe(7);
    expect(ids.map((id) => parseInt(id.slice(18), 16))).toEqual([0, 1, 2, 3, 4, 5, 6]);
  });

  it("holds one floor with the sample locators and dimension", () => {
    const [floor, ...others] = createDefaultProject().floors;
    expect(others).toEqual([]);
    expect(floor).toMatchObject({
      name: "Untitled Floor",
      width: 30,
      height: 20,
      origin: { x: 10, y: 10 },
      default_locator_height: 3,
      default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
      images: [],
    });
    const rows = floor!.locators.map((l) => [l.model, l.position.x, l.position.y, l.position.z, l.constraint]);
    expect(rows).toEqual([
      ["LX210-M2", 0, 0, 2, undefined],
      ["LX320-M2", -5, -5, 2, undefined],
      [
        "LX320-V",
        5,
        5,
        2,
        [
          { x: -3, y: -3 },
          { x: -3, y: 3 },
          { x: 3, y: 3 },
          { x: 3, y: -3 },
        ],
      ],
      ["LX320-K", -5, 5, 2, undefined],
    ]);
    for (const locator of floor!.locators) {
      expect(locator).toMatchObject({
        name: "Untitled Locator",
        locked: false,
        mac: "",
        angles: { yaw: 0, pitch: 0, roll: 0 },
      });
    }
    // Only the third locator has the key at all.
    expect(floor!.locators.map((l) => "constraint" in l)).toEqual([false, false, true, false]);
    expect(floor!.dimensions).toEqual([
      { id: expect.any(String), name: "Untitled Dimension", points: [0, 10, 5, 10], locked: false },
    ]);
  });

  it("gives documents equal in all but their ids, sharing no objects", () => {
    const a = createDefaultProject();
    const b = createDefaultProject();
    expect(stripIds(a)).toEqual(stripIds(b));
    expect(new Set([...allIds(a), ...allIds(b)]).size).toBe(14);
    a.floors[0]!.locators[2]!.constraint![0]!.x = 99;
    a.floors[0]!.dimensions[0]!.points[0] = 99;
    expect(b.floors[0]!.locators[2]!.constraint![0]!.x).toBe(-3);
    expect(b.floors[0]!.dimensions[0]!.points[0]).toBe(0);
  });

  it("survives a JSON round trip unchanged", () => {
    const document = createDefaultProject();
    expect(JSON.parse(JSON.stringify(document))).toEqual(document);
    expect(document.name).toBe("Untitled Project");
  });
});

describe("floorById", () => {
  const project = { floors: [emptyFloor("a"), emptyFloor("b"), emptyFloor("b", { name: "second b" })] };
  it.each([
    ["a", "a"],
    ["b", "b"],
    ["c", undefined],
    ["__proto__", undefined],
  ])("finds %s", (id, name) => {
    expect(floorById(project, id)?.name).toBe(name);
  });

  it("finds nothing without a project", () => {
    expect(floorById(undefined, "a")).toBeUndefined();
  });
});
