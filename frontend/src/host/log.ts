// The page's logger. Records go to every writer added to the root; nested loggers join their
// names with "/". The host writer forwards error, warn and info records with write_log.

import { textOf } from "../util/text";

export type Level = "error" | "warn" | "info" | "verbose";
export const LEVEL_RANK: Record<Level, number> = { error: 0, warn: 1, info: 2, verbose: 3 };

export interface LogOptions {
  context?: string | null;
  delivery?: boolean;
  [member: string]: unknown;
}

export interface LogRecord {
  level: Level;
  text: string;
  logger: string | null;
  context: string | null;
  timestamp: number;
  args: unknown[];
  delivery: boolean;
  [member: string]: unknown;
}

export type LogWriter = (record: LogRecord) => void;

const writers: LogWriter[] = [];

export function addLogWriter(writer: LogWriter): () => void {
  writers.push(writer);
  return () => {
    const i = writers.indexOf(writer);
    if (i >= 0) writers.splice(i, 1);
  };
}

function argText(arg: unknown): string {
  if (arg instanceof Error) return arg.message;
  if (typeof arg === "string") return arg;
  try {
    return JSON.stringify(arg) ?? textOf(arg);
  } catch {
    return textOf(arg);
  }
}

export class Logger {
  constructor(readonly name: string | null = null) {}

  child(name: string): Logger {
    return new Logger(this.name ? `${this.name}/${name}` : name);
  }

  error(text: string, ...args: unknown[]): void {
    this.log("error", text, args);
  }
  warn(text: string, ...args: unknown[]): void {
    this.log("warn", text, args);
  }
  info(text: string, ...args: unknown[]): void {
    this.log("info", text, args);
  }
  verbose(text: string, ...args: unknown[]): void {
    this.log("verbose", text, args);
  }

  // The last argument may be LogOptions, marked by withOptions().
  log(level: Level, text: string, args: unknown[]): void {
    let options: LogOptions = {};
    const last = args[args.length - 1];
    if (last instanceof OptionsMark) {
      options = last.options;
      args = args.slice(0, -1);
    }
    const { context, delivery, ...extra } = options;
    const record: LogRecord = {
      ...extra,
      level,
      text,
      logger: this.name,
      context: context ?? null,
      timestamp: Date.now(),
      args: args.map(argText),
      delivery: delivery ?? false,
    };
    for (const writer of [...writers]) {
      try {
        writer(record);
      } catch {
        // a failing writer must not stop the others
      }
    }
  }
}

class OptionsMark {
  constructor(readonly options: LogOptions) {}
}

export function withOptions(options: LogOptions): unknown {
  return new OptionsMark(options);
}

export const rootLogger = new Logger();

// Sends every record up to `threshold` with `send`, without waiting for or reporting the answer.
export function hostLogWriter(send: (record: LogRecord) => Promise<unknown>, threshold: Level = "info"): LogWriter {
  return (record) => {
    if (LEVEL_RANK[record.level] > LEVEL_RANK[threshold]) return;
    send(record).catch(() => undefined);
  };
}

export const consoleLogWriter: LogWriter = (record) => {
  const line = [record.logger ? `[${record.logger}]` : "", record.text, ...record.args].filter(Boolean).join(" ");
  const method = record.level === "verbose" ? "debug" : record.level;
  console[method](line);
};
