import { test } from "node:test";
import assert from "node:assert/strict";
import { Connector } from "../src/connector/connector";
import { IdGenerator } from "../src/rpc/ids";
import { rootLogger } from "../src/host/log";
import { settleMany } from "./support";

function harness(hooks = {}) {
  const { port1, port2 } = new MessageChannel();
  const connector = new Connector(port1, rootLogger, hooks, new IdGenerator(() => "c"));
  const received: any[] = [];
  port2.addEventListener("message", (e) => received.push(e.data));
  port2.start();
  let n = 0;
  const ask = async (action: string, data?: unknown) => {
    const id = `client-${++n}`;
    port2.postMessage({ id, type: "request", action, data });
    await settleMany(8);
    const response = received.find((m) => m.id === id);
    assert.ok(response, `no response to ${action}`);
    assert.equal(response.action, action);
    return response.data;
  };
  return { connector, ask, received, close: () => (connector.endpoint.close(), port2.close()) };
}

const handshake = (protocolVersion: number, client = "extension-safari") => ({
  client,
  version: "8.1",
  protocolVersion,
  containerId: "box",
  options: { nonce: "n", vundOptions: { clientSupports: ["a"], sduiRenderers: { r: 1 } } },
});

test("the handshake answers the product's name and version, or the protocol-version error", async () => {
  const h = harness();
  assert.deepEqual(await h.ask("handshake", handshake(1)), {
    status: "failure",
    data: {
      name: "UnsupportedProtocolVersionException",
      message: "Unsupported protocol version",
      protocolVersion: 1,
      expectedProtocolVersion: 0,
    },
  });
  assert.equal(h.connector.handshakeComplete, false);
  assert.equal(h.connector.settings.clientType, "extension_safari", "settings are recorded in every case");
  assert.deepEqual(await h.ask("handshake", handshake(0)), {
    status: "success",
    data: { client: "Pellory", version: "2.9.1", protocolVersion: 0, options: {} },
  });
  assert.equal(h.connector.handshakeComplete, true);
  assert.deepEqual(h.connector.settings, {
    clientType: "extension_safari",
    clientVersion: "8.1",
    features: ["a"],
    renderers: { r: 1 },
    configs: {},
  });
  assert.deepEqual(h.connector.information, { clientType: "safariExt", version: "8.1", containerId: "box" });
  h.close();
});

test("a handshake whose members String() cannot write is answered, and records them as their kind", async (t) => {
  const h = harness();
  t.after(h.close);
  const odd = {
    ...handshake(0),
    version: { toString: 0 },
    options: { vundOptions: { clientSupports: [[{ toString: 0 }]] } },
  };
  assert.equal((await h.ask("handshake", odd)).status, "success");
  assert.equal(h.connector.settings.clientVersion, "[object Object]");
  assert.deepEqual(h.connector.settings.features, ["[object Array]"]);
});

test("operations on documents, contexts and sockets fail with their texts until they are held", async () => {
  const h = harness();
  const failure = (message: string) => ({ status: "failure", message });
  const cases: Array<[string, unknown, unknown]> = [
    ["documentTextDidChange", { documentID: "d1", revision: 1 }, failure("Document not found")],
    ["documentDidFocus", { documentID: "d1" }, { status: "success" }],
    ["documentTextDidChange", { documentID: "d1", revision: 1 }, { status: "success" }],
    ["vundAlertRemoved", { documentID: "d1", sessionId: "s" }, failure("Unknown VUND session ID")],
    ["vundConnected", { documentID: "d1", sessionId: "s" }, { status: "success" }],
    ["vundAlertRemoved", { documentID: "d1", sessionId: "s" }, { status: "success" }],
    ["vundWebSocketSend", { documentID: "d1" }, failure("No socket found")],
    ["vundWebSocketCreate", { documentID: "d1" }, { status: "success" }],
    ["vundWebSocketSend", { documentID: "d1" }, { status: "success" }],
    ["applicationContextDidFocus", { applicationContextId: "a" }, failure("Application context not found")],
    ["applicationContextDidCreate", { applicationContextId: "a" }, { status: "success" }],
    ["applicationContextDidFocus", { applicationContextId: "a" }, { status: "success" }],
    ["documentDidFocus", null, { status: "success" }],
    ["showCard", {}, failure("Card support not yet implemented")],
    ["echo", { x: [1] }, { status: "success", data: { x: [1] } }],
  ];
  for (const [action, data, expected] of cases) {
    const answer = await h.ask(action, data);
    const shaped = answer.status === "failure" ? { status: "failure", message: answer.data.message } : answer;
    assert.deepEqual(shaped, expected, `${action} ${JSON.stringify(data)}`);
  }
  h.close();
});

test("the connector holds at most ten documents, dropping the least recently used", async () => {
  const h = harness();
  for (let i = 0; i < 11; i++) await h.ask("documentDidFocus", { documentID: `d${i}` });
  assert.equal((await h.ask("documentDidDestroy", { documentID: "d0" })).data.message, "Document not found");
  assert.equal((await h.ask("documentDidDestroy", { documentID: "d1" })).status, "success");
  h.close();
});

test("the connector's own requests count from 1 and access-token requests wait for the handshake", async () => {
  const h = harness();
  void h.connector.request("getDocumentText", { documentID: "d" });
  void h.connector.request("getAccessToken");
  await settleMany(8);
  assert.deepEqual(
    h.received.filter((m) => m.type === "request").map((m) => [m.id, m.action]),
    [["c-1", "getDocumentText"]],
  );
  await h.ask("handshake", handshake(0));
  await settleMany(8);
  assert.deepEqual(
    h.received.filter((m) => m.type === "request").map((m) => [m.id, m.action]),
    [
      ["c-1", "getDocumentText"],
      ["c-2", "getAccessToken"],
    ],
  );
  h.close();
});
