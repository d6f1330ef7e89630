// The payload of the native "udp" event: who sent a datagram and its bytes.
export interface UdpMessage {
  // Dotted IPv4 address, ":" and the decimal port.
  addr: string;
  data: number[];
}

// The event's payload when it has the expected shape, otherwise null.
export function asUdpMessage(payload: unknown): UdpMessage | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { addr, data } = payload as { addr?: unknown; data?: unknown };
  if (typeof addr !== "string" || !Array.isArray(data)) return null;
  return { addr, data: data as number[] };
}
