// The product's parts are plugins of a plugin host that runs in every realm: each window's page
// and the background realm. A plugin is loaded by its id when it is first asked for.

import { Logger } from "../host/log";
import { RpcEndpoint } from "../rpc/endpoint";
import { ConnectRequest } from "../startup/connect_request";
import type { WindowHostAdapter } from "../adapter/adapter";

// One window's connection to the background, as the background sees it.
export interface WindowConnection {
  request: Omit<ConnectRequest, "hostPort" | "connectorPort" | "backgroundWorkerPort">;
  connectorPort: MessagePort | null;
  // Requests to the window's page, over the connection's port.
  page: RpcEndpoint;
  // Requests to the window's host adapter.
  host: RpcEndpoint | null;
  // Settles when the window is gone (its Web Lock was released).
  closed: Promise<void>;
}

export interface BackgroundRealm {
  kind: "background";
  onConnect(handler: (connection: WindowConnection) => Promise<void> | void): void;
  // The first connect request that arrived: the main window's.
  metadata(): WindowConnection | undefined;
}

export interface WindowRealm {
  kind: "window";
  label: string;
  adapter: WindowHostAdapter;
  // The page's side of its background connection; a plugin adds the operations it serves.
  serve(operations: Record<string, (data: any) => unknown>): void;
  background(): RpcEndpoint | undefined;
  onConnected(handler: () => void): void;
  // The background connection was lost; the page makes no new one.
  onBackgroundLost(handler: () => void): void;
}

export interface PluginContext {
  id: string;
  realm: BackgroundRealm | WindowRealm;
  logger: Logger;
  // Services that plugins offer each other, by plugin id.
  provide(api: unknown): void;
  use<T>(id: string): Promise<T>;
}

export interface Plugin {
  start(context: PluginContext): Promise<void> | void;
}
