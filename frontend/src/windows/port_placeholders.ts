// A web view cannot hand a message port to another web view, so a relayed message carries a
// placeholder in place of each port; the two relay ends keep the real ports under its id.

import { randomUuid } from "../util/uuid";

export interface PortPlaceholder {
  type: "MessagePort";
  id: string;
}

export function isPlaceholder(value: unknown): value is PortPlaceholder {
  return (
    typeof value === "object" &&
    value !== null &&
    (value as PortPlaceholder).type === "MessagePort" &&
    typeof (value as PortPlaceholder).id === "string" &&
    Object.keys(value).length === 2
  );
}

export const newPlaceholderId = () => `port_${randomUuid()}`;

function mapDeep(value: unknown, leaf: (v: unknown) => unknown | undefined): unknown {
  const replaced = leaf(value);
  if (replaced !== undefined) return replaced;
  if (Array.isArray(value)) return value.map((v) => mapDeep(v, leaf));
  if (typeof value === "object" && value !== null && Object.getPrototypeOf(value) === Object.prototype) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = mapDeep(v, leaf);
    return out;
  }
  return value;
}

// A copy of `message` with each port replaced; `hold` is told of every port with its new id.
// One port met twice gets one placeholder.
export function replacePorts(
  message: unknown,
  isPort: (v: unknown) => v is MessagePort,
  hold: (id: string, port: MessagePort) => void,
  newId: () => string = newPlaceholderId,
): unknown {
  const seen = new Map<MessagePort, string>();
  return mapDeep(message, (v) => {
    if (!isPort(v)) return undefined;
    let id = seen.get(v);
    if (id === undefined) {
      id = newId();
      seen.set(v, id);
      hold(id, v);
    }
    return { type: "MessagePort", id } satisfies PortPlaceholder;
  });
}

// A copy of `message` with each placeholder replaced by a port from `make`, and the ports to
// transfer with it. One id met twice gets one port.
export function restorePorts(
  message: unknown,
  make: (id: string) => MessagePort,
): { message: unknown; transfer: MessagePort[] } {
  const made = new Map<string, MessagePort>();
  const restored = mapDeep(message, (v) => {
    if (!isPlaceholder(v)) return undefined;
    let port = made.get(v.id);
    if (!port) {
      port = make(v.id);
      made.set(v.id, port);
    }
    return port;
  });
  return { message: restored, transfer: [...made.values()] };
}
