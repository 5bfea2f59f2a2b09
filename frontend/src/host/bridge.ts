// The shell's page bridge: the page-global object that the shell injects into every main frame
// before the page's own scripts run. Everything the page asks of the shell goes through here, so
// this file is the one place that knows the object's name and shape.
//
// The injected global:
//   core.invoke(command, args)        -> Promise of the command's value; rejects with its error text
//   event.listen(event, handler, { target })
//                                     -> Promise of an unlisten function; handler gets
//                                        { event, id, payload }; target: { kind: "any" } (the
//                                        default) or { kind: "window", label }
//   event.emit(event, payload)        -> Promise
//   window.getCurrentWindow()         -> { label } of the window that owns the page
// The page works with the smaller `PageBridge` below; `adaptInjected` maps one onto the other.
//
// Targets: the shell emits some events to one window's label. Such an event reaches the
// listeners for that label and the listeners for any target; an event emitted to every listener
// (what pages emit, and the shell's own broadcasts) reaches them all.

export const BRIDGE_GLOBAL = "__PELLORY__";

export type ListenTarget = { kind: "any" } | { kind: "window"; label: string };
export type Unlisten = () => void;

export interface PageBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void, target?: ListenTarget): Promise<Unlisten>;
  emit(event: string, payload: unknown): Promise<void>;
  readonly label: string;
}

export interface InjectedBridge {
  core: { invoke(command: string, args?: Record<string, unknown>): Promise<unknown> };
  event: {
    listen(
      event: string,
      handler: (e: { event: string; id: number; payload: unknown }) => void,
      options?: { target?: ListenTarget },
    ): Promise<Unlisten>;
    emit(event: string, payload: unknown): Promise<void>;
  };
  window: { getCurrentWindow(): { label: string } };
}

// Events of the page's own window, as the shell names them, emitted to the window's label:
// resized {width, height} and moved {x, y} in physical pixels, scale-changed {scaleFactor, size}
// and close-requested (the window stays open).
export const WindowEvents = {
  resized: "window:resized",
  moved: "window:moved",
  scaleChanged: "window:scale-changed",
  closeRequested: "window:close-requested",
} as const;

export function adaptInjected(api: InjectedBridge): PageBridge {
  return {
    invoke: (command, args) => api.core.invoke(command, args ?? {}),
    listen: (event, handler, target) => api.event.listen(event, (e) => handler(e?.payload), { target: target ?? { kind: "any" } }),
    emit: async (event, payload) => {
      await api.event.emit(event, payload);
    },
    label: api.window.getCurrentWindow().label,
  };
}

let installed: PageBridge | undefined;

// Tests and the page runtime may put a bridge in place; otherwise the injected global is used.
export function setBridge(bridge: PageBridge | undefined): void {
  installed = bridge;
}

export function bridge(): PageBridge {
  if (installed) return installed;
  const global = (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] as InjectedBridge | undefined;
  if (!global) throw new Error("The shell's page bridge is missing");
  installed = adaptInjected(global);
  return installed;
}

export function hasBridge(): boolean {
  return installed !== undefined || (globalThis as Record<string, unknown>)[BRIDGE_GLOBAL] !== undefined;
}
