// What a window that the main window creates is told: its address and its creation options.

import { StartupQuery } from "../startup/query";
import { WINDOW_KINDS, WindowKind } from "./kinds";

export const PAGE_ORIGIN = "vellorane://localhost";

// The created window inherits the main window's choices, its backend environment included; an
// empty feature list is left out.
export function windowAddress(label: string, query: StartupQuery): string {
  const parts = [
    ["id", label],
    ["backgroundWorkerMode", query.backgroundWorkerMode],
    ["backendEnvironment", query.backendEnvironmentName],
    ["devToolsMode", query.devToolsMode],
  ];
  if (query.features.length > 0) parts.push(["features", query.features.join(",")]);
  const search = parts.map(([k, v]) => `${k}=${v}`).join("&");
  return `${PAGE_ORIGIN}/index.html?${search}`;
}

export function creationOptions(label: string, kind: WindowKind, query: StartupQuery): Record<string, unknown> {
  return {
    label,
    url: windowAddress(label, query),
    title: `Webview ${label}`,
    width: 0,
    height: 0,
    x: 0,
    y: 0,
    transparent: true,
    decorations: false,
    resizable: false,
    shadow: false,
    visible: false,
    acceptFirstMouse: true,
    devtools: query.devToolsMode !== "disable",
    skipTaskbar: WINDOW_KINDS[kind].skipTaskbar,
    visibleOnAllWorkspaces: WINDOW_KINDS[kind].visibleOnAllWorkspaces,
  };
}
