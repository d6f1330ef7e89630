import { guardDocument, parseProjectText } from "./guard";
import { describe, expect, it } from "vitest";

const floor = (extra: Record<string, unknown> = {}) => ({
  id: "f",
  name: "F",
  width: 1,
  height: 1,
  origin: { x: 0, y: 0 },
  default_locator_height: 3,
  default_locator_angles: { yaw: 0, pitch: 0, roll: 0 },
  locators: [],
  images: [],
  dimensions: [],
  ...extra,
});

const locator = (extra: Record<string, unknown> = {}) => ({
  id: "l",
  name: "L",
  model: "LX210-M2",
  mac: "",
  locked: false,
  position: { x: 0, y: 0, z: 2 },
  angles: { yaw: 0, pitch: 0, roll: 0 },
  ...extra,
});
const image = (extra: Record<string, unknown> = {}) => ({
  id: "i",
  name: "plan",
  dataUrl: "data:image/png;base64,",
  locked: false,
  x: 0,
  y: 0,
  ...extra,
});
const dimension = (extra: Record<string, unknown> = {}) => ({
  id: "d",
  name: "",
  points: [0, 0, 1, 1],
  locked: false,
  ...extra,
});

// A complete document with one element of each kind on its second floor.
function fullDocument(): Record<string, unknown> & { floors: Record<string, unknown>[] } {
  return {
    id: "p",
    name: "Untitled Project",
    floors: [floor(), floor({ id: "g", locators: [locator()], images: [image()], dimensions: [dimension()] })],
  };
}

type Doc = ReturnType<typeof fullDocument>;
const second = (doc: Doc) => doc.floors[1]!;
const firstOf = (doc: Doc, key: "locators" | "images" | "dimensions") =>
  (second(doc)[key] as Record<string, unknown>[])[0]!;

