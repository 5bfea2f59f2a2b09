// The background page inside the main window's hidden frame. It takes a handshake only from its
// parent window, sent from exactly the page origin, answers it, and serves the port that came
// with it.

import { Logger } from "../host/log";
import { PAGE_ORIGIN } from "../windows/address";

export type ServePort = (port: MessagePort) => void;

export interface HandshakeEvent {
  source: unknown;
  origin: string;
  data: unknown;
  ports: readonly MessagePort[];
}

// The frame's own window, as far as the handshake uses it.
export interface FrameWindow {
  parent: unknown;
  addEventListener(type: "message", listener: (event: HandshakeEvent) => void): void;
  removeEventListener(type: "message", listener: (event: HandshakeEvent) => void): void;
}

export function acceptHandshakes(
  logger: Logger,
  serve: ServePort,
  self: FrameWindow = window as unknown as FrameWindow,
  expectedOrigin = PAGE_ORIGIN,
): () => void {
  const listener = (event: HandshakeEvent) => {
    if (event.source !== self.parent || event.origin !== expectedOrigin) {
      logger.warn("Unexpected message event from unknown origin");
      return;
    }
    const data = event.data as { type?: string; message?: string } | null;
    const reply = (message: unknown) =>
      (event.source as { postMessage(m: unknown, origin: string): void }).postMessage(message, event.origin);
    if (data?.type !== "FROM_HOST" || data.message !== "handshake") {
      reply({ type: "FROM_WORKER", message: "Unexpected message event", delivery: false });
      logger.error("Unexpected message event from the parent window");
      return;
    }
    const port = event.ports[0];
    if (!port) {
      logger.warn("MessagePort missing in handshake event");
      return;
    }
    reply({ type: "FROM_WORKER", message: "Ok", delivery: true });
    serve(port);
  };
  self.addEventListener("message", listener);
  return () => self.removeEventListener("message", listener);
}
