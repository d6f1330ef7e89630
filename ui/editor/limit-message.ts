// Tells the user that an element was not added because the floor or the
// project holds as much as the editor draws (the text names the limit), in
// the current language.

import type { DictionaryKey } from "../i18n/dictionary";
import type { LimitReached } from "../project/limits";
import { i18nLabel } from "../widgets/label";
import { showMessageBox } from "../widgets/message-box";

export function tellLimitReached(reason: LimitReached): void {
  // Every message of the limits has its texts in the dictionary.
  const key: DictionaryKey = reason.key;
  showMessageBox(i18nLabel(key, reason.values), [
    { text: "OK", className: "primary", callback: (modal) => modal.remove() },
  ]);
}
