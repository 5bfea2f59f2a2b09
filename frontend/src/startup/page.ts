// Start of a window's page, the main window's included, in this order: log writer, adapter
// channel, label and query, background realm (frame mode), companion connector (main window),
// platform, adapter, connect request, shared worker, Web Lock, connection to the background.

import { bridge } from "../host/bridge";
import { getPlatformType, host, HostEvents } from "../host/commands";
import { Logger, addLogWriter, consoleLogWriter, hostLogWriter, rootLogger } from "../host/log";
import { shell } from "../host/shell";
import { WindowHostAdapter } from "../adapter/adapter";
import { BackgroundFrame } from "../background/frame_host";
import { ConnectorRelay } from "../connector/relay";
import { RpcEndpoint } from "../rpc/endpoint";
import { PluginHost } from "../plugins/host";
import { WindowRealm } from "../plugins/types";
import { WindowCreator, CreateWindowRequest } from "../windows/create";
import { RelayEvents, WindowRelay } from "../windows/relay";
import { connectRequest } from "./connect_request";
import { readQuery, StartupQuery } from "./query";
import { delay } from "../util/delay";
import { locks, whenBackgroundGone } from "../background/connection_lock";

export const BACKGROUND_LOST_MESSAGE = "Background connection was closed. Reconnecting...";

export const MAIN_WINDOW = "main";
export const SHARED_WORKER_NAME = "PellorySharedWorker";
export const WINDOW_PLUGINS = ["window-management", "ui"] as const;

// The shared worker's script, next to this page's module; the build fills it in.
declare const PELLORY_WORKER_SCRIPT: string;

export async function startPage(): Promise<void> {
  // 1. The host log writer.
  addLogWriter(consoleLogWriter);
  addLogWriter(hostLogWriter((record) => host.writeLog(record)));
  const logger = rootLogger.child("page");

  // 2. The adapter's channel.
  const hostChannel = new MessageChannel();

  // 3. Label and query.
  const label = bridge().label;
  const query = readQuery(location.search, (text) => logger.warn(text));
  document.title = `Webview ${label}`;
  logger.verbose(`current webview window label is ${label}`);
  const isMain = label === MAIN_WINDOW;
  const frameMode = query.backgroundWorkerMode === "iframe";

  // 4. Frame mode: the main window starts the background frame, any other sets up its relay.
  let frame: BackgroundFrame | undefined;
  let relayedBackground: MessagePort | undefined;
  if (frameMode) {
    if (isMain) {
      frame = new BackgroundFrame(location.search, logger);
      void bridge()
        .listen(RelayEvents.error, (payload) =>
          logger.error(`Error event received from WebView: ${JSON.stringify(payload)}`),
        )
        .catch((e) => logger.error("Failed to listen to window errors", e));
    } else {
      relayedBackground = await relayToMain(label, logger);
    }
  }

  // 5. Main window: the companion connector.
  let connectorPort: MessagePort | null = null;
  if (isMain) {
    try {
      connectorPort = startConnectorRelay(logger);
    } catch (e) {
      logger.error("Failed to start the companion connector", e);
      return;
    }
  }

  // 6. The platform.
  const platform = await getPlatformType().catch((e) => {
    logger.error("Failed to read the platform type", e);
    return "unknown";
  });

  // 7. The adapter.
  const creator = isMain
    ? new WindowCreator({
        label,
        query,
        bridge: bridge(),
        logger: logger.child("windows"),
        openBackgroundConnection: frame ? () => frame!.connect() : undefined,
      })
    : undefined;
  const adapter = new WindowHostAdapter(
    label,
    platform,
    logger.child("adapter"),
    creator ? { createWindow: (request: CreateWindowRequest) => creator.create(request) } : {},
  );
  await adapter.start();
  const adapterPeer = adapter.serve(hostChannel.port1);

  // 8. The connect request.
  const request = connectRequest({
    label,
    platform,
    backendEnvironment: query.backendEnvironment,
    features: query.features,
    hostPort: hostChannel.port2,
    connectorPort,
    backgroundWorkerPort: null,
  });

  // 9. The background port: the shared worker, the frame, or the relay to the main window.
  let backgroundPort: MessagePort;
  try {
    backgroundPort = await openBackground(query, frame, relayedBackground);
  } catch (e) {
    logger.error("Failed to start the background", e);
    return;
  }

  // 10. The Web Lock named after the label, held for the page's life.
  holdWindowLock(label, logger);

  // The window realm's plugins, on the background connection.
  const background = new RpcEndpoint(backgroundPort, {}, { logger });
  const connectedHandlers: Array<() => void> = [];
  const lostHandlers: Array<() => void> = [];
  const served: Record<string, (data: any) => unknown> = {};
  const realm: WindowRealm = {
    kind: "window",
    label,
    adapter,
    serve: (operations) => {
      Object.assign(served, operations);
      background.setOperations({ ...served });
    },
    background: () => background,
    onConnected: (handler) => connectedHandlers.push(handler),
    onBackgroundLost: (handler) => lostHandlers.push(handler),
  };
  const plugins = new PluginHost(realm, logger);
  await plugins.startAll(WINDOW_PLUGINS);

  // 11. Connect, transferring the adapter's port and the connector port.
  const { backgroundWorkerPort: _local, ...sent } = request;
  const transfer: Transferable[] = [hostChannel.port2, ...(connectorPort ? [connectorPort] : [])];
  const connected = await background.request("connect", sent, { transfer });
  if (connected.status === "error") {
    logger.error("Failed to connect to the background.", connected.error);
    return;
  }
  logger.verbose("Connected to the background.");
  for (const handler of connectedHandlers) handler();
  if ((connected.data as { backgroundLock?: boolean } | undefined)?.backgroundLock === true) {
    void whenBackgroundGone(locks(), label).then(() => {
      logger.warn(BACKGROUND_LOST_MESSAGE);
      for (const handler of lostHandlers) handler();
    });
  }

  // 12. Tell the adapter's peer, then report readiness.
  void adapterPeer.request("windowDidConnect");
  logger.verbose("Host connected. Pellory is ready.");
}

