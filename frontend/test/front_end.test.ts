// The main window's page, its background realm and a created window, put together as the page
// start puts them together, with the shell played by a fake bridge.

import { test } from "node:test";
import assert from "node:assert/strict";
import { Background } from "../src/background/realm";
import { ConnectorRelay } from "../src/connector/relay";
import { WindowHostAdapter } from "../src/adapter/adapter";
import { WindowCreator } from "../src/windows/create";
import { RpcEndpoint } from "../src/rpc/endpoint";
import { connectRequest } from "../src/startup/connect_request";
import { readQuery } from "../src/startup/query";
import { host, HostEvents } from "../src/host/commands";
import { rootLogger } from "../src/host/log";
import { FakeBridge, settleMany, trackChannels } from "./support";

async function until(what: string, check: () => boolean): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await settleMany(2);
  }
  assert.fail(`never happened: ${what}`);
}

test("a companion client's handshake and requests reach the connector, and windows are made for its apps", async (t) => {
  // The heartbeat's interval would keep the test process alive.
  t.mock.timers.enable({ apis: ["setInterval"] });
  const channels = trackChannels();
  const bridge = new FakeBridge("main").install();
  const query = readQuery("backgroundWorkerMode=shared-worker&backendEnvironment=qa&devToolsMode=disable", () => undefined);

  // The host's queue of client messages, answered one per poll.
  const inbox: string[] = [];
  let wake: (() => void) | undefined;
  bridge.answers.get_message_for_webview = async () => {
    while (inbox.length === 0) await new Promise<void>((r) => (wake = r));
    return inbox.shift();
  };
  const send = (m: unknown) => {
    inbox.push(JSON.stringify(m));
    wake?.();
  };
  const sentToClients = () =>
    bridge.emitted.filter((e) => e.event === HostEvents.messageForTcpSocket).map((e) => JSON.parse(e.payload as string));

  const background = new Background(rootLogger);
  const placed: unknown[] = [];
  const windowPages: RpcEndpoint[] = [];
  // A created window's page connects to the background as soon as the shell makes it.
  bridge.answers["plugin:webview|create_webview_window"] = (args) => {
    const label = (args as { options: { label: string } }).options.label;
    queueMicrotask(async () => {
      const port = new MessageChannel();
      background.serve(port.port2);
      const page = new RpcEndpoint(port.port1, { placeApp: (app: unknown) => void placed.push(app), ping: () => undefined });
      windowPages.push(page);
      const adapterChannel = new MessageChannel();
      new WindowHostAdapter(label, "macos", rootLogger).serve(adapterChannel.port1);
      const { backgroundWorkerPort: _, ...request } = connectRequest({
        label,
        platform: "macos",
        backendEnvironment: query.backendEnvironment,
        features: [],
        hostPort: adapterChannel.port2,
        connectorPort: null,
        backgroundWorkerPort: null,
      });
      await page.request("connect", request, { transfer: [adapterChannel.port2] });
    });
    return null;
  };

  // The main window: adapter with window creation, connector relay, connection to the background.
  const creator = new WindowCreator({ label: "main", query, bridge, logger: rootLogger });
  const adapter = new WindowHostAdapter("main", "macos", rootLogger, { createWindow: (r: any) => creator.create(r) });
  const hostChannel = new MessageChannel();
  adapter.serve(hostChannel.port1);
  const connector = new MessageChannel();
  const relay = new ConnectorRelay(
    connector.port1,
    {
      getMessageForWebview: (workerId) => host.getMessageForWebview(workerId),
      emitMessageForTcpSocket: (text) => bridge.emit(HostEvents.messageForTcpSocket, text),
      sleep: async () => undefined,
    },
    rootLogger,
  );
  void relay.poll();
  const backgroundChannel = new MessageChannel();
  background.serve(backgroundChannel.port2);
  const mainPage = new RpcEndpoint(backgroundChannel.port1, {});
  const { backgroundWorkerPort: _, ...request } = connectRequest({
    label: "main",
    platform: "macos",
    backendEnvironment: query.backendEnvironment,
    features: [],
    hostPort: hostChannel.port2,
    connectorPort: connector.port2,
    backgroundWorkerPort: null,
  });
  const connected = await mainPage.request("connect", request, { transfer: [hostChannel.port2, connector.port2] });
  // Without Web Locks the background holds no lock for the window, and says so.
  assert.deepEqual(connected, { status: "ok", data: { backgroundLock: false } });

  send({
    id: "h-1",
    type: "request",
    action: "handshake",
    data: { client: "extension-chrome", version: "1", protocolVersion: 0, containerId: "c", options: { nonce: "n" } },
  });
  send({ id: "h-2", type: "request", action: "noSuchThing", data: {} });
  await until("two answers", () => sentToClients().length >= 2);
  assert.deepEqual(sentToClients(), [
    {
      id: "h-1",
      type: "response",
      action: "handshake",
      data: { status: "success", data: { client: "Pellory", version: "2.9.1", protocolVersion: 0, options: {} } },
    },
    {
      id: "h-2",
      type: "response",
      action: "noSuchThing",
      data: { status: "failure", data: { name: "UnknownRPCActionException", message: "Unknown action: noSuchThing" } },
    },
  ]);

  // The client asks for the assistant: the main window creates a popup and the app is placed in it.
  send({ id: "h-3", type: "request", action: "openAssistant", data: {} });
  await until("the assistant's answer", () => sentToClients().length >= 3);
  assert.deepEqual(sentToClients()[2], { id: "h-3", type: "response", action: "openAssistant", data: { status: "success" } });
  const create = bridge.calls.find((c) => c.command === "plugin:webview|create_webview_window");
  const options = (create?.args as { options: Record<string, unknown> }).options;
  assert.match(String(options.label), /^w-[0-9a-f-]{36}$/);
  assert.equal(
    options.url,
    `vellorane://localhost/index.html?id=${options.label}&backgroundWorkerMode=shared-worker&backendEnvironment=qa&devToolsMode=disable`,
  );
  assert.equal(options.visibleOnAllWorkspaces, true);
  assert.deepEqual(
    bridge.calls.find((c) => c.command === "webview_window_apply_additional_configuration_by_label")?.args,
    {
      label: options.label,
      config: {
        prevents_activation: true,
        allows_cursor_interaction_when_inactive: true,
        hides_when_application_deactivates: false,
        focus_policy: "keyOnly",
      },
    },
  );
  assert.deepEqual(placed, [{ name: "assistant", displayName: "Assistant", settings: { resizable: false } }]);

  relay.dispose();
  channels.closeAll();
});
