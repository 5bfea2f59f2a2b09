// The apps that a window can show. The background places an app in a window by its name; the
// window's "ui" plugin runs it in an app host of its own. An app without a renderer of its own is
// shown by its display name.

import type { WindowHostAdapter } from "../adapter/adapter";
import { Logger } from "../host/log";

export interface AppHost {
  readonly name: string;
  readonly displayName: string;
  // The element "app", emptied for the app.
  readonly root: HTMLElement;
  readonly adapter: WindowHostAdapter;
  readonly logger: Logger;
  // Aborted when the app is disposed or its host aborts.
  readonly signal: AbortSignal;
  // The app's host gives up: the app crashed. The window then hides.
  abort(reason?: unknown): void;
  // Sizes the window to the app's content while on.
  fitContent(on: boolean): void;
}

// Runs the app in its host; a rejection aborts the host.
export type AppRenderer = (host: AppHost) => void | Promise<void>;

const renderers = new Map<string, AppRenderer>();

export function registerAppRenderer(name: string, renderer: AppRenderer): void {
  renderers.set(name, renderer);
}

export function appRenderer(name: string): AppRenderer | undefined {
  return renderers.get(name);
}