function startConnectorRelay(logger: Logger): MessagePort {
  const channel = new MessageChannel();
  const relay = new ConnectorRelay(
    channel.port1,
    {
      getMessageForWebview: (workerId) => host.getMessageForWebview(workerId),
      emitMessageForTcpSocket: (text) => bridge().emit(HostEvents.messageForTcpSocket, text),
      sleep: delay,
    },
    logger.child("connector-relay"),
  );
  void relay.poll();
  return channel.port2;
}

async function openBackground(
  query: StartupQuery,
  frame: BackgroundFrame | undefined,
  relayed: MessagePort | undefined,
): Promise<MessagePort> {
  if (query.backgroundWorkerMode === "shared-worker") {
    const url = new URL(`./${PELLORY_WORKER_SCRIPT}`, import.meta.url);
    const worker = new SharedWorker(url, { type: "module", name: SHARED_WORKER_NAME });
    worker.port.start();
    return worker.port;
  }
  if (frame) return frame.connect();
  if (relayed) return relayed;
  throw new Error("No background connection");
}

// A created window in frame mode reaches the background through the main window.
async function relayToMain(label: string, logger: Logger): Promise<MessagePort> {
  const b = bridge();
  const windows = await shell.getAllWindows();
  const labels = windows.status === "ok" ? windows.data : [];
  if (!labels.includes(MAIN_WINDOW)) {
    await b
      .emit(RelayEvents.error, { type: "error", message: "Main window not found", windowId: label })
      .catch((e) => logger.error(`Error emitting error event to WebView: ${String(e)}`));
    throw new Error("Main window not found");
  }
  const channel = new MessageChannel();
  const relay = new WindowRelay(
    channel.port1,
    label,
    MAIN_WINDOW,
    RelayEvents.fromWorker,
    RelayEvents.fromWebview,
    b,
    logger.child("relay"),
  );
  await relay.start();
  await b
    .emit(RelayEvents.ready, { windowId: label })
    .catch((e) => logger.error(`Error emitting ready event to WebView: ${String(e)}`));
  return channel.port2;
}

function holdWindowLock(label: string, logger: Logger): void {
  const locks = navigator.locks;
  if (!locks) {
    logger.warn("Web Locks are not available; the background will not see this window close");
    return;
  }
  void locks
    .request(label, { mode: "exclusive", steal: true }, () => new Promise<void>(() => undefined))
    .catch((e) => logger.error("Failed to hold the window's lock", e));
}
