// The window controls and moving the window by the bar's background. Closing
// always goes through the unsaved-changes prompt, also when the system asks
// for it (the native event "close-requested").
import { confirmDiscardChanges } from "../files";
import { listen } from "../../platform/bridge";
import { appWindow } from "../../platform/services";
import type { TitlebarElements } from "./layout";
import { report } from "./state";

// The native event by which the system asks the window to close.
export const CLOSE_REQUESTED_EVENT = "close-requested";

let closing = false;

// Closes the window once the unsaved-changes prompt allows it. A request
// while one is being asked is the same request.
export async function requestWindowClose(): Promise<boolean> {
  if (closing) return false;
  closing = true;
  try {
    if (!(await confirmDiscardChanges())) return false;
    await appWindow.close();
    return true;
  } catch (error) {
    console.error("closing the window failed", error);
    return false;
  } finally {
    closing = false;
  }
}

async function toggleMaximized(): Promise<void> {
  if (await appWindow.isMaximized()) await appWindow.unmaximize();
  else await appWindow.maximize();
}

export function wireWindowControls(elements: TitlebarElements): void {
  const suppressMenu = (event: Event): void => event.preventDefault();
  elements.controls.addEventListener("contextmenu", suppressMenu);
  elements.bar.addEventListener("contextmenu", suppressMenu);
  elements.close.addEventListener("click", () => void requestWindowClose());
  elements.minimize.addEventListener("click", () => {
    appWindow.minimize().catch(report("minimize failed"));
  });
  elements.maximize.addEventListener("click", () => {
    toggleMaximized().catch(report("maximize failed"));
  });
  // Dragging the bar's bare background (the bar and its gap carry the
  // shell's drag-region marker) moves the window: the shell handles it.
}

// Answers the system's close requests; subscribed once.
export function listenForCloseRequests(): void {
  try {
    listen(CLOSE_REQUESTED_EVENT, () => void requestWindowClose()).catch(report("close-request hook failed"));
  } catch (error) {
    console.error("close-request hook failed", error);
  }
}
