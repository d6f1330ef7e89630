// Which list the Devices view shows: the locators (at every start) or the tags.
export type DeviceMode = "locators" | "beacons";

let deviceMode: DeviceMode = "locators";

export function getDeviceMode(): DeviceMode {
  return deviceMode;
}

// Stores the mode and does nothing else: the device-type menu then raises the
// events that show the chosen list.
export function setDeviceMode(mode: DeviceMode): void {
  deviceMode = mode;
}
