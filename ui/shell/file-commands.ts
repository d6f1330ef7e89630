// New, Open, Save and Save As as the menu and the shortcuts give them: both
// enter here, through one guard. These take their time (dialogs, files);
// while one runs, another is not taken (a key held down repeats its press, a
// second click would start a second dialog). Before a save the field being
// typed in is committed: the file holds what the user sees.
import { commitPendingEdit } from "./editors";
import { newProject, openProject } from "./files";
import { getHistory } from "../project/history";

export type FileCommand = "new" | "open" | "save" | "save-as";

// Each command's flow, and its name in the console when it fails.
const COMMANDS: Readonly<Record<FileCommand, readonly [flow: () => unknown, what: string]>> = {
  new: [() => newProject(), "newProject"],
  open: [() => openProject(), "openProject"],
  save: [() => (commitPendingEdit(), getHistory()?.save()), "save"],
  "save-as": [() => (commitPendingEdit(), getHistory()?.saveAs()), "saveAs"],
};

let running = false;

// Runs `flow` unless one runs already; a failure goes to the console, under
// `what`. Settles when the flow has ended (at once when it was not taken).
export function runFileFlow(flow: () => unknown, what = "file command"): Promise<void> {
  if (running) return Promise.resolve();
  running = true;
  let started: unknown;
  try {
    started = flow();
  } catch (error) {
    started = Promise.reject(error);
  }
  return Promise.resolve(started)
    .then(
      () => undefined,
      (error: unknown) => console.error(what, error),
    )
    .finally(() => {
      running = false;
    });
}

export function runFileCommand(command: FileCommand): Promise<void> {
  const [flow, what] = COMMANDS[command];
  return runFileFlow(flow, what);
}
