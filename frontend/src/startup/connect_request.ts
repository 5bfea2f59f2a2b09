// The request with which each window's page connects to its background realm.

import { BackendEnvironment, Feature } from "./query";

export type Client = "mac" | "windows";

export interface ConnectRequest {
  windowId: string;
  groupId: string;
  hostPort: MessagePort | null;
  connectorPort: MessagePort | null;
  client: Client;
  clientVersion: string;
  vundSource: "connector";
  backendEnvironment: BackendEnvironment;
  authentication: { source: "connector" };
  features: Feature[];
  plugins: string[];
  verbose: boolean;
  backgroundWorkerPort: MessagePort | null;
}

export const WINDOW_GROUP = "window-group";

export function clientFor(platform: string): Client {
  return platform === "macos" ? "mac" : "windows";
}

export function pluginList(features: readonly Feature[]): string[] {
  const plugins = ["always-available-assistant", "throttling-monitoring"];
  if (features.includes("PluginHostTextDecoration")) plugins.push("host-text-decoration");
  else if (features.includes("PluginVundTextDecoration")) plugins.push("vund-text-decoration");
  if (features.includes("PluginVundInlineCard")) plugins.push("vund-inline-card");
  return plugins;
}

export function connectRequest(fields: {
  label: string;
  platform: string;
  backendEnvironment: BackendEnvironment;
  features: Feature[];
  hostPort: MessagePort | null;
  connectorPort: MessagePort | null;
  backgroundWorkerPort: MessagePort | null;
}): ConnectRequest {
  const client = clientFor(fields.platform);
  return {
    windowId: fields.label,
    groupId: WINDOW_GROUP,
    hostPort: fields.hostPort,
    connectorPort: fields.connectorPort,
    client,
    clientVersion: client === "mac" ? "42.0.0.0" : "1.0.0",
    vundSource: "connector",
    backendEnvironment: fields.backendEnvironment,
    authentication: { source: "connector" },
    features: [...fields.features],
    plugins: pluginList(fields.features),
    verbose: false,
    backgroundWorkerPort: fields.backgroundWorkerPort,
  };
}
