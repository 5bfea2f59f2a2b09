// One side of the symmetric request/response protocol over a message port. Either side may send
// requests; each request gets one response with the request's id and action. Requests and
// responses in flight are matched by id only.

import { IdGenerator } from "./ids";
import { ErrorObject, disposedReference, responseTimeout, toErrorObject, unknownAction } from "./errors";
import { Logger, rootLogger } from "../host/log";
import { Result, ok, err } from "../util/result";
import { PortLike } from "../util/ports";
import { textOf } from "../util/text";

export const DEFAULT_RESPONSE_TIMEOUT_MS = 60_000;

export interface Envelope {
  id: string;
  type: "request" | "response";
  action: string;
  data?: unknown;
}

export type ResponseData = { status: "success"; data?: unknown } | { status: "failure"; data: ErrorObject };

export type Operation = (data: any) => unknown;
export type Operations = Record<string, Operation>;

interface Pending {
  action: string;
  resolve: (result: Result<unknown, ErrorObject>) => void;
  timer: ReturnType<typeof setTimeout>;
}

// Ids of requests that timed out are remembered for a while so a late response can be named.
const LATE_MEMORY = 1000;

export class RpcEndpoint {
  private readonly pending = new Map<string, Pending>();
  private readonly timedOut = new Map<string, string>();
  private disposed = false;
  private readonly onMessage = (event: MessageEvent) => this.receive(event.data);
  private readonly ids: IdGenerator;

  constructor(
    private readonly port: PortLike,
    private operations: Operations = {},
    private readonly options: { ids?: IdGenerator; logger?: Logger; timeoutMs?: number } = {},
  ) {
    this.ids = options.ids ?? new IdGenerator();
    port.addEventListener("message", this.onMessage);
    port.start?.();
  }

  private get logger(): Logger {
    return this.options.logger ?? rootLogger;
  }

  setOperations(operations: Operations): void {
    this.operations = operations;
  }

  request(
    action: string,
    data?: unknown,
    options: { timeoutMs?: number; transfer?: Transferable[] } = {},
  ): Promise<Result<unknown, ErrorObject>> {
    if (this.disposed) return Promise.resolve(err(toErrorObject(disposedReference())));
    const id = this.ids.next();
    const timeoutMs = options.timeoutMs ?? this.options.timeoutMs ?? DEFAULT_RESPONSE_TIMEOUT_MS;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        this.rememberTimedOut(id, action);
        resolve(err(toErrorObject(responseTimeout({ id, action, data }))));
      }, timeoutMs);
      this.pending.set(id, { action, resolve, timer });
      try {
        this.port.postMessage({ id, type: "request", action, data } satisfies Envelope, options.transfer ?? []);
      } catch (e) {
        clearTimeout(timer);
        this.pending.delete(id);
        resolve(err(toErrorObject(e)));
      }
    });
  }

  // After disposal requests are answered with "ReferenceException" and pending ones fail.
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const [, p] of this.pending) {
      clearTimeout(p.timer);
      p.resolve(err(toErrorObject(disposedReference())));
    }
    this.pending.clear();
  }

  close(): void {
    this.dispose();
    this.port.removeEventListener("message", this.onMessage);
    this.port.close?.();
  }

  private rememberTimedOut(id: string, action: string): void {
    this.timedOut.set(id, action);
    if (this.timedOut.size > LATE_MEMORY) this.timedOut.delete(this.timedOut.keys().next().value as string);
  }

  private receive(message: unknown): void {
    if (typeof message !== "object" || message === null) {
      this.logger.error("Dropped a message that is not an envelope");
      return;
    }
    const envelope = message as Envelope;
    switch (envelope.type) {
      case "request":
        void this.answer(envelope);
        return;
      case "response":
        this.settle(envelope);
        return;
      default:
        this.logger.error(`Unreachable message type: ${textOf(envelope.type)}`);
    }
  }

  // The action is looked up as text; the response repeats the id and action as they came.
  private async answer(request: Envelope): Promise<void> {
    const action = textOf(request.action);
    let data: ResponseData;
    if (this.disposed) {
      data = { status: "failure", data: toErrorObject(disposedReference()) };
    } else {
      const operation = Object.prototype.hasOwnProperty.call(this.operations, action)
        ? this.operations[action]
        : undefined;
      if (!operation) {
        data = { status: "failure", data: toErrorObject(unknownAction(action)) };
      } else {
        try {
          const value = await operation(request.data);
          data = value === undefined ? { status: "success" } : { status: "success", data: value };
        } catch (e) {
          data = { status: "failure", data: toErrorObject(e) };
        }
      }
    }
    const respond = (body: ResponseData) =>
      this.port.postMessage({
        id: request.id,
        type: "response",
        action: request.action,
        data: body,
      } satisfies Envelope);
    try {
      respond(data);
    } catch (e) {
      // A result the port cannot carry (one nested deeper than the engine copies, say) is
      // answered as a failure with the reason.
      this.logger.error(`Failed to send the response to ${action}`, e);
      try {
        respond({ status: "failure", data: toErrorObject(e) });
      } catch (again) {
        this.logger.error(`Failed to send the failure response to ${action}`, again);
      }
    }
  }

  private settle(response: Envelope): void {
    const pending = this.pending.get(response.id);
    if (!pending) {
      if (this.timedOut.delete(response.id)) {
        this.logger.warn(`RPC response for "${textOf(response.action)}" was received after timeout.`);
      } else {
        this.logger.warn(`Unexpected response with "${textOf(response.action)}" action.`);
      }
      return;
    }
    this.pending.delete(response.id);
    clearTimeout(pending.timer);
    const data = response.data as ResponseData | undefined;
    if (data?.status === "success") {
      pending.resolve(ok(data.data));
    } else {
      this.logger.error(`Inbound ${textOf(response.action)} error response:`, data?.data);
      pending.resolve(err(toErrorObject(data?.data ?? "Malformed response")));
    }
  }
}
