// The shell's page bridge: the page-global object that the shell injects into every main frame
// before the page's own scripts run. Everything the page asks of the shell goes through here, so
// this file is the one place that knows the object's name and shape.
//
// Expected shape of the global object:
//   invoke(command, args)            -> Promise of the command's value; rejects with its error
//                                       text (or an exception object for a failure of the bridge)
//   listen(event, handler, target?)  -> Promise of an unlisten function; handler gets the payload
//   emit(event, payload)             -> Promise, emits to every listener
//   label                            -> the label of the window that owns the page

export const BRIDGE_GLOBAL = "__PELLORY_SHELL__";

export type ListenTarget = { kind: "any" } | { kind: "window"; label: string };
export type Unlisten = () => void;

export interface PageBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void, target?: ListenTarget): Promise<Unlisten>;
  emit(event: string, payload: unknown): Promise<void>;
  readonly label: string;
}

// Events of the page's own window, as the shell names them.
export const WindowEvents = {
  resized: "window:resized",
  moved: "window:moved",
  scaleChanged: "window:scale-changed",
  closeRequested: "window:close-requested",
} as const;

let installed: PageBridge | undefined;

// Tests and the page runtime may put a bridge in place; otherwise the injected global is used.
export function setBridge(bridge: PageBridge | undefined): void {
  installed = bridge;
}

export function bridge(): PageBridge {
  if (installed) return installed;
  const global = (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] as PageBridge | undefined;
  if (!global) throw new Error("The shell's page bridge is missing");
  return global;
}

export function hasBridge(): boolean {
  return installed !== undefined || (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] !== undefined;
}