describe("guardDocument", () => {
  it.each([
    { name: "null", value: null },
    { name: "a number", value: 5 },
    { name: "a text", value: "floors" },
    { name: "a list", value: [floor()] },
    { name: "no floors", value: { id: "d", name: "n" } },
    { name: "floors not a list", value: { floors: { 0: floor() } } },
    { name: "floors null", value: { floors: null } },
    { name: "a floor that is not an object", value: { floors: [floor(), 7] } },
    { name: "a floor that is a list", value: { floors: [[]] } },
    { name: "locators not a list", value: { floors: [floor({ locators: "x" })] } },
    { name: "images an object", value: { floors: [floor({ images: {} })] } },
    { name: "a dimension entry that is not an object", value: { floors: [floor({ dimensions: [[0, 0, 1, 1]] })] } },
    { name: "a null locator entry", value: { floors: [floor({ locators: [null] })] } },
  ])("refuses $name", ({ value }) => {
    const result = guardDocument(value);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.failure).not.toBe("");
  });

  // Each case breaks one field that the drawing, the panel or an editor reads.
  it.each<{ name: string; breakIt: (doc: Doc) => void; failure: string }>([
    { name: "a floor without origin", breakIt: (d) => delete second(d).origin, failure: "floors[1].origin is missing" },
    {
      name: "an origin without y",
      breakIt: (d) => (second(d).origin = { x: 1 }),
      failure: "floors[1].origin.y is missing",
    },
    {
      name: "an origin x as text",
      breakIt: (d) => (second(d).origin = { x: "1", y: 0 }),
      failure: "floors[1].origin.x is not a number",
    },
    {
      name: "a floor width as text",
      breakIt: (d) => (second(d).width = "30"),
      failure: "floors[1].width is not a number",
    },
    { name: "a floor without height", breakIt: (d) => delete second(d).height, failure: "floors[1].height is missing" },
    { name: "a null floor name", breakIt: (d) => (second(d).name = null), failure: "floors[1].name is not a text" },
    { name: "a numeric floor id", breakIt: (d) => (d.floors[0]!.id = 7), failure: "floors[0].id is not a text" },
    {
      name: "no default locator height",
      breakIt: (d) => delete second(d).default_locator_height,
      failure: "floors[1].default_locator_height is missing",
    },
    {
      name: "default angles without roll",
      breakIt: (d) => (second(d).default_locator_angles = { yaw: 0, pitch: 0 }),
      failure: "floors[1].default_locator_angles.roll is missing",
    },
    {
      name: "a locator without position",
      breakIt: (d) => delete firstOf(d, "locators").position,
      failure: "floors[1].locators[0].position is missing",
    },
    {
      name: "a locator height as text",
      breakIt: (d) => (firstOf(d, "locators").position = { x: 0, y: 0, z: "2" }),
      failure: "floors[1].locators[0].position.z is not a number",
    },
    {
      name: "a locator yaw missing",
      breakIt: (d) => (firstOf(d, "locators").angles = { pitch: 0, roll: 0 }),
      failure: "floors[1].locators[0].angles.yaw is missing",
    },
    {
      name: "a numeric model",
      breakIt: (d) => (firstOf(d, "locators").model = 210),
      failure: "floors[1].locators[0].model is not a text",
    },
    {
      name: "a locator without mac",
      breakIt: (d) => delete firstOf(d, "locators").mac,
      failure: "floors[1].locators[0].mac is missing",
    },
    {
      name: "a locked flag as text",
      breakIt: (d) => (firstOf(d, "locators").locked = "false"),
      failure: "floors[1].locators[0].locked is not true or false",
    },
    {
      name: "a constraint that is an object",
      breakIt: (d) => (firstOf(d, "locators").constraint = { x: 1, y: 1 }),
      failure: "floors[1].locators[0].constraint is not a list",
    },
    {
      name: "a constraint vertex without y",
      breakIt: (d) => (firstOf(d, "locators").constraint = [{ x: 1, y: 1 }, { x: 2 }, { x: 0, y: 3 }]),
      failure: "floors[1].locators[0].constraint[1].y is missing",
    },
    {
      name: "a picture without dataUrl",
      breakIt: (d) => delete firstOf(d, "images").dataUrl,
      failure: "floors[1].images[0].dataUrl is missing",
    },
    {
      name: "a picture x as text",
      breakIt: (d) => (firstOf(d, "images").x = "0"),
      failure: "floors[1].images[0].x is not a number",
    },
    {
      name: "a picture scale that is null",
      breakIt: (d) => (firstOf(d, "images").scaleX = null),
      failure: "floors[1].images[0].scaleX is not a number",
    },
    {
      name: "a dimension with three numbers",
      breakIt: (d) => (firstOf(d, "dimensions").points = [0, 0, 1]),
      failure: "floors[1].dimensions[0].points does not hold 4 entries",
    },
    {
      name: "a dimension end point as text",
      breakIt: (d) => (firstOf(d, "dimensions").points = [0, 0, "1", 1]),
      failure: "floors[1].dimensions[0].points[2] is not a number",
    },
    {
      name: "a dimension without locked",
      breakIt: (d) => delete firstOf(d, "dimensions").locked,
      failure: "floors[1].dimensions[0].locked is missing",
    },
  ])("refuses $name, naming the field", ({ breakIt, failure }) => {
    const doc = fullDocument();
    breakIt(doc);
    expect(guardDocument(doc)).toEqual({ ok: false, failure });
  });

  it("accepts a complete document, a constraint, and a picture with and without its size", () => {
    const doc = fullDocument();
    firstOf(doc, "locators").constraint = [
      { x: -3, y: -3 },
      { x: -3, y: 3 },
      { x: 3, y: 3 },
    ];
    second(doc).images = [
      image(),
      image({ id: "j", width: 640, height: 480, scaleX: 0.02, scaleY: 0.02, rotation: 90 }),
    ];
    const result = guardDocument(doc);
    expect(result).toEqual({ ok: true, document: doc });
  });

  it("leaves the deployment fields optional", () => {
    const doc = {
      ...fullDocument(),
      zrvServer: { url: "http://x", password: "p" },
      enable3d: true,
      glb: { dataUrl: "data:,", size: "1 B" },
      gis: { lng: "1", lat: "2", angle: "3" },
      floor3d: { f: { x: 0, y: 0, z: 0, angle: 0 } },
    };
    expect(guardDocument(doc)).toEqual({ ok: true, document: doc });
    expect(guardDocument(fullDocument()).ok).toBe(true);
  });

  // What the panel reads as none, or only partly written, still opens; its
  // texts must be texts.
  it.each<{ name: string; fields: Record<string, unknown>; failure?: string }>([
    { name: "null records", fields: { zrvServer: null, glb: null, gis: null } },
    { name: "records without their texts", fields: { zrvServer: {}, glb: { dataUrl: "data:," }, gis: {} } },
    { name: "empty texts", fields: { zrvServer: { url: "", password: "" }, gis: { lng: "", lat: "", angle: "" } } },
    { name: "a server that is a text", fields: { zrvServer: "http://x" }, failure: "zrvServer is not an object" },
    { name: "a numeric URL", fields: { zrvServer: { url: 80, password: "" } }, failure: "zrvServer.url is not a text" },
    { name: "a numeric latitude", fields: { gis: { lng: "1", lat: 2, angle: "3" } }, failure: "gis.lat is not a text" },
    {
      name: "a numeric model size",
      fields: { glb: { dataUrl: "data:,", size: 1 } },
      failure: "glb.size is not a text",
    },
    { name: "a numeric project name", fields: { name: 5 }, failure: "name is not a text" },
  ])("deployment and project fields: $name", ({ fields, failure }) => {
    const doc = { ...fullDocument(), ...fields };
    expect(guardDocument(doc)).toEqual(failure === undefined ? { ok: true, document: doc } : { ok: false, failure });
  });

  it.each([
    { name: "no floors at all", value: { floors: [] }, lists: [] },
    {
      name: "complete floors",
      value: { floors: [floor(), floor({ id: "g" })] },
      lists: [
        [0, 0, 0],
        [0, 0, 0],
      ],
    },
    {
      name: "missing lists",
      value: { floors: [{ ...floor({ locators: [locator()] }), images: undefined, dimensions: undefined }] },
      lists: [[1, 0, 0]],
    },
    { name: "null lists", value: { floors: [floor({ images: null, dimensions: null })] }, lists: [[0, 0, 0]] },
  ])("accepts $name and fills the element lists", ({ value, lists }) => {
    const result = guardDocument(value);
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.document.floors.map((f) => [f.locators.length, f.images.length, f.dimensions.length])).toEqual(lists);
  });

  it("keeps unknown keys at every level", () => {
    const value = {
      id: "d",
      name: "n",
      future: { a: 1 },
      zrvServer: { url: "http://x", password: "p" },
      floors: [floor({ extra: true, locators: [locator({ color: "red", position: { x: 1, y: 2, z: 3, w: 4 } })] })],
    };
    const result = guardDocument(value);
    expect(result.ok && result.document).toEqual(value);
  });

  it("does not change the value it checks", () => {
    const value = { floors: [{ ...floor(), images: undefined }] };
    const before = structuredClone(value);
    guardDocument(value);
    expect(value).toEqual(before);
    expect(Object.hasOwn(value.floors[0]!, "images")).toBe(true);
  });
});

