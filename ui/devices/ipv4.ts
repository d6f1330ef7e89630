// IPv4 helpers. Addresses as numbers are unsigned 32-bit with the first octet
// in the high byte; every operation keeps them unsigned (>>> 0), so addresses
// of 128.0.0.0 and above compare and print correctly.

const IPV4 = /^(\d{1,3}\.){3}\d{1,3}$/;
const IP_PORT = /^(\d{1,3}\.){3}\d{1,3}:\d{1,5}$/;

function octetsFit(dotted: string): boolean {
  return dotted.split(".").every((group) => Number(group) <= 255);
}

export function isIpv4(text: string): boolean {
  return IPV4.test(text) && octetsFit(text);
}

export function isIpPort(text: string): boolean {
  if (!IP_PORT.test(text)) return false;
  const [address, port] = text.split(":") as [string, string];
  return octetsFit(address) && Number(port) <= 65535;
}

// The number of a dotted address (no check: give it `isIpv4` text).
export function parseIpv4(dotted: string): number {
  return dotted.split(".").reduce((n, group) => ((n << 8) | (Number(group) & 0xff)) >>> 0, 0);
}

// The four octets of a dotted address, first octet first.
export function ipv4Octets(dotted: string): number[] {
  const n = parseIpv4(dotted);
  return [n >>> 24, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
}

export function formatIpv4(n: number): string {
  const u = n >>> 0;
  return [u >>> 24, (u >>> 16) & 0xff, (u >>> 8) & 0xff, u & 0xff].join(".");
}

export function sameSubnet(a: number, b: number, mask: number): boolean {
  return (a & mask) >>> 0 === (b & mask) >>> 0;
}

// The dotted address of an "address:port" text.
export function hostOf(addr: string): string {
  const colon = addr.lastIndexOf(":");
  return colon < 0 ? addr : addr.slice(0, colon);
}
