import { afterEach, describe, expect, it, vi } from "vitest";
import { FEEDBACK_MS, showFeedback, startProcessing } from "./feedback";

afterEach(() => vi.useRealTimers());

describe("button feedback", () => {
  it("keeps the button disabled with its state and text, then gives its own content back", async () => {
    vi.useFakeTimers();
    const button = document.createElement("button");
    button.innerHTML = `<qz-i18n key="Check Connection"></qz-i18n>`;
    startProcessing(button);
    expect([button.disabled, button.className]).toEqual([true, "bg-processing"]);
    const done = showFeedback(button, "bg-error", "Check Failed");
    expect([button.disabled, button.className]).toEqual([true, "bg-error"]);
    expect(button.querySelector("qz-i18n")!.getAttribute("key")).toBe("Check Failed");
    // A second feedback before the first ended still restores the original.
    void showFeedback(button, "bg-success", "Saved");
    vi.advanceTimersByTime(FEEDBACK_MS);
    await done;
    vi.advanceTimersByTime(FEEDBACK_MS);
    expect([button.disabled, button.className]).toEqual([false, ""]);
    expect(button.querySelector("qz-i18n")!.getAttribute("key")).toBe("Check Connection");
  });
});
