// Which list the Devices view shows: the locators (at every start) or the tags.
import type { DeviceMode } from "../shell/registry";

let deviceMode: DeviceMode = "locators";

export function getDeviceMode(): DeviceMode {
  return deviceMode;
}

// Stores the mode and does nothing else: the device-type menu then raises the
// events that show the chosen list.
export function setDeviceMode(mode: DeviceMode): void {
  deviceMode = mode;
}