describe("parseProjectText", () => {
  it("round-trips a file's text unchanged", () => {
    const text = JSON.stringify({
      id: "d",
      name: "n",
      floors: [floor({ z: [1, { q: null }] })],
      glb: { dataUrl: "data:,", size: "1 B" },
    });
    const result = parseProjectText(text);
    expect(result.ok && JSON.stringify(result.document)).toBe(text);
  });

  it.each(["", "{", "not json", '{"floors": [}'])("refuses the text %j", (text) => {
    expect(parseProjectText(text).ok).toBe(false);
  });

  it("refuses valid JSON without floors", () => {
    expect(parseProjectText('{"name":"x"}')).toEqual({ ok: false, failure: "project document has no floors list" });
  });
});

describe("the limits of what the editor draws", () => {
  const many = <T>(count: number, make: (i: number) => T): T[] => Array.from({ length: count }, (_, i) => make(i));
  const octagon = () => many(8, (i) => ({ x: Math.cos(i), y: Math.sin(i) }));

  // Each case puts one field just beyond its limit; the same field at the
  // limit passes.
  it.each<{ name: string; at: (doc: Doc) => void; beyond: (doc: Doc) => void; failure: string }>([
    {
      name: "a floor width",
      at: (d) => (second(d).width = 1000),
      beyond: (d) => (second(d).width = 1_000_000),
      failure: "floors[1].width is above the limit of 1000 m",
    },
    {
      name: "a floor height of 1e308",
      at: (d) => (second(d).height = 0),
      beyond: (d) => (second(d).height = 1e308),
      failure: "floors[1].height is above the limit of 1000 m",
    },
    {
      name: "a negative floor width",
      at: (d) => (second(d).width = 0.5),
      beyond: (d) => (second(d).width = -1),
      failure: "floors[1].width is below 0",
    },
    {
      name: "an origin far away",
      at: (d) => (second(d).origin = { x: -100_000, y: 100_000 }),
      beyond: (d) => (second(d).origin = { x: 0, y: -100_001 }),
      failure: "floors[1].origin.y is beyond the limit of 100000 m either way",
    },
    {
      name: "a locator far away",
      at: (d) => (firstOf(d, "locators").position = { x: 100_000, y: 0, z: 3 }),
      beyond: (d) => (firstOf(d, "locators").position = { x: 0, y: 0, z: 1e300 }),
      failure: "floors[1].locators[0].position.z is beyond the limit of 100000 m either way",
    },
    {
      name: "a dimension end far away",
      at: (d) => (firstOf(d, "dimensions").points = [-100_000, 0, 100_000, 0]),
      beyond: (d) => (firstOf(d, "dimensions").points = [-1e308, 0, 1e308, 0]),
      failure: "floors[1].dimensions[0].points[0] is beyond the limit of 100000 m either way",
    },
    {
      name: "a picture far away",
      at: (d) => (firstOf(d, "images").x = -100_000),
      beyond: (d) => (firstOf(d, "images").y = 2e5),
      failure: "floors[1].images[0].y is beyond the limit of 100000 m either way",
    },
    {
      name: "a constraint vertex far away",
      at: (d) =>
        (firstOf(d, "locators").constraint = [
          { x: 0, y: 0 },
          { x: 100_000, y: 0 },
          { x: 0, y: 1 },
        ]),
      beyond: (d) =>
        (firstOf(d, "locators").constraint = [
          { x: 0, y: 0 },
          { x: 1e6, y: 0 },
          { x: 0, y: 1 },
        ]),
      failure: "floors[1].locators[0].constraint[1].x is beyond the limit of 100000 m either way",
    },
    {
      name: "the locators of a floor",
      at: (d) => (second(d).locators = many(1000, (i) => locator({ id: `l${i}` }))),
      beyond: (d) => (second(d).locators = many(100_000, (i) => locator({ id: `l${i}` }))),
      failure: "floors[1].locators holds 100000 entries, above the limit of 1000",
    },
    {
      name: "the vertices of one constraint",
      at: (d) => (firstOf(d, "locators").constraint = many(256, (i) => ({ x: i, y: 0 }))),
      beyond: (d) => (firstOf(d, "locators").constraint = many(100_000, (i) => ({ x: i % 1000, y: 0 }))),
      failure: "floors[1].locators[0].constraint holds 100000 entries, above the limit of 256",
    },
    {
      name: "the constraint vertices of a floor together",
      at: (d) =>
        (second(d).locators = many(1000, (i) =>
          locator({ id: `l${i}`, ...(i % 2 === 0 ? { constraint: octagon() } : {}) }),
        )),
      beyond: (d) =>
        (second(d).locators = many(40, (i) => locator({ id: `l${i}`, constraint: many(101, () => ({ x: 1, y: 1 })) }))),
      failure: "floors[1] has 4040 constraint vertices, above the limit of 4000",
    },
    {
      name: "the dimensions of a floor",
      at: (d) => (second(d).dimensions = many(1000, (i) => dimension({ id: `d${i}` }))),
      beyond: (d) => (second(d).dimensions = many(1001, (i) => dimension({ id: `d${i}` }))),
      failure: "floors[1].dimensions holds 1001 entries, above the limit of 1000",
    },
    {
      name: "the pictures of a floor",
      at: (d) => (second(d).images = many(32, (i) => image({ id: `i${i}` }))),
      beyond: (d) => (second(d).images = many(33, (i) => image({ id: `i${i}` }))),
      failure: "floors[1].images holds 33 entries, above the limit of 32",
    },
    {
      name: "a picture's side",
      at: (d) => Object.assign(firstOf(d, "images"), { width: 16_384, height: 3000 }),
      beyond: (d) => Object.assign(firstOf(d, "images"), { width: 16_385, height: 10 }),
      failure: "floors[1].images[0].width is above the limit of 16384 px",
    },
    {
      name: "a picture's pixels",
      at: (d) => Object.assign(firstOf(d, "images"), { width: 8000, height: 8000 }),
      beyond: (d) => Object.assign(firstOf(d, "images"), { width: 10_000, height: 10_000 }),
      failure: "floors[1].images[0] has 100000000 pixels, above the limit of 64000000 px",
    },
    {
      name: "the pictures of a floor together",
      at: (d) => (second(d).images = many(2, (i) => image({ id: `i${i}`, width: 8000, height: 8000 }))),
      beyond: (d) => (second(d).images = many(3, (i) => image({ id: `i${i}`, width: 8000, height: 8000 }))),
      failure: "floors[1] has pictures of 192000000 pixels together, above the limit of 128000000 px",
    },
    {
      name: "the floors of a project",
      at: (d) => (d.floors = many(200, (i) => floor({ id: `f${i}` }))),
      beyond: (d) => (d.floors = many(201, (i) => floor({ id: `f${i}` }))),
      failure: "floors holds 201 entries, above the limit of 200",
    },
  ])("$name: passes at the limit, refused beyond it", ({ at, beyond, failure }) => {
    const fine = fullDocument();
    at(fine);
    expect(guardDocument(fine).ok).toBe(true);
    const over = fullDocument();
    beyond(over);
    expect(guardDocument(over)).toEqual({ ok: false, failure });
  });
});

