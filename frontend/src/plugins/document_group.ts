// "document-group": one group per connector. The first connect request of a group must bring a
// connector port, later ones must not; the group starts the connector on that port.

import { Plugin } from "./types";
import type { ConnectorApi } from "./connector";

export const plugin: Plugin = {
  start(context) {
    const realm = context.realm;
    if (realm.kind !== "background") return;
    const groups = new Set<string>();
    realm.onConnect(async (connection) => {
      const group = connection.request.groupId;
      if (!groups.has(group)) {
        if (!connection.connectorPort) throw new Error(`The first window of group ${group} brought no connector port`);
        groups.add(group);
        const connector = await context.use<ConnectorApi>("connector");
        connector.attach(connection.connectorPort);
        context.logger.verbose(`Document group ${group} started`);
      } else if (connection.connectorPort) {
        throw new Error(`Group ${group} already has a connector`);
      }
    });
    context.provide({ groups });
  },
};
