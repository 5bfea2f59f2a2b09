// The background realm: where the product's long-lived logic runs, in the main window's hidden
// frame or in the shared worker. Every window's page connects to it over a port of its own with
// its connect request; the first request that arrives is the main window's and is kept.

import { Logger } from "../host/log";
import { RpcEndpoint } from "../rpc/endpoint";
import { ConnectRequest } from "../startup/connect_request";
import { PluginHost } from "../plugins/host";
import { BackgroundRealm, WindowConnection } from "../plugins/types";
import { holdForWindow, locks } from "./connection_lock";

export const BACKGROUND_PLUGINS = ["window-management", "document-group", "connector"] as const;

// Settles when the window's page is gone: it holds the Web Lock named after its label for its life.
function windowClosed(label: string): Promise<void> {
  const locks = (globalThis.navigator as Navigator | undefined)?.locks;
  if (!locks) return new Promise(() => undefined);
  return locks.request(label, { mode: "exclusive" }, () => undefined).then(() => undefined);
}

export class Background {
  private first: WindowConnection | undefined;
  private readonly handlers: Array<(c: WindowConnection) => Promise<void> | void> = [];
  readonly plugins: PluginHost;
  private readonly realm: BackgroundRealm;

  constructor(private readonly logger: Logger) {
    this.realm = {
      kind: "background",
      onConnect: (handler) => {
        this.handlers.push(handler);
      },
      metadata: () => this.first,
    };
    this.plugins = new PluginHost(this.realm, logger);
    void this.plugins.startAll(BACKGROUND_PLUGINS);
  }

  serve(port: MessagePort): void {
    const page = new RpcEndpoint(port, {}, { logger: this.logger });
    page.setOperations({ connect: (request: ConnectRequest) => this.connect(request, page) });
  }

  // Answers {backgroundLock: true} when this realm holds the window's lock (connection_lock.ts).
  private async connect(request: ConnectRequest, page: RpcEndpoint): Promise<{ backgroundLock: boolean }> {
    await this.plugins.startAll(BACKGROUND_PLUGINS);
    // Held before the answer, so the window's own request for the lock waits for this realm.
    const backgroundLock = await holdForWindow(locks(), request.windowId);
    const { hostPort, connectorPort, backgroundWorkerPort: _ignored, ...rest } = request;
    const connection: WindowConnection = {
      request: rest,
      connectorPort: connectorPort ?? null,
      page,
      host: hostPort ? new RpcEndpoint(hostPort, { windowDidConnect: () => undefined }, { logger: this.logger }) : null,
      closed: windowClosed(request.windowId),
    };
    if (!this.first) this.first = connection;
    for (const handler of this.handlers) await handler(connection);
    void this.plugins.startAll(request.plugins ?? []);
    this.logger.verbose(`Window ${request.windowId} connected`);
    return { backgroundLock };
  }
}
