// Relay between a created window and the background through the main window (frame mode): each
// end copies what arrives on its local port into a page event for the peer window, and posts what
// the peer sends on its local port. Ports travel as placeholders (port_placeholders.ts).

import { ListenTarget, Unlisten } from "../host/bridge";
import { Logger } from "../host/log";
import { isMessagePort } from "../util/ports";
import { replacePorts, restorePorts } from "./port_placeholders";

export const RelayEvents = {
  fromWebview: "pellory://event-from-webview",
  fromWorker: "pellory://event-from-worker",
  ready: "pellory://ready",
  error: "pellory://error",
} as const;

export interface RelayEventBus {
  emit(event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: (payload: unknown) => void, target?: ListenTarget): Promise<Unlisten>;
}

type RelayPayload =
  | { type: "event"; event: unknown; targetWindowName: string; windowName: string }
  | { type: "proxy-message"; portId: string; event: unknown; targetWindowName: string; windowName: string };

export class WindowRelay {
  private readonly held = new Map<string, MessagePort>();
  private unlisten: Unlisten | undefined;

  // `outgoing`/`incoming`: the event names this end emits and listens to.
  constructor(
    private readonly local: MessagePort,
    private readonly self: string,
    private readonly peer: string,
    private readonly outgoing: string,
    private readonly incoming: string,
    private readonly bus: RelayEventBus,
    private readonly logger: Logger,
  ) {}

  async start(): Promise<void> {
    this.unlisten = await this.bus.listen(this.incoming, (payload) => this.inbound(payload), {
      kind: "window",
      label: this.peer,
    });
    this.local.onmessage = (event) => this.send({ type: "event", event: this.outboundCopy(event.data) });
  }

  dispose(): void {
    this.unlisten?.();
    this.local.onmessage = null;
    for (const port of this.held.values()) port.close();
    this.held.clear();
  }

  private hold(id: string, port: MessagePort): void {
    this.held.set(id, port);
    port.onmessage = (event) =>
      this.send({ type: "proxy-message", portId: id, event: this.outboundCopy(event.data) });
  }

  private outboundCopy(data: unknown): unknown {
    return replacePorts(data, isMessagePort, (id, port) => this.hold(id, port));
  }

  private send(partial: { type: "event"; event: unknown } | { type: "proxy-message"; portId: string; event: unknown }) {
    const payload = { ...partial, targetWindowName: this.peer, windowName: this.self } as RelayPayload;
    this.bus.emit(this.outgoing, payload).catch((e) => this.logger.error("Failed to relay a message", e));
  }

  private inbound(raw: unknown): void {
    const payload = raw as Partial<RelayPayload> | null;
    if (!payload || payload.targetWindowName !== this.self || payload.windowName !== this.peer) return;
    const restore = () =>
      restorePorts(payload.event, (id) => {
        const channel = new MessageChannel();
        this.hold(id, channel.port1);
        return channel.port2;
      });
    switch (payload.type) {
      case "event": {
        const { message, transfer } = restore();
        this.local.postMessage(message, transfer);
        return;
      }
      case "proxy-message": {
        const port = payload.portId === undefined ? undefined : this.held.get(payload.portId);
        if (!port) {
          this.logger.error(`No local port found for ID: ${payload.portId}`);
          return;
        }
        const { message, transfer } = restore();
        port.postMessage(message, transfer);
        return;
      }
      default:
        this.logger.warn(`Unknown message type: ${String(payload.type)}`);
    }
  }
}
