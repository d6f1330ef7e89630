// The Devices view: the device link, the locator list and the tag list. Loading
// this module plugs their start-up and mode functions into the page hooks.
import { setHooks } from "../shell/registry";
import { getDeviceMode, setDeviceMode } from "./device-mode";
import { showLocatorMenu } from "./locator-menu";
import { getLocatorList, initLocatorTable, setLocatorMenuHandler } from "./locator-view";
import { showTagMenu } from "./tag-menu";
import { getScanChannel, getTagList, initTagTable, setScanChannel, setTagMenuHandler } from "./tag-view";

setHooks({ initLocatorTable, initTagTable, setDeviceMode, getDeviceMode, getScanChannel, setScanChannel });
setTagMenuHandler((event) => {
  const list = getTagList();
  if (list !== null) showTagMenu(list, event);
});
setLocatorMenuHandler((event) => {
  const list = getLocatorList();
  if (list !== null) showLocatorMenu(list, event);
});
