// The background page inside the main window's hidden frame. It takes a handshake only from its
// parent window at the page origin, answers it, and serves the port that came with it.

import { Logger } from "../host/log";
import { PAGE_ORIGIN } from "../windows/address";

export type ServePort = (port: MessagePort) => void;

export function acceptHandshakes(logger: Logger, serve: ServePort, expectedOrigin = PAGE_ORIGIN): () => void {
  const listener = (event: MessageEvent) => {
    if (event.source !== window.parent || event.origin !== expectedOrigin) {
      logger.warn("Unexpected message event from unknown origin");
      return;
    }
    const data = event.data as { type?: string; message?: string } | null;
    const reply = (message: unknown) => (event.source as Window).postMessage(message, event.origin);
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
  window.addEventListener("message", listener);
  return () => window.removeEventListener("message", listener);
}
