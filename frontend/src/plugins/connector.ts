// "connector": the companion protocol over the connector port.

import { Plugin } from "./types";
import { Connector } from "../connector/connector";
import type { WindowManagementApi } from "./window_management";

export interface ConnectorApi {
  attach(port: MessagePort): Connector;
}

export const ASSISTANT_APP = { name: "assistant", displayName: "Assistant" };

export const plugin: Plugin = {
  start(context) {
    const api: ConnectorApi = {
      attach: (port) =>
        new Connector(port, context.logger, {
          openAssistant: async () => {
            const windows = await context.use<WindowManagementApi>("window-management");
            const r = await windows.openApp(ASSISTANT_APP, { kind: "popup" });
            if (r.status === "error") throw new Error(r.error);
          },
          inspectWindow: async (name) => {
            const windows = await context.use<WindowManagementApi>("window-management");
            await windows.inspect(name);
          },
        }),
    };
    context.provide(api);
  },
};
