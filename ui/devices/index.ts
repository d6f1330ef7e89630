// The Devices view: the device link, the locator list and the tag list, with
// the context menus of their selections.
import { showLocatorMenu } from "./locator-menu";
import { getLocatorList, initLocatorTable as initLocatorView, setLocatorMenuHandler } from "./locator-view";
import { showTagMenu } from "./tag-menu";
import { getTagList, initTagTable as initTagView, setTagMenuHandler } from "./tag-view";

export { getDeviceMode, setDeviceMode, type DeviceMode } from "./device-mode";
export { getScanChannel, setScanChannel } from "./tag-view";

// The hidden locator list, its "udp" listener and its context menu. The menu
// is handed in: its actions reach back into the list's view.
export function initLocatorTable(): void {
  setLocatorMenuHandler((event) => {
    const list = getLocatorList();
    if (list !== null) showLocatorMenu(list, event);
  });
  initLocatorView();
}

// The hidden tag list, its "udp" listener and its context menu.
export function initTagTable(): void {
  setTagMenuHandler((event) => {
    const list = getTagList();
    if (list !== null) showTagMenu(list, event);
  });
  initTagView();
}
