// "ui": renders the app placed in this window into the element "app". Placing an app names the
// window, applies the app's window settings, starts the app in a host of its own and shows the
// window; disposing it hides the window. When the app's host aborts (the app crashed) or the
// page loses its background connection, the app is disposed and the window hidden.

import { Plugin, WindowRealm } from "./types";
import type { AppSettings } from "../adapter/adapter";
import { EMPTY_APP_NAME } from "../windows/pool";
import { fitWindowToContent } from "../adapter/fit_content";
import { host } from "../host/commands";
import { Logger } from "../host/log";
import { AppHost, appRenderer } from "./apps";

interface PlaceApp {
  name: string;
  displayName: string;
  settings?: AppSettings;
  // The app sizes the window to its content.
  fitContent?: boolean;
}

export const CRASH_MESSAGE = "Application crashed. Hiding the window...";

// The app shown in the window, if any.
class PlacedApp {
  private readonly controller = new AbortController();
  private stopFitting: (() => void) | undefined;

  constructor(
    readonly app: PlaceApp,
    private readonly root: HTMLElement,
    private readonly realm: WindowRealm,
    private readonly logger: Logger,
    private readonly crashed: (reason: unknown) => void,
  ) {}

  get signal(): AbortSignal {
    return this.controller.signal;
  }

  start(): void {
    const renderer = appRenderer(this.app.name);
    this.root.replaceChildren();
    if (this.app.fitContent) this.fitContent(true);
    if (!renderer) {
      const main = document.createElement("main");
      main.dataset.app = this.app.name;
      main.textContent = this.app.displayName;
      this.root.appendChild(main);
      return;
    }
    const host: AppHost = {
      name: this.app.name,
      displayName: this.app.displayName,
      root: this.root,
      adapter: this.realm.adapter,
      logger: this.logger.child(this.app.name),
      signal: this.controller.signal,
      abort: (reason) => this.crash(reason),
      fitContent: (on) => this.fitContent(on),
    };
    try {
      void Promise.resolve(renderer(host)).catch((e) => this.crash(e));
    } catch (e) {
      this.crash(e);
    }
  }

  fitContent(on: boolean): void {
    this.stopFitting?.();
    this.stopFitting = on
      ? fitWindowToContent(this.root, (size) => this.realm.adapter.updateWindowSize(size), this.logger)
      : undefined;
  }

  private crash(reason: unknown): void {
    if (this.controller.signal.aborted) return;
    this.crashed(reason);
  }

  dispose(): void {
    this.fitContent(false);
    this.controller.abort();
    this.root.replaceChildren();
  }
}

export const plugin: Plugin = {
  start(context) {
    const realm = context.realm;
    if (realm.kind !== "window") return;
    const adapter = realm.adapter;
    const view = () => document.getElementById("app");
    let windowName = EMPTY_APP_NAME;
    let placed: PlacedApp | undefined;
    // What the app host learns of the desktop: the pointer's monitor once, the Dock with each app.
    const page = document.documentElement;
    void host.getPointerMonitor().then((r) => {
      if (r.status === "error") context.logger.error("Failed to read the pointer's monitor", r.error);
      else page.dataset.pointerMonitor = JSON.stringify(r.data);
    });
    adapter.onReport((report) => {
      if (report.type === "pointerMonitorChanged") page.dataset.pointerMonitor = JSON.stringify(report.monitor);
      if (report.type === "dockPositionChanged") page.dataset.dockPosition = report.position;
    });
    const disposeApp = async () => {
      placed?.dispose();
      placed = undefined;
      windowName = EMPTY_APP_NAME;
      await adapter.hideWindow();
    };
    const hideAfter = (message: string, level: "warn" | "error", reason?: unknown) => {
      if (reason === undefined) context.logger[level](message);
      else context.logger[level](message, reason);
      disposeApp().catch(() => undefined);
    };
    realm.onBackgroundLost(() => disposeApp().catch(() => undefined));
    realm.serve({
      placeApp: async (app: PlaceApp) => {
        void host.getDockPosition().then((r) => {
          if (r.status === "ok") page.dataset.dockPosition = r.data;
          else context.logger.error("Failed to read the Dock's position", r.error);
        });
        windowName = app.name;
        location.hash = `#appName=${app.name}`;
        adapter.updateWindow(app.displayName);
        await adapter.applyAppSettings(app.settings ?? {});
        placed?.dispose();
        placed = undefined;
        const root = view();
        if (root) {
          const next: PlacedApp = new PlacedApp(app, root, realm, context.logger, (reason) => {
            if (placed === next) hideAfter(CRASH_MESSAGE, "error", reason);
          });
          placed = next;
          next.start();
        }
        await adapter.showWindow();
      },
      disposeApp,
    });
    context.provide({ name: () => windowName });
  },
};
