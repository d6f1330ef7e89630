// The Devices view: the device link, the locator list and the tag list, with
// the context menus of their selections.
export { getDeviceMode, setDeviceMode, type DeviceMode } from "./device-mode";
export { initLocatorTable } from "./locator-view";
export { getScanChannel, initTagTable, setScanChannel } from "./tag-view";
