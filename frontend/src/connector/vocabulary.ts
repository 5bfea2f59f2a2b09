// The companion protocol's vocabulary, as the connector and the clients use it.

export const PROTOCOL_VERSION = 0;

export const HANDSHAKE_ANSWER = { client: "Pellory", version: "2.9.1", protocolVersion: PROTOCOL_VERSION } as const;

// Operations that clients may request of the connector.
export const CONNECTOR_ACTIONS = [
  "handshake",
  "echo",
  "cancel",
  "documentDidFocus",
  "documentDidDestroy",
  "documentGeometryWillChange",
  "documentGeometryDidChange",
  "documentTextDidChange",
  "documentSelectedTextRangesDidChange",
  "documentRevisionStateDidChange",
  "applicationContextDidCreate",
  "applicationContextDidFocus",
  "applicationContextDidChange",
  "applicationContextDidDestroy",
  "applicationContextSelectedTextDidChange",
  "vundConnected",
  "vundDisconnected",
  "vundMessageReceived",
  "vundAlertRemoved",
  "vundTextRevision",
  "vundWebSocketCreate",
  "vundWebSocketConnect",
  "vundWebSocketSend",
  "vundWebSocketClose",
  "authenticationDidChange",
  "extensionDidActivate",
  "setTextDecorationVisibility",
  "setInlineCardState",
  "nativeSettingUpdated",
  "errorStateDidUpdate",
  "openAssistant",
  "inspectCommandInvoked",
  "hideCard",
  "showCard",
] as const;
export type ConnectorAction = (typeof CONNECTOR_ACTIONS)[number];

// Operations that the connector requests of a client.
export const CLIENT_ACTIONS = [
  "getDocumentText",
  "applyDocumentTextChange",
  "setDocumentSelectedTextRanges",
  "getDocumentGeometry",
  "getBoundingBoxesForTextRanges",
  "getDocumentRevisionState",
  "getApplicationContext",
  "listApplicationContexts",
  "sendVundMessage",
  "vundWebSocketOpened",
  "vundWebSocketClosed",
  "vundWebSocketMessage",
  "vundWebSocketError",
  "makeExperimentationRequest",
  "applyAlerts",
  "openTessmere",
  "upgradeToPremium",
  "handleTextDecorationInteraction",
  "openSettingsDialog",
  "showContextMenu",
  "requestUserPermissions",
  "documentErrorStateAction",
  "openLegacyAssistant",
  "getAccessToken",
] as const;
export type ClientAction = (typeof CLIENT_ACTIONS)[number];

// A client's name in its handshake: its type for the checking service and for client information.
export function clientTypes(client: unknown): { service: string; information: string } {
  switch (client) {
    case "windows":
    case "windowsExtension":
      return { service: "extension_windows", information: "windowsExtension" };
    case "macExtension":
      return { service: "extension_mac", information: "macExtension" };
    case "extension-chrome":
      return { service: "extension_chrome", information: "chromeExt" };
    case "extension-firefox":
      return { service: "extension_firefox", information: "firefoxExt" };
    case "extension-safari":
      return { service: "extension_safari", information: "safariExt" };
    case "extension-edge":
      return { service: "extension_chromium_edge", information: "chromiumEdgeExt" };
    default:
      return { service: "unknown", information: "unknown" };
  }
}
