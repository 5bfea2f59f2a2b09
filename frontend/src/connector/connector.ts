// The connector: the background realm's end of the companion protocol, over the connector port
// that the main window's relay feeds. It answers the clients' requests (the handshake among them)
// and sends its own requests to them.

import { HANDSHAKE_ANSWER, PROTOCOL_VERSION, ClientAction, ConnectorAction, clientTypes } from "./vocabulary";
import { unsupportedProtocolVersion, ErrorObject } from "../rpc/errors";
import { Operations, RpcEndpoint } from "../rpc/endpoint";
import { IdGenerator } from "../rpc/ids";
import { Logger } from "../host/log";
import { LruMap } from "../util/lru";
import { PortLike } from "../util/ports";
import { Result } from "../util/result";
import { textOf } from "../util/text";

export const MAX_DOCUMENTS = 10;
export const MAX_APPLICATION_CONTEXTS = 50;

export interface ClientSettings {
  clientType: string;
  clientVersion: string;
  features: string[];
  renderers: Record<string, unknown>;
  configs: Record<string, unknown>;
}

export interface ClientInformation {
  clientType: string;
  version: string;
  containerId: string;
}

export interface ConnectorHooks {
  // The product asks for its assistant's window.
  openAssistant?(): Promise<void> | void;
  // Opens the developer tools of the window with that name.
  inspectWindow?(name: string): Promise<void> | void;
}

export const INSPECTED_WINDOW = "always_available_assistant_notch";

interface Document {
  vundSessions: Set<string>;
  socket: boolean;
}

const asObject = (data: unknown): Record<string, any> =>
  typeof data === "object" && data !== null ? (data as Record<string, any>) : {};

export class Connector {
  readonly endpoint: RpcEndpoint;
  settings: ClientSettings = {
    clientType: "extension_windows",
    clientVersion: "1.0.0",
    features: [],
    renderers: {},
    configs: {},
  };
  information: ClientInformation | null = null;
  private handshakeDone = false;
  private handshakeWaiters: Array<() => void> = [];
  private readonly documents = new LruMap<string, Document>(MAX_DOCUMENTS);
  private readonly contexts = new LruMap<string, Record<string, unknown>>(MAX_APPLICATION_CONTEXTS);
  focusedDocument: string | null = null;

  constructor(
    port: PortLike,
    private readonly logger: Logger,
    private readonly hooks: ConnectorHooks = {},
    ids?: IdGenerator,
  ) {
    this.endpoint = new RpcEndpoint(port, this.operations(), { logger, ids });
  }

  get handshakeComplete(): boolean {
    return this.handshakeDone;
  }

  // A request to the client; access-token requests wait for the handshake.
  async request(action: ClientAction, data?: unknown): Promise<Result<unknown, ErrorObject>> {
    if (action === "getAccessToken" && !this.handshakeDone) {
      await new Promise<void>((resolve) => this.handshakeWaiters.push(resolve));
    }
    return this.endpoint.request(action, data);
  }

  shutdown(): void {
    this.endpoint.dispose();
  }

  private handshake(data: unknown): unknown {
    const request = asObject(data);
    const options = asObject(request.options);
    const vund = asObject(options.vundOptions);
    const types = clientTypes(request.client);
    this.settings = {
      clientType: types.service,
      clientVersion: textOf(request.version ?? ""),
      features: Array.isArray(vund.clientSupports) ? vund.clientSupports.map((f) => textOf(f)) : [],
      renderers: asObject(vund.sduiRenderers),
      configs: asObject(vund.clientConfigs),
    };
    this.information = {
      clientType: types.information,
      version: textOf(request.version ?? ""),
      containerId: textOf(request.containerId ?? ""),
    };
    if (request.protocolVersion !== PROTOCOL_VERSION) {
      throw unsupportedProtocolVersion(request.protocolVersion, PROTOCOL_VERSION);
    }
    this.handshakeDone = true;
    for (const wake of this.handshakeWaiters.splice(0)) wake();
    return { ...HANDSHAKE_ANSWER, options: {} };
  }

