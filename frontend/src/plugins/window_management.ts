// "window-management": in the background it owns the window group, the pool of windows and their
// heartbeat, and asks the main window to create windows; in a window it answers the background's
// pings and watches that they keep coming.

import { Plugin, PluginContext, BackgroundRealm, WindowRealm } from "./types";
import { AppRequest, HEARTBEAT_CHECK_MS, HeartbeatWatch, WindowPool } from "../windows/pool";
import { ok } from "../util/result";
import { toErrorObject } from "../rpc/errors";

export interface WindowManagementApi {
  openApp(app: AppRequest, injectionOptions: Record<string, unknown>): ReturnType<WindowPool["openApp"]>;
  disposeApp(id: string): Promise<void>;
  // Asks the main window's adapter to open a window's developer tools.
  inspect(name: string): Promise<void>;
}

function startInBackground(context: PluginContext, realm: BackgroundRealm): void {
  const names = new Map<string, string>();
  const main = () => realm.metadata()?.host ?? null;
  const pool = new WindowPool({
    logger: context.logger,
    createWindow: async (id, injectionOptions) => {
      const host = main();
      if (!host) return { status: "error", error: toErrorObject(new Error("The main window is not connected")) };
      return host.request("createWindow", { id, injectionOptions });
    },
    customInjection: async () => {
      const r = await main()?.request("isCustomInjection");
      return r?.status === "ok" && r.data === true;
    },
  });
  realm.onConnect((connection) => {
    const id = connection.request.windowId;
    if (id === "main") return;
    pool.windowConnected(id, connection.page);
    void connection.closed.then(() => pool.windowClosed(id));
  });
  const api: WindowManagementApi = {
    openApp: async (app, injectionOptions) => {
      const r = await pool.openApp(app, injectionOptions);
      if (r.status === "ok") names.set(app.name, r.data);
      return r;
    },
    disposeApp: (id) => pool.disposeApp(id),
    inspect: async (name) => {
      const label = names.get(name) ?? name;
      await main()?.request("openDevTools", label);
    },
  };
  context.provide(api);
}

function startInWindow(context: PluginContext, realm: WindowRealm): void {
  const watch = new HeartbeatWatch(context.logger);
  realm.serve({ ping: () => watch.pinged() });
  if (realm.label !== "main") {
    realm.onConnected(() => {
      watch.pinged();
      setInterval(() => watch.check(), HEARTBEAT_CHECK_MS);
    });
  }
  context.provide(ok(null));
}

export const plugin: Plugin = {
  start(context) {
    if (context.realm.kind === "background") startInBackground(context, context.realm);
    else startInWindow(context, context.realm);
  },
};
