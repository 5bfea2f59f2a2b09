// Errors that cross a message port or the socket travel as JSON objects: `name` (the kind),
// `message`, `stack` for plain errors, `cause` when there is one, and members of their kind.

import { textOf } from "../util/text";

export interface ErrorObject {
  name: string;
  message: string;
  stack?: string;
  cause?: ErrorObject;
  [member: string]: unknown;
}

// An error of the product's own kinds; its members travel with it.
export class KindError extends Error {
  constructor(
    readonly kind: string,
    message: string,
    readonly members: Record<string, unknown> = {},
    cause?: unknown,
  ) {
    super(message, cause === undefined ? undefined : { cause });
    this.name = kind;
  }
}

export const unknownAction = (action: string) =>
  new KindError("UnknownRPCActionException", `Unknown action: ${action}`);

export const disposedReference = () => new KindError("ReferenceException", "Object has been disposed");

export const responseTimeout = (request: { id: string; action: string; data: unknown }) =>
  new KindError("TimeoutWaitingForRPCResponseException", `Timeout waiting for response for ${request.action}()`, {
    id: request.id,
    action: request.action,
    data: request.data,
  });

export const unsupportedProtocolVersion = (protocolVersion: unknown, expectedProtocolVersion: number) =>
  new KindError("UnsupportedProtocolVersionException", "Unsupported protocol version", {
    protocolVersion,
    expectedProtocolVersion,
  });

export function toErrorObject(error: unknown): ErrorObject {
  if (error instanceof KindError) {
    const object: ErrorObject = { name: error.kind, message: error.message, ...error.members };
    if (error.cause !== undefined) object.cause = toErrorObject(error.cause);
    return object;
  }
  if (error instanceof Error) {
    const object: ErrorObject = { name: "Error", message: error.message, stack: error.stack ?? "" };
    if (error.cause !== undefined) object.cause = toErrorObject(error.cause);
    return object;
  }
  if (isErrorObject(error)) return error;
  return { name: "Error", message: textOf(error), stack: "" };
}

export function isErrorObject(value: unknown): value is ErrorObject {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as ErrorObject).name === "string" &&
    typeof (value as ErrorObject).message === "string"
  );
}
