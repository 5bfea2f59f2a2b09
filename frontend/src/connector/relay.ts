// The main window's relay between the host's companion clients and the connector in the
// background realm. Client messages arrive through the long poll of get_message_for_webview and
// are posted on the relay port; whatever the connector posts back is emitted to the host as
// "message-for-tcp-socket".

import { Logger, withOptions } from "../host/log";
import { Result } from "../util/result";
import { PortLike } from "../util/ports";
import { randomUuid } from "../util/uuid";

export interface RelayHost {
  getMessageForWebview(workerId: string): Promise<Result<string>>;
  emitMessageForTcpSocket(text: string): Promise<void>;
  sleep(ms: number): Promise<void>;
}

// After an error answer the next poll waits: 100 ms, doubling up to 5 s, reset by any answer.
export const FIRST_BACKOFF_MS = 100;
export const MAX_BACKOFF_MS = 5_000;

export function nextBackoff(previous: number): number {
  return previous === 0 ? FIRST_BACKOFF_MS : Math.min(previous * 2, MAX_BACKOFF_MS);
}

export class ConnectorRelay {
  readonly workerId = randomUuid();
  private disposed = false;
  private readonly onMessage = (event: MessageEvent) => {
    let text: string;
    try {
      text = JSON.stringify(event.data);
    } catch (e) {
      this.logger.error("Failed to serialise a message for the companion client", e);
      return;
    }
    this.host.emitMessageForTcpSocket(text).catch(() => undefined);
  };

  constructor(
    private readonly port: PortLike,
    private readonly host: RelayHost,
    private readonly logger: Logger,
  ) {
    port.addEventListener("message", this.onMessage);
    port.start?.();
  }

  // Runs until the relay is disposed or the host fails with an exception object.
  async poll(): Promise<void> {
    let backoff = 0;
    while (!this.disposed) {
      let answer: Result<string>;
      try {
        answer = await this.host.getMessageForWebview(this.workerId);
      } catch (e) {
        this.logger.error("Polling for companion messages stopped:", e);
        return;
      }
      if (this.disposed) return;
      if (answer.status === "ok") {
        backoff = 0;
        this.forward(answer.data);
        continue;
      }
      this.logger.error(
        `Unexpected error while getting message for webview:${answer.error}`,
        withOptions({ delivery: true }),
      );
      backoff = nextBackoff(backoff);
      await this.host.sleep(backoff);
    }
  }

  dispose(): void {
    this.disposed = true;
    this.port.removeEventListener("message", this.onMessage);
  }

  // A text that cannot be read, or whose value the port cannot carry (one nested deeper than the
  // engine copies), is dropped with an error record naming its size; the loop goes on.
  private forward(text: string): void {
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch (e) {
      this.logger.error(`Dropped a companion message of ${text.length} characters that is not JSON`, e);
      return;
    }
    try {
      this.port.postMessage(message);
    } catch (e) {
      this.logger.error(
        `Dropped a companion message of ${text.length} characters that cannot be handed to the connector`,
        e,
      );
    }
  }
}
