// The shell's built-in commands that the page relies on, by their keys.

import { call } from "./commands";
import { Result } from "../util/result";

export type Size = { width: number; height: number };
export type Point = { x: number; y: number };
export type Unit = "physical" | "logical";

// A size or position as the shell's commands take it: {Physical: {...}} in physical pixels,
// {Logical: {...}} in points.
export function unitValue<T extends Size | Point>(unit: Unit, value: T): { Physical: T } | { Logical: T } {
  return unit === "physical" ? { Physical: { ...value } } : { Logical: { ...value } };
}
export type ShellMonitor = { position: Point; size: Size; scaleFactor: number };

const w = (command: string) => `plugin:window|${command}`;

export const shell = {
  createWebviewWindow: (options: Record<string, unknown>) =>
    call<null>("plugin:webview|create_webview_window", { options }),
  getAllWindows: () => call<string[]>(w("get_all_windows")),
  show: (label: string) => call<null>(w("show"), { label }),
  hide: (label: string) => call<null>(w("hide"), { label }),
  setAlwaysOnTop: (label: string, value: boolean) => call<null>(w("set_always_on_top"), { label, value }),
  setSize: (label: string, unit: Unit, size: Size) => call<null>(w("set_size"), { label, value: unitValue(unit, size) }),
  setPosition: (label: string, unit: Unit, position: Point) =>
    call<null>(w("set_position"), { label, value: unitValue(unit, position) }),
  innerPosition: (label: string) => call<Point>(w("inner_position"), { label }),
  outerPosition: (label: string) => call<Point>(w("outer_position"), { label }),
  isDecorated: (label: string) => call<boolean>(w("is_decorated"), { label }),
  // The web view fills its window's content: its size and its place on the desktop, physical.
  webviewSize: (label: string) => call<Size>("plugin:webview|webview_size", { label }),
  webviewPosition: (label: string) => call<Point>("plugin:webview|webview_position", { label }),
  currentMonitor: (label: string) => call<ShellMonitor | null>(w("current_monitor"), { label }),
  setShadow: (label: string, value: boolean) => call<null>(w("set_shadow"), { label, value }),
  setSkipTaskbar: (label: string, value: boolean) => call<null>(w("set_skip_taskbar"), { label, value }),
  setDecorations: (label: string, value: boolean) => call<null>(w("set_decorations"), { label, value }),
  setResizable: (label: string, value: boolean) => call<null>(w("set_resizable"), { label, value }),
  setTitle: (label: string, value: string) => call<null>(w("set_title"), { label, value }),
  destroy: (label: string) => call<null>(w("destroy"), { label }),
  openUrl: (url: string) => call<null>("plugin:opener|open_url", { url }),
};

export function failed<T>(r: Result<T>): r is { status: "error"; error: string } {
  return r.status === "error";
}