describe("a picture that points elsewhere", () => {
  it("keeps a picture that points elsewhere in the document as it is", () => {
    const doc = fullDocument();
    firstOf(doc, "images").dataUrl = "http://127.0.0.1:9/plan.png";
    expect(guardDocument(doc)).toEqual({ ok: true, document: doc });
  });
});

describe("a picture's true size, from its data", () => {
  // The start of a PNG whose header gives this size: all the guard reads.
  const pngHeader = (width: number, height: number) => {
    const head = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(head, 0);
    head.writeUInt32BE(13, 8);
    head.write("IHDR", 12, "latin1");
    head.writeUInt32BE(width, 16);
    head.writeUInt32BE(height, 20);
    return `data:image/png;base64,${head.toString("base64")}`;
  };
  const pictures = (count: number, fields: (i: number) => Record<string, unknown>) =>
    Array.from({ length: count }, (_, i) => image({ id: `i${i}`, ...fields(i) }));

  it.each<{ name: string; images: Record<string, unknown>[]; failure: string }>([
    {
      name: "a 16384 x 16384 bitmap whose record says 64 x 48",
      images: [image({ dataUrl: pngHeader(16_384, 16_384), width: 64, height: 48 })],
      failure: "floors[1].images[0].dataUrl has 268435456 pixels, above the limit of 64000000 px",
    },
    {
      name: "a bitmap too wide, without a size record",
      images: [image({ dataUrl: pngHeader(20_000, 10) })],
      failure: "floors[1].images[0].dataUrl is 20000 px wide, above the limit of 16384 px",
    },
    {
      name: "a bitmap too high, its record within the limits",
      images: [image({ dataUrl: pngHeader(10, 16_385), width: 10, height: 10 })],
      failure: "floors[1].images[0].dataUrl is 16385 px high, above the limit of 16384 px",
    },
    {
      name: "six 8000 x 8000 bitmaps without size records",
      images: pictures(6, () => ({ dataUrl: pngHeader(8000, 8000) })),
      failure: "floors[1] has pictures of 384000000 pixels together, above the limit of 128000000 px",
    },
    {
      name: "three 8000 x 8000 bitmaps whose records say 10 x 10",
      images: pictures(3, () => ({ dataUrl: pngHeader(8000, 8000), width: 10, height: 10 })),
      failure: "floors[1] has pictures of 192000000 pixels together, above the limit of 128000000 px",
    },
    {
      name: "small bitmaps whose records claim more than the floor holds",
      images: pictures(3, () => ({ dataUrl: pngHeader(10, 10), width: 8000, height: 8000 })),
      failure: "floors[1] has pictures of 192000000 pixels together, above the limit of 128000000 px",
    },
  ])("refuses $name", ({ images, failure }) => {
    const doc = fullDocument();
    second(doc).images = images;
    expect(guardDocument(doc)).toEqual({ ok: false, failure });
  });

  it.each<{ name: string; images: Record<string, unknown>[] }>([
    {
      name: "two 8000 x 8000 bitmaps without size records",
      images: pictures(2, () => ({ dataUrl: pngHeader(8000, 8000) })),
    },
    {
      name: "a bitmap at the limits whose record disagrees",
      images: [image({ dataUrl: pngHeader(16_384, 3000), width: 640, height: 480, scaleX: 0.02, scaleY: 0.02 })],
    },
    {
      name: "data without a header the web view decodes, whatever its record",
      images: [
        image({ dataUrl: "data:image/tiff;base64,SUkqAAgAAAA=", width: 8000, height: 8000 }),
        image({ id: "j", dataUrl: "data:image/png;base64,AAAA" }),
        image({ id: "k", dataUrl: "http://127.0.0.1:9/plan.png" }),
      ],
    },
  ])("accepts $name, its records as they were", ({ images }) => {
    const doc = fullDocument();
    second(doc).images = images;
    const before = structuredClone(doc);
    expect(guardDocument(doc)).toEqual({ ok: true, document: before });
  });
});

