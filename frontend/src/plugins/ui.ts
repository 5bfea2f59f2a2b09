// "ui": renders the app placed in this window into the element "app". Placing an app names the
// window, applies the app's window settings and shows it; disposing it hides the window.

import { Plugin } from "./types";
import type { AppSettings } from "../adapter/adapter";
import { EMPTY_APP_NAME } from "../windows/pool";
import { fitWindowToContent } from "../adapter/fit_content";
import { host } from "../host/commands";

interface PlaceApp {
  name: string;
  displayName: string;
  settings?: AppSettings;
  // The app sizes the window to its content.
  fitContent?: boolean;
}

export const plugin: Plugin = {
  start(context) {
    const realm = context.realm;
    if (realm.kind !== "window") return;
    const adapter = realm.adapter;
    const view = () => document.getElementById("app");
    let windowName = EMPTY_APP_NAME;
    let stopFitting: (() => void) | undefined;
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
        const root = view();
        if (root) {
          root.replaceChildren();
          const main = document.createElement("main");
          main.dataset.app = app.name;
          main.textContent = app.displayName;
          root.appendChild(main);
          stopFitting?.();
          stopFitting = app.fitContent
            ? fitWindowToContent(root, (size) => adapter.updateWindowSize(size), context.logger)
            : undefined;
        }
        await adapter.showWindow();
      },
      disposeApp: async () => {
        stopFitting?.();
        stopFitting = undefined;
        view()?.replaceChildren();
        windowName = EMPTY_APP_NAME;
        await adapter.hideWindow();
      },
    });
    context.provide({ name: () => windowName });
  },
};
