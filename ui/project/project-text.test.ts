import { describe, expect, it } from "vitest";
import { LONG_STRING, takeProjectText } from "./project-text";

const isHighHalf = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

// A long string: `head`, then filler up to `length` code units.
const long = (head: string, length = LONG_STRING) => head + "A".repeat(length - head.length);

const dataUrl = long("data:image/png;base64,", LONG_STRING * 3);

function documentWith(...strings: string[]) {
  return {
    id: "p",
    name: "Étage — 東京 📡",
    floors: [
      {
        id: "f",
        name: "f",
        width: 30.5,
        height: -0,
        images: strings.map((value, i) => ({ id: `i${i}`, name: "scan", dataUrl: value, x: 1e21, y: 1 / 3 })),
      },
    ],
  };
}

const CASES: [name: string, document: object][] = [
  ["no long string", documentWith("data:image/png;base64,AAAA")],
  ["a data URL", documentWith(dataUrl)],
  ["one just too short to stand apart", documentWith(long("x", LONG_STRING - 1))],
  ["one just long enough", documentWith(long("x"))],
  ["the same string twice", documentWith(dataUrl, dataUrl)],
  ["a quote", documentWith(long('say "hi"'))],
  ["a backslash", documentWith(long("C:\\scans\\"))],
  ["control characters", documentWith(long("a\nb\tc\u0000d\u001f\u007f"))],
  ["a lone surrogate half", documentWith(long("half \ud800 pair"))],
  ["a lone low half", documentWith(long("\udc00"))],
  ["a surrogate pair", documentWith(long("📡 " + "B".repeat(100)))],
  ["text JSON writes as it stands", documentWith(long("é ü \u2028 \u2029 </script>"))],
  [
    "a model and a picture",
    { ...documentWith(dataUrl), glb: { dataUrl: long("data:model/gltf-binary;base64,"), size: "1 MB" } },
  ],
  ["a long string in a list and under unknown keys", { id: "p", floors: [], extra: { deep: [[long("x")], 1, null] } }],
  ["a long string as a key", { id: "p", floors: [], [long("key")]: 1 }],
  ["a key such as __proto__", JSON.parse(`{"__proto__":{"x":"${long("y")}"},"floors":[]}`) as object],
  ["a long string only", { only: long("x", LONG_STRING * 5) }],
];

describe("the project text", () => {
  it.each(CASES)("is JSON.stringify of the document: %s", async (_name, document) => {
    const parts = await takeProjectText(document).parts();
    expect(parts.join("")).toBe(JSON.stringify(document));
    for (const part of parts) expect(isHighHalf(part.charCodeAt(part.length - 1))).toBe(false);
  });

  it("keeps a long string that needs no escaping as a part of its own, the string itself", async () => {
    const parts = await takeProjectText(documentWith(dataUrl, dataUrl)).parts();
    expect(parts.filter((part) => part === dataUrl)).toHaveLength(2);
    expect(parts.every((part) => part === dataUrl || part.length < LONG_STRING)).toBe(true);
  });

  it("is the text of the moment it was taken", async () => {
    const document = documentWith(dataUrl);
    const before = JSON.stringify(document);
    const text = takeProjectText(document);
    document.floors[0]!.name = "changed";
    document.floors[0]!.images[0]!.dataUrl = long("data:image/png;base64,B");
    document.floors[0]!.images.push({ id: "new", name: "", dataUrl, x: 0, y: 0 });
    expect((await text.parts()).join("")).toBe(before);
  });

  it("follows a string that changed since the last save", async () => {
    const document = documentWith(long("clean"));
    const text = async () => (await takeProjectText(document).parts()).join("");
    expect(await text()).toBe(JSON.stringify(document));
    // The same record and key, another string: the first one's verdict is
    // not taken for it, in either direction.
    document.floors[0]!.images[0]!.dataUrl = long('now "quoted"');
    expect(await text()).toBe(JSON.stringify(document));
    document.floors[0]!.images[0]!.dataUrl = long("clean again");
    expect(await text()).toBe(JSON.stringify(document));
    expect(await takeProjectText(document).parts()).toContain(document.floors[0]!.images[0]!.dataUrl);
  });
});
