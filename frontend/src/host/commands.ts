// Host command bindings: the shell's answer becomes {status: "ok", data} or, when the command fails
// with an error text, {status: "error", error}; a failure that arrives as an exception object is
// rethrown.

import { bridge } from "./bridge";
import { Result, ok, err } from "../util/result";

export async function call<T = unknown>(command: string, args?: Record<string, unknown>): Promise<Result<T>> {
  try {
    return ok((await bridge().invoke(command, args)) as T);
  } catch (e) {
    if (typeof e === "string") return err(e);
    throw e;
  }
}

// Without the wrapping: resolves with the value, rejects with whatever the shell gives.
export function invokeRaw<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return bridge().invoke(command, args) as Promise<T>;
}

export const getPlatformType = () => invokeRaw<string>("get_platform_type");

export type Rect = { x: number; y: number; width: number; height: number };
export type Insets = { top: number; left: number; bottom: number; right: number };
export type Monitor = { bounds: Rect; scaleFactor: number };

export const host = {
  writeLog: (message: Record<string, unknown>) => call<null>("write_log", { message }),
  getMessageForWebview: (workerId: string) => call<string>("get_message_for_webview", { workerId }),
  trackingAreaCreate: (options: { emitEnterLeave: boolean; clickable: boolean }) =>
    call<string>("tracking_area_create", { options }),
  trackingAreaSetRect: (trackingAreaId: string, rect: Rect) =>
    call<null>("tracking_area_set_rect", { trackingAreaId, rect }),
  trackingAreaSetInsets: (trackingAreaId: string, insets: Insets) =>
    call<null>("tracking_area_set_insets", { trackingAreaId, insets }),
  trackingAreaDelete: (trackingAreaId: string) => call<null>("tracking_area_delete", { trackingAreaId }),
  setIgnoreCursorEvents: (ignore: boolean) => call<null>("set_ignore_cursor_events", { ignore }),
  getPointerMonitor: () => call<Monitor | null>("get_pointer_monitor"),
  registerShortcut: (shortcutString: string, eventName: string) =>
    call<null>("register_shortcut", { shortcutString, eventName }),
  getDockPosition: () => call<string>("get_dock_position"),
  applyAdditionalConfigurationByLabel: (label: string, config: Record<string, unknown>) =>
    call<null>("webview_window_apply_additional_configuration_by_label", { label, config }),
  openDevtoolsByLabel: (label: string) => call<null>("open_devtools_by_label", { label }),
};

// Host events.
export const HostEvents = {
  pointerEventDidEmit: "pointer-event-did-emit",
  pointerMonitorDidChange: "pointer-monitor-did-change",
  dockPositionDidChange: "dock-position-did-change",
  shortcutEvent: "shortcut-event",
  messageForTcpSocket: "message-for-tcp-socket",
} as const;
