import { describe, expect, it } from "vitest";
import { formatByteSize } from "./byte-size";

describe("formatByteSize", () => {
  it.each<[number, boolean | undefined, string]>([
    [0, undefined, "0 B"],
    [1023, undefined, "1023 B"],
    [1024, undefined, "1.00 KB"],
    [1536, undefined, "1.50 KB"],
    [1048576, undefined, "1.00 MB"],
    [1536, false, "1.50 kb"],
    [1023.6, undefined, "1024 B"], // no division, rounded on writing
    [1024 ** 3 * 5.25, undefined, "5.25 GB"],
    [1024 ** 8, undefined, "1.00 YB"],
    [1024 ** 9, undefined, "1024.00 YB"], // the last unit absorbs everything larger
    [1024 ** 9, false, "1024.00 yb"],
  ])("formatByteSize(%s, %s) is %s", (bytes, upper, expected) => {
    expect(formatByteSize(bytes, upper)).toBe(expected);
  });
});
