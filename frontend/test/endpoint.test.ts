import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { RpcEndpoint } from "../src/rpc/endpoint";
import { IdGenerator } from "../src/rpc/ids";
import { KindError } from "../src/rpc/errors";
import { captureLogs, settleMany } from "./support";

// The far side of a port: posts raw envelopes and collects what comes back.
function peer(port: MessagePort) {
  const received: any[] = [];
  port.addEventListener("message", (e) => received.push(e.data));
  port.start();
  return { received, post: (m: unknown) => port.postMessage(m) };
}

async function answerTo(ops: Record<string, (d: any) => unknown>, request: unknown, dispose = false) {
  const { port1, port2 } = new MessageChannel();
  const endpoint = new RpcEndpoint(port1, ops);
  if (dispose) endpoint.dispose();
  const far = peer(port2);
  far.post(request);
  await settleMany();
  endpoint.close();
  port2.close();
  return far.received;
}

test("requests are answered with the operation's result or the envelope's error kinds", async () => {
  const ops = {
    echo: (d: unknown) => d,
    cancel: () => undefined,
    plain: () => {
      throw new Error("Document not found");
    },
    kind: () => {
      throw new KindError("UnsupportedProtocolVersionException", "Unsupported protocol version", {
        protocolVersion: 1,
        expectedProtocolVersion: 0,
      });
    },
  };
  const cases = [
    { action: "echo", data: { a: [1, "b"] }, expect: { status: "success", data: { a: [1, "b"] } } },
    { action: "cancel", data: null, expect: { status: "success" } },
    {
      action: "nope",
      data: 1,
      expect: { status: "failure", data: { name: "UnknownRPCActionException", message: "Unknown action: nope" } },
    },
    {
      action: "toString",
      data: 1,
      expect: { status: "failure", data: { name: "UnknownRPCActionException", message: "Unknown action: toString" } },
    },
    {
      action: "kind",
      data: 1,
      expect: {
        status: "failure",
        data: {
          name: "UnsupportedProtocolVersionException",
          message: "Unsupported protocol version",
          protocolVersion: 1,
          expectedProtocolVersion: 0,
        },
      },
    },
  ];
  for (const c of cases) {
    const [response] = await answerTo(ops, { id: "x-7", type: "request", action: c.action, data: c.data });
    assert.deepEqual(response, { id: "x-7", type: "response", action: c.action, data: c.expect }, c.action);
  }
  const [plain] = await answerTo(ops, { id: "x-8", type: "request", action: "plain", data: null });
  assert.equal(plain.data.status, "failure");
  assert.equal(plain.data.data.name, "Error");
  assert.equal(plain.data.data.message, "Document not found");
  assert.equal(typeof plain.data.data.stack, "string");
});

// What the other side sends is never trusted to be writable as text or to fit the port: an action
// or type whose String() throws, and a result nested deeper than the port can carry.
test("messages whose values cannot be written or carried are still answered or logged", async (t) => {
  const logs = captureLogs();
  t.after(logs.stop);
  const unwritable = { toString: 0 };
  const nested = (depth: number): unknown => {
    let value: unknown = [];
    for (let i = 0; i < depth; i++) value = [value];
    return value;
  };
  const ops = { deep: () => nested(50_000) };
  const [unknown] = await answerTo(ops, { id: "x-1", type: "request", action: unwritable, data: 1 });
  assert.deepEqual(unknown, {
    id: "x-1",
    type: "response",
    action: unwritable,
    data: {
      status: "failure",
      data: { name: "UnknownRPCActionException", message: "Unknown action: [object Object]" },
    },
  });
  const [deep] = await answerTo(ops, { id: "x-2", type: "request", action: "deep" });
  assert.equal(deep.id, "x-2");
  assert.equal(deep.data.status, "failure");
  assert.equal(deep.data.data.message, "Maximum call stack size exceeded");
  assert.deepEqual(await answerTo(ops, { id: "x-3", type: unwritable, action: "deep" }), []);
  assert.deepEqual(await answerTo(ops, { id: "x-4", type: "response", action: unwritable }), []);
  assert.deepEqual(logs.texts("warn"), ['Unexpected response with "[object Object]" action.']);
  assert.deepEqual(logs.texts("error"), [
    "Failed to send the response to deep",
    "Unreachable message type: [object Object]",
  ]);
});

test("a disposed endpoint answers ReferenceException", async () => {
  const [response] = await answerTo({ echo: (d: unknown) => d }, { id: "1", type: "request", action: "echo" }, true);
  assert.deepEqual(response.data, {
    status: "failure",
    data: { name: "ReferenceException", message: "Object has been disposed" },
  });
});

test("own requests get ids, match responses by id in any order, and log failures", async () => {
  const logs = captureLogs();
  const { port1, port2 } = new MessageChannel();
  const endpoint = new RpcEndpoint(port1, {}, { ids: new IdGenerator(() => "u") });
  const far = peer(port2);
  const first = endpoint.request("getDocumentText", { documentID: "d" });
  const second = endpoint.request("applyAlerts", {});
  await settleMany();
  assert.deepEqual(
    far.received.map((m) => [m.id, m.type, m.action]),
    [
      ["u-1", "request", "getDocumentText"],
      ["u-2", "request", "applyAlerts"],
    ],
  );
  far.post({ id: "u-2", type: "response", action: "applyAlerts", data: { status: "failure", data: { name: "Error", message: "no" } } });
  far.post({ id: "u-1", type: "response", action: "getDocumentText", data: { status: "success", data: "text" } });
  far.post({ id: "u-9", type: "response", action: "ghost", data: { status: "success" } });
  assert.deepEqual(await first, { status: "ok", data: "text" });
  assert.deepEqual(await second, { status: "error", error: { name: "Error", message: "no" } });
  await settleMany();
  assert.ok(logs.texts("error").includes("Inbound applyAlerts error response:"));
  assert.ok(logs.texts("warn").includes('Unexpected response with "ghost" action.'));
  logs.stop();
  endpoint.close();
  port2.close();
});

test("a request without a response in time fails for the caller only, and a late response is named", async (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const logs = captureLogs();
  const { port1, port2 } = new MessageChannel();
  const endpoint = new RpcEndpoint(port1, {}, { ids: new IdGenerator(() => "u") });
  const far = peer(port2);
  const pending = endpoint.request("getAccessToken", { scope: 1 });
  t.mock.timers.tick(59_999);
  await settleMany();
  t.mock.timers.tick(1);
  assert.deepEqual(await pending, {
    status: "error",
    error: {
      name: "TimeoutWaitingForRPCResponseException",
      message: "Timeout waiting for response for getAccessToken()",
      id: "u-1",
      action: "getAccessToken",
      data: { scope: 1 },
    },
  });
  assert.equal(far.received.length, 1, "nothing is sent to the client on a time-out");
  far.post({ id: "u-1", type: "response", action: "getAccessToken", data: { status: "success", data: "t" } });
  await settleMany();
  assert.deepEqual(logs.texts("warn"), ['RPC response for "getAccessToken" was received after timeout.']);
  logs.stop();
  endpoint.close();
  port2.close();
  mock.timers.reset();
});
