// AT text commands: plain ASCII "AT+NAME" or "AT+NAME=arguments" with no line
// terminator; a reply is "+OK" directly followed by the command's name.
import type { UdpMessage } from "./udp-message";

const OK = [43, 79, 75]; // "+OK"
const decoder = new TextDecoder();

// The datagram bytes of an ASCII text.
export function asciiBytes(text: string): number[] {
  const bytes: number[] = [];
  for (let i = 0; i < text.length; i++) bytes.push(text.charCodeAt(i) & 0xff);
  return bytes;
}

// A datagram's bytes as UTF-8 text.
export function datagramText(data: ArrayLike<number>): string {
  return decoder.decode(data instanceof Uint8Array ? data : Uint8Array.from(data));
}

// The name of an AT command: the text after "AT+" up to the first "=".
export function atCommandName(command: string): string {
  const rest = command.slice(3);
  const equals = rest.indexOf("=");
  return equals < 0 ? rest : rest.slice(0, equals);
}

// True when the datagram begins with "+OK".
export function isOkReply(message: UdpMessage): boolean {
  const data = message.data;
  return data.length >= 3 && OK.every((byte, i) => data[i] === byte);
}

// The reply's text when it answers `command`, otherwise null.
export function matchAtReply(message: UdpMessage, command: string): string | null {
  if (!isOkReply(message)) return null;
  const text = datagramText(message.data);
  return text.startsWith(`+OK${atCommandName(command)}`) ? text : null;
}
