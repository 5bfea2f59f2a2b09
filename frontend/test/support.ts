// Helpers shared by the front end's unit tests.

import { addLogWriter, LogRecord } from "../src/host/log";
import { PageBridge, ListenTarget, setBridge } from "../src/host/bridge";

export function captureLogs(): { records: LogRecord[]; stop: () => void; texts: (level?: string) => string[] } {
  const records: LogRecord[] = [];
  const stop = addLogWriter((r) => records.push(r));
  return {
    records,
    stop,
    texts: (level) => records.filter((r) => !level || r.level === level).map((r) => r.text),
  };
}

// A bridge that records every invocation and answers from a table of handlers.
export class FakeBridge implements PageBridge {
  readonly calls: Array<{ command: string; args?: Record<string, unknown> }> = [];
  readonly emitted: Array<{ event: string; payload: unknown }> = [];
  readonly listeners: Array<{ event: string; handler: (p: unknown) => void; target?: ListenTarget }> = [];
  answers: Record<string, (args?: Record<string, unknown>) => unknown> = {};

  constructor(readonly label = "main") {}

  async invoke(command: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args });
    const answer = this.answers[command];
    return answer ? answer(args) : null;
  }

  async listen(event: string, handler: (p: unknown) => void, target?: ListenTarget) {
    const entry = { event, handler, target };
    this.listeners.push(entry);
    return () => {
      const i = this.listeners.indexOf(entry);
      if (i >= 0) this.listeners.splice(i, 1);
    };
  }

  async emit(event: string, payload: unknown): Promise<void> {
    this.emitted.push({ event, payload });
  }

  deliver(event: string, payload: unknown): void {
    for (const l of this.listeners.filter((l) => l.event === event)) l.handler(payload);
  }

  commands(): string[] {
    return this.calls.map((c) => c.command);
  }

  install(): this {
    setBridge(this);
    return this;
  }
}

// Lets every queued promise job and message delivery run.
export function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

export async function settleMany(times = 5): Promise<void> {
  for (let i = 0; i < times; i++) await settle();
}

// Records every message channel made from now on, so that a test can close them all: an open
// port keeps Node's test process alive.
export function trackChannels(): { closeAll: () => void } {
  const Original = globalThis.MessageChannel;
  const ports: MessagePort[] = [];
  class Tracked extends Original {
    constructor() {
      super();
      ports.push(this.port1, this.port2);
    }
  }
  globalThis.MessageChannel = Tracked;
  return {
    closeAll: () => {
      globalThis.MessageChannel = Original;
      for (const p of ports) p.close();
    },
  };
}
