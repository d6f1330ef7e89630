import { describe, expect, it } from "vitest";
import { DOCUMENT_LIMITS } from "./limits";
import { acceptableFloorSide, floorNameError, floorSideError, MAX_FLOOR_SIDE } from "./floor-size";

describe("the add-floor form's checks", () => {
  it.each([
    ["50", ""],
    [" 40 ", ""],
    ["007", ""],
    ["1000", ""],
    ["0", "Width must be a positive integer"],
    ["00", "Width must be a positive integer"],
    ["12.5", "Width must be a positive integer"],
    ["-3", "Width must be a positive integer"],
    ["1e3", "Width must be a positive integer"],
    [" ", "Width must be a positive integer"],
    ["1001", "floor-width-too-large"],
    ["99999999999999999999", "floor-width-too-large"],
  ])("width %j: %j", (text, message) => {
    expect(floorSideError(text, "width")).toBe(message);
  });

  it("names the height in its own messages", () => {
    expect(floorSideError("x", "height")).toBe("Height must be a positive integer");
    expect(floorSideError("5000", "height")).toBe("floor-height-too-large");
  });

  it("wants a name that is not only spaces", () => {
    expect(floorNameError("   ")).toBe("Name is required");
    expect(floorNameError(" a ")).toBe("");
  });

  it("holds new floors to the size an opened file may have", () => {
    expect(MAX_FLOOR_SIDE).toBe(DOCUMENT_LIMITS.floorSide.limit);
  });

  it("bounds sizes from a property editor the same way", () => {
    expect([0, 0.5, MAX_FLOOR_SIDE, MAX_FLOOR_SIDE + 1, Infinity, NaN].map(acceptableFloorSide)).toEqual([
      false,
      true,
      true,
      false,
      false,
      false,
    ]);
  });
});
