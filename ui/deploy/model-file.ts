// The size bound of the 3-D model, and the message that refuses a larger one.
import type { I18nKey } from "../i18n/dictionary";
import { formatByteSize } from "../widgets/byte-size";
import { i18nLabel } from "../widgets/label";
import { showMessageBox } from "../widgets/message-box";

// The largest model file the panel takes: 200 MiB.
//
// The model is kept in the project text as a Base64 data URL, 4/3 of its
// size: a 200 MiB model takes 266.7 MiB of the 512 MiB of text a project
// file may hold (`MAX_PROJECT_TEXT_SIZE` in src/tw/project_file.hpp), which
// leaves some 245 MiB for the floors and their pictures, so the project still
// saves and its file opens again. (When every save handed the whole text to
// the native side inside one bridge call, WebKitGTK 2.50 carried it only up
// to about 341 MiB, and a 256 MiB model could not be saved; saves now send
// their text ahead in slices, and an open's answer of 400 M characters still
// reaches the page.)
export const MAX_MODEL_BYTES = 200 * 1024 * 1024;

export const MODEL_TOO_LARGE: I18nKey = "deploy-model-too-large";

export function modelFits(size: number): boolean {
  return size <= MAX_MODEL_BYTES;
}

// Tells the user that a model of `size` bytes is not taken; the text names
// the bound (and follows a language switch while it is open).
export function tellModelTooLarge(size: number): void {
  const values = { size: formatByteSize(size, true), limit: formatByteSize(MAX_MODEL_BYTES, true) };
  showMessageBox(i18nLabel(MODEL_TOO_LARGE, values), [
    { text: "OK", className: "primary", callback: (modal) => modal.remove() },
  ]);
}
