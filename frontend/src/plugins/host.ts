// Loads and starts the product's plugins on demand, once per realm.

import { Logger } from "../host/log";
import { Plugin, PluginContext, BackgroundRealm, WindowRealm } from "./types";

const EMPTY_PLUGINS = [
  "authentication",
  "always-available-assistant",
  "throttling-monitoring",
  "host-text-decoration",
  "vund-text-decoration",
  "vund-inline-card",
  "application-context",
  "client-information",
  "devtools",
  "document-session",
  "experimentation",
  "inline-card",
  "monitoring",
  "sdui",
  "suggestion",
  "text-decoration",
  "user",
  "vund",
  "vund-suggestion",
  "demo-spanish-vocab",
  "demo-window",
] as const;

const loaders: Record<string, () => Promise<Plugin>> = {
  "window-management": () => import("./window_management").then((m) => m.plugin),
  "document-group": () => import("./document_group").then((m) => m.plugin),
  connector: () => import("./connector").then((m) => m.plugin),
  ui: () => import("./ui").then((m) => m.plugin),
};
for (const id of EMPTY_PLUGINS) loaders[id] = () => import("./empty").then((m) => m.emptyPlugin(id));

export const PLUGIN_IDS: readonly string[] = Object.keys(loaders);

export class PluginHost {
  private readonly started = new Map<string, Promise<void>>();
  private readonly apis = new Map<string, unknown>();
  private readonly apiWaiters = new Map<string, Array<(api: unknown) => void>>();

  constructor(
    private readonly realm: BackgroundRealm | WindowRealm,
    private readonly logger: Logger,
  ) {}

  // Starts a plugin, once; a second call waits for the first start.
  start(id: string): Promise<void> {
    let started = this.started.get(id);
    if (!started) {
      started = this.load(id);
      this.started.set(id, started);
    }
    return started;
  }

  async startAll(ids: readonly string[]): Promise<void> {
    await Promise.all(ids.map((id) => this.start(id)));
  }

  private async load(id: string): Promise<void> {
    const loader = loaders[id];
    if (!loader) {
      this.logger.error(`Unknown plugin: ${id}`);
      return;
    }
    const logger = this.logger.child(id);
    try {
      const plugin = await loader();
      const context: PluginContext = {
        id,
        realm: this.realm,
        logger,
        provide: (api) => this.provide(id, api),
        use: <T>(other: string) => this.use<T>(other),
      };
      await plugin.start(context);
      logger.verbose(`Plugin ${id} started`);
    } catch (e) {
      logger.error(`Plugin ${id} failed to start`, e);
    }
  }

  private provide(id: string, api: unknown): void {
    this.apis.set(id, api);
    for (const wake of this.apiWaiters.get(id) ?? []) wake(api);
    this.apiWaiters.delete(id);
  }

  private async use<T>(id: string): Promise<T> {
    if (this.apis.has(id)) return this.apis.get(id) as T;
    void this.start(id);
    return new Promise<T>((resolve) => {
      const list = this.apiWaiters.get(id) ?? [];
      list.push((api) => resolve(api as T));
      this.apiWaiters.set(id, list);
    });
  }
}