// Lists nested `levels` levels deep around an empty one, built without
// recursion.
function nestedLists(levels: number): unknown[] {
  let value: unknown[] = [];
  for (let i = 1; i < levels; i++) value = [value];
  return value;
}

function nestedRecords(levels: number): Record<string, unknown> {
  let value: Record<string, unknown> = {};
  for (let i = 1; i < levels; i++) value = { a: value };
  return value;
}

describe("how deep a document nests", () => {
  // The document is the first level, its floors list the second, a floor the
  // third: a list under a floor's key starts at the fourth.
  it.each<{ name: string; put: (doc: Doc, levels: number) => void; own: number; failure: string }>([
    {
      name: "lists under an unknown key of a floor",
      put: (d, levels) => (d.floors[0]!.extra = nestedLists(levels)),
      own: 3,
      failure: "floors[0].extra nests deeper than the limit of 64 levels",
    },
    {
      name: "records under an unknown key of the document",
      put: (d, levels) => (d.future = nestedRecords(levels)),
      own: 1,
      failure: "future nests deeper than the limit of 64 levels",
    },
    {
      name: "records under an unknown key of a locator",
      put: (d, levels) => (firstOf(d, "locators").extra = nestedRecords(levels)),
      own: 5,
      failure: "floors[1].locators[0].extra nests deeper than the limit of 64 levels",
    },
    {
      name: "a floor's 3-D placement",
      put: (d, levels) => (d.floor3d = { g: nestedRecords(levels) }),
      own: 2,
      failure: "floor3d.g nests deeper than the limit of 64 levels",
    },
  ])("$name: opens and saves at the limit, refused beyond it", ({ put, own, failure }) => {
    const fine = fullDocument();
    put(fine, 64 - own);
    const result = parseProjectText(JSON.stringify(fine));
    expect(result.ok && JSON.stringify(result.document)).toBe(JSON.stringify(fine));
    for (const levels of [65 - own, 100_000, 1_000_000]) {
      const over = fullDocument();
      put(over, levels);
      expect(guardDocument(over)).toEqual({ ok: false, failure });
    }
  });

  it("names the list of the document's own that a deep list stands in", () => {
    const doc = fullDocument();
    second(doc).locators = [nestedLists(1_000_000)];
    expect(guardDocument(doc)).toEqual({
      ok: false,
      failure: "floors[1].locators[0][0] nests deeper than the limit of 64 levels",
    });
  });

  it("refuses a text nested a million levels deep, which the reader accepts and the writer cannot write", () => {
    const levels = 1_000_000;
    const text = `{"floors":[{"id":"f","extra":${"[".repeat(levels)}${"]".repeat(levels)}}]}`;
    expect(() => JSON.stringify(JSON.parse(text))).toThrow();
    expect(parseProjectText(text)).toEqual({
      ok: false,
      failure: "floors[0].extra nests deeper than the limit of 64 levels",
    });
  });

  it("walks wide documents as well as deep ones", () => {
    const doc = fullDocument();
    doc.future = Array.from({ length: 10_000 }, (_, i) => ({ i, list: [[i]] }));
    expect(guardDocument(doc)).toEqual({ ok: true, document: doc });
  });
});

