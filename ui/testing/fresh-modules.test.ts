import { describe, expect, it } from "vitest";
import { freshModules } from "./fresh-modules";

// A load that the test can hold half-way, as a loaded machine would.
let hold: Promise<void> | undefined;
let release = (): void => {};
const load = freshModules(async () => {
  if (hold) await hold;
  return { events: await import("../platform/events") };
});

describe("freshModules", () => {
  let stale: Promise<unknown> | undefined;

  it("gives each case modules of its own", async () => {
    const first = await load();
    const second = await load();
    expect(first.events.eventBus).not.toBe(second.events.eventBus);
  });

  it("(a case that ends while its load is still under way)", () => {
    hold = new Promise((resolve) => (release = resolve));
    stale = load();
    stale.catch(() => {});
  });

  it("stops the late load of a finished case instead of handing its modules on", async () => {
    hold = undefined;
    release();
    await expect(stale).rejects.toThrow("a finished test case went on loading its page");
    await expect(load()).resolves.toHaveProperty("events");
  });
});