  private document(data: unknown): Document {
    const id = asObject(data).documentID;
    const document = typeof id === "string" ? this.documents.get(id) : undefined;
    if (!document) throw new Error("Document not found");
    return document;
  }

  private context(data: unknown): Record<string, unknown> {
    const id = asObject(data).applicationContextId;
    const context = typeof id === "string" ? this.contexts.get(id) : undefined;
    if (!context) throw new Error("Application context not found");
    return context;
  }

  private operations(): Operations {
    const documentOp = (data: unknown) => {
      this.document(data);
    };
    const contextOp = (data: unknown) => {
      this.context(data);
    };
    const socketOp = (data: unknown) => {
      if (!this.document(data).socket) throw new Error("No socket found");
    };
    const nothing = () => undefined;
    const table: Record<ConnectorAction, (data: unknown) => unknown> = {
      handshake: (data) => this.handshake(data),
      echo: (data) => data,
      cancel: nothing,
      documentDidFocus: (data) => {
        const id = data === null ? null : asObject(data).documentID;
        if (typeof id !== "string") {
          this.focusedDocument = null;
          return;
        }
        if (!this.documents.has(id)) this.documents.set(id, { vundSessions: new Set(), socket: false });
        else this.documents.get(id);
        this.focusedDocument = id;
      },
      documentDidDestroy: (data) => {
        this.document(data);
        const id = asObject(data).documentID as string;
        this.documents.delete(id);
        if (this.focusedDocument === id) this.focusedDocument = null;
      },
      documentGeometryWillChange: documentOp,
      documentGeometryDidChange: documentOp,
      documentTextDidChange: documentOp,
      documentSelectedTextRangesDidChange: documentOp,
      documentRevisionStateDidChange: documentOp,
      applicationContextDidCreate: (data) => {
        const id = asObject(data).applicationContextId;
        if (typeof id !== "string") throw new Error("Application context not found");
        this.contexts.set(id, asObject(data));
      },
      applicationContextDidFocus: contextOp,
      applicationContextDidChange: (data) => {
        Object.assign(this.context(data), asObject(data));
      },
      applicationContextDidDestroy: (data) => {
        this.context(data);
        this.contexts.delete(asObject(data).applicationContextId as string);
      },
      applicationContextSelectedTextDidChange: contextOp,
      vundConnected: (data) => {
        const session = asObject(data).sessionId;
        const document = this.document(data);
        if (typeof session === "string") document.vundSessions.add(session);
      },
      vundDisconnected: (data) => {
        const session = asObject(data).sessionId;
        this.document(data).vundSessions.delete(textOf(session));
      },
      vundMessageReceived: documentOp,
      vundAlertRemoved: (data) => {
        const document = this.document(data);
        if (!document.vundSessions.has(textOf(asObject(data).sessionId))) throw new Error("Unknown VUND session ID");
      },
      vundTextRevision: nothing,
      vundWebSocketCreate: (data) => {
        this.document(data).socket = true;
      },
      vundWebSocketConnect: socketOp,
      vundWebSocketSend: socketOp,
      vundWebSocketClose: (data) => {
        socketOp(data);
        this.document(data).socket = false;
      },
      authenticationDidChange: nothing,
      extensionDidActivate: nothing,
      setTextDecorationVisibility: nothing,
      setInlineCardState: nothing,
      nativeSettingUpdated: nothing,
      errorStateDidUpdate: nothing,
      openAssistant: async () => {
        await this.hooks.openAssistant?.();
      },
      inspectCommandInvoked: async () => {
        await this.hooks.inspectWindow?.(INSPECTED_WINDOW);
      },
      hideCard: nothing,
      showCard: () => {
        throw new Error("Card support not yet implemented");
      },
    };
    return table;
  }
}
