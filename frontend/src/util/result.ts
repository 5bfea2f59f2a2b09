// Results passed as values: page code never throws across its own interfaces.

export type Result<T, E = string> = { status: "ok"; data: T } | { status: "error"; error: E };

export function ok<T>(data: T): Result<T, never> {
  return { status: "ok", data };
}

export function err<E>(error: E): Result<never, E> {
  return { status: "error", error };
}
