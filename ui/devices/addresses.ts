// Where each locator is: the sender address of its last info reply, by MAC,
// and the MAC last heard from each address. Filled by the locator list, read
// by every command to a locator. Addresses are "dotted-ip:port" texts.

export const addrByMac = new Map<string, string>();
export const macByAddr = new Map<string, string>();

// Records that `mac` answered from `addr`. Another MAC whose entry points at
// the same address loses that entry: the address is now this locator's, and
// the other one's commands must not reach it (nor its replies end the other's
// waits). This MAC's own earlier addresses stay in `macByAddr`, so reports
// still coming from there find its row.
export function learnAddress(mac: string, addr: string): void {
  const previous = macByAddr.get(addr);
  if (previous !== undefined && previous !== mac && addrByMac.get(previous) === addr) addrByMac.delete(previous);
  addrByMac.set(mac, addr);
  macByAddr.set(addr, mac);
}

// Forgets a locator's address (after a factory reset it has none until its
// next info reply).
export function forgetAddress(mac: string): void {
  const addr = addrByMac.get(mac);
  addrByMac.delete(mac);
  if (addr !== undefined && macByAddr.get(addr) === mac) macByAddr.delete(addr);
}

export function clearAddresses(): void {
  addrByMac.clear();
  macByAddr.clear();
}
