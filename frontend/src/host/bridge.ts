// The shell's page bridge: the page-global object that the shell injects into every main frame
// before the page's own scripts run. Everything the page asks of the shell goes through here, so
// this file is the one place that knows the object's name and shape.
//
// The injected global:
//   core.invoke(command, args)        -> Promise of the command's value; rejects with its error text
//   event.listen(event, handler)      -> Promise of an unlisten function; handler gets
//                                        { event, id, payload }
//   event.emit(event, payload)        -> Promise
//   window.getCurrentWindow()         -> { label } of the window that owns the page
// The page works with the smaller `PageBridge` below; `adaptInjected` maps one onto the other.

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
    listen(event: string, handler: (e: { event: string; id: number; payload: unknown }) => void): Promise<Unlisten>;
    emit(event: string, payload: unknown): Promise<void>;
  };
  window: { getCurrentWindow(): { label: string } };
}

// Events of the page's own window, as the shell names them.
export const WindowEvents = {
  resized: "window:resized",
  moved: "window:moved",
  scaleChanged: "window:scale-changed",
  closeRequested: "window:close-requested",
} as const;

// The shell delivers to a page only the events meant for its webview, so a listen target needs
// no filtering on this side.
export function adaptInjected(api: InjectedBridge): PageBridge {
  return {
    invoke: (command, args) => api.core.invoke(command, args ?? {}),
    listen: (event, handler) => api.event.listen(event, (e) => handler(e?.payload)),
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
