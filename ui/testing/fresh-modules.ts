// Page modules keep their state for the life of a page (the bus never drops a
// listener, the current project and history stay), so tests that need a
// fresh page load the modules afresh for each case.
import { afterEach, beforeAll, vi } from "vitest";

// The first load of a file transforms its whole module graph; on a loaded
// two-core runner that alone can take several seconds. It is done once before
// the cases, under this limit, so that no case pays for it.
const WARM_UP_TIMEOUT_MS = 120_000;

// Registers the warm-up and the end-of-case bookkeeping for the calling test
// file and returns the loader its cases call. A case that failed or timed out
// may still be inside its load when the next case starts; its load then stops
// with an error instead of wiring its modules into the next case's page.
export function freshModules<T>(importAll: () => Promise<T>): () => Promise<T> {
  let caseNumber = 0;
  beforeAll(async () => {
    await importAll();
  }, WARM_UP_TIMEOUT_MS);
  afterEach(() => {
    caseNumber += 1;
  });
  return async () => {
    const mine = caseNumber;
    vi.resetModules();
    const modules = await importAll();
    if (mine !== caseNumber) throw new Error("a finished test case went on loading its page");
    return modules;
  };
}
