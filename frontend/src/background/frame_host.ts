// The main window's hidden background frame (frame mode) and the connections it hands out: each
// connection is a new message channel whose second port goes to the frame with a handshake.

import { Logger } from "../host/log";
import { PAGE_ORIGIN } from "../windows/address";

export const BACKGROUND_FRAME_ID = "background-worker";

export class BackgroundFrame {
  private readonly frame: HTMLIFrameElement;
  private readonly loaded: Promise<void>;

  constructor(search: string, private readonly logger: Logger) {
    const address = `${PAGE_ORIGIN}/background.html${search}`;
    this.frame = document.createElement("iframe");
    this.frame.src = address;
    this.frame.dataset.id = BACKGROUND_FRAME_ID;
    this.frame.style.display = "none";
    this.loaded = new Promise((resolve, reject) => {
      this.frame.addEventListener("load", () => {
        console.log("Background worker iframe loaded:", address);
        resolve();
      });
      this.frame.addEventListener("error", (e) => {
        console.error("Shared worker iframe error:", e);
        reject(new Error("Cannot star background worker in iframe"));
      });
    });
    document.body.appendChild(this.frame);
  }

  started(): Promise<void> {
    return this.loaded;
  }

  async connect(): Promise<MessagePort> {
    await this.loaded;
    const target = this.frame.contentWindow;
    if (!target) throw new Error("Iframe content window is not available");
    const channel = new MessageChannel();
    target.postMessage({ type: "FROM_HOST", message: "handshake" }, PAGE_ORIGIN, [channel.port2]);
    this.logger.verbose("Opened a connection to the background frame");
    return channel.port1;
  }
}