describe("the lengths of texts", () => {
  const long = (length: number) => "x".repeat(length);
  // Each case sets one text to `length` characters.
  it.each<{ field: string; set: (doc: Doc, text: string) => void; limit: number; failure: string }>([
    { field: "the project's id", set: (d, t) => (d.id = t), limit: 128, failure: "id" },
    { field: "the project's name", set: (d, t) => (d.name = t), limit: 500, failure: "name" },
    { field: "a floor's id", set: (d, t) => (second(d).id = t), limit: 128, failure: "floors[1].id" },
    { field: "a floor's name", set: (d, t) => (second(d).name = t), limit: 500, failure: "floors[1].name" },
    {
      field: "a locator's id",
      set: (d, t) => (firstOf(d, "locators").id = t),
      limit: 128,
      failure: "floors[1].locators[0].id",
    },
    {
      field: "a locator's name",
      set: (d, t) => (firstOf(d, "locators").name = t),
      limit: 500,
      failure: "floors[1].locators[0].name",
    },
    {
      field: "a locator's model",
      set: (d, t) => (firstOf(d, "locators").model = t),
      limit: 64,
      failure: "floors[1].locators[0].model",
    },
    {
      field: "a locator's MAC",
      set: (d, t) => (firstOf(d, "locators").mac = t),
      limit: 64,
      failure: "floors[1].locators[0].mac",
    },
    {
      field: "a picture's id",
      set: (d, t) => (firstOf(d, "images").id = t),
      limit: 128,
      failure: "floors[1].images[0].id",
    },
    {
      field: "a picture's name",
      set: (d, t) => (firstOf(d, "images").name = t),
      limit: 500,
      failure: "floors[1].images[0].name",
    },
    {
      field: "a dimension's id",
      set: (d, t) => (firstOf(d, "dimensions").id = t),
      limit: 128,
      failure: "floors[1].dimensions[0].id",
    },
    {
      field: "a dimension's name",
      set: (d, t) => (firstOf(d, "dimensions").name = t),
      limit: 500,
      failure: "floors[1].dimensions[0].name",
    },
    {
      field: "the server's URL",
      set: (d, t) => (d.zrvServer = { url: t, password: "" }),
      limit: 2048,
      failure: "zrvServer.url",
    },
    {
      field: "the server's password",
      set: (d, t) => (d.zrvServer = { url: "", password: t }),
      limit: 256,
      failure: "zrvServer.password",
    },
    {
      field: "the anchor's longitude",
      set: (d, t) => (d.gis = { lng: t, lat: "", angle: "" }),
      limit: 64,
      failure: "gis.lng",
    },
    {
      field: "the anchor's latitude",
      set: (d, t) => (d.gis = { lng: "", lat: t, angle: "" }),
      limit: 64,
      failure: "gis.lat",
    },
    {
      field: "the anchor's angle",
      set: (d, t) => (d.gis = { lng: "", lat: "", angle: t }),
      limit: 64,
      failure: "gis.angle",
    },
    {
      field: "the model's size",
      set: (d, t) => (d.glb = { dataUrl: "data:,", size: t }),
      limit: 64,
      failure: "glb.size",
    },
  ])("$field: $limit characters pass, more are refused", ({ set, limit, failure }) => {
    const fine = fullDocument();
    set(fine, long(limit));
    expect(guardDocument(fine).ok).toBe(true);
    for (const length of [limit + 1, 10_000_000]) {
      const over = fullDocument();
      set(over, long(length));
      expect(guardDocument(over)).toEqual({
        ok: false,
        failure: `${failure} is longer than the limit of ${limit} characters`,
      });
    }
  });

  it("leaves the data URLs of pictures and of the 3-D model unbounded", () => {
    const doc = fullDocument();
    const url = `data:image/png;base64,${long(10_000_000)}`;
    firstOf(doc, "images").dataUrl = url;
    doc.glb = { dataUrl: url, size: "7.63 MB" };
    expect(guardDocument(doc).ok).toBe(true);
  });
});
