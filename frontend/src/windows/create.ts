// Window creation by the main window: the shell makes the window hidden and empty, the kind's
// additional configuration is applied, and the request is answered once the window is ready (in
// frame mode when its page says so, else when the creation succeeded), or fails.

import { PageBridge } from "../host/bridge";
import { host } from "../host/commands";
import { shell } from "../host/shell";
import { Logger } from "../host/log";
import { StartupQuery } from "../startup/query";
import { creationOptions } from "./address";
import { WINDOW_KINDS, WindowKind, isWindowKind } from "./kinds";
import { RelayEvents, WindowRelay } from "./relay";

export const READY_TIMEOUT_MS = 5_000;

export interface CreateWindowRequest {
  id: string;
  injectionOptions?: { kind?: string };
}

export interface WindowCreatorDeps {
  label: string;
  query: StartupQuery;
  bridge: PageBridge;
  logger: Logger;
  // Frame mode: a new connection to the background frame.
  openBackgroundConnection?: () => Promise<MessagePort>;
}

export class WindowCreator {
  private readonly relays = new Map<string, WindowRelay>();

  constructor(private readonly deps: WindowCreatorDeps) {}

  async create(request: CreateWindowRequest): Promise<void> {
    const { query, bridge, logger } = this.deps;
    const id = request.id;
    const kind: WindowKind = isWindowKind(request.injectionOptions?.kind)
      ? request.injectionOptions!.kind
      : "nonFocusablePopup";
    const frameMode = query.backgroundWorkerMode === "iframe";

    let timer: ReturnType<typeof setTimeout> | undefined;
    let unlistenReady: (() => void) | undefined;
    const timedOut = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error("Webview creation timed out")), READY_TIMEOUT_MS);
    });
    const ready = frameMode
      ? new Promise<void>((resolve, reject) => {
          bridge
            .listen(
              RelayEvents.ready,
              (payload) => {
                if ((payload as { windowId?: string } | null)?.windowId === id) resolve();
              },
              { kind: "window", label: id },
            )
            .then((u) => (unlistenReady = u), reject);
        })
      : undefined;

    try {
      const creation = (async () => {
        const created = await shell.createWebviewWindow(creationOptions(id, kind, query));
        if (created.status === "error") throw new Error(created.error);
        const configured = await host.applyAdditionalConfigurationByLabel(id, { ...WINDOW_KINDS[kind].config });
        if (configured.status === "error") {
          logger.error(`Failed to apply additional window {${id}} configuration: ${configured.error}`);
        }
        if (query.devToolsMode === "open-all") void host.openDevtoolsByLabel(id).catch(() => undefined);
      })();
      const connection = frameMode ? this.relayBackground(id) : Promise.resolve();
      const readiness = frameMode ? Promise.all([ready, creation, connection]) : creation;
      await Promise.race([readiness, timedOut]);
    } finally {
      clearTimeout(timer);
      unlistenReady?.();
    }
  }

  private async relayBackground(id: string): Promise<void> {
    const { label, bridge, logger, openBackgroundConnection } = this.deps;
    try {
      if (label !== "main" || !openBackgroundConnection) {
        throw new Error("Should never attempt to create a background connection from a non-main window. This is a bug.");
      }
      const port = await openBackgroundConnection();
      const relay = new WindowRelay(port, "main", id, RelayEvents.fromWebview, RelayEvents.fromWorker, bridge, logger);
      await relay.start();
      this.relays.get(id)?.dispose();
      this.relays.set(id, relay);
    } catch (e) {
      logger.error(`Error creating background connection: ${e instanceof Error ? e.message : String(e)}`);
      throw e;
    }
  }
}
