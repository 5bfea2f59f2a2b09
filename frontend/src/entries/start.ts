// The shared worker "PellorySharedWorker": every window connects to it directly.

import { Background } from "../background/realm";
import { addLogWriter, consoleLogWriter, rootLogger } from "../host/log";

addLogWriter(consoleLogWriter);
const logger = rootLogger.child("background");
const background = new Background(logger);

(globalThis as unknown as { onconnect: (event: MessageEvent) => void }).onconnect = (event) => {
  const port = event.ports[0];
  if (!port) {
    logger.warn("MessagePort missing on connect event");
    return;
  }
  background.serve(port);
};
