// The start-up query of a page's address: which background mode, backend environment, dev-tools
// mode and features the host (or the main window, for the windows it creates) started it with.
// A bad value never stops the page: it is warned about and replaced by its fallback.

export const BACKGROUND_MODES = ["iframe", "shared-worker"] as const;
export type BackgroundMode = (typeof BACKGROUND_MODES)[number];

export const BACKEND_ENVIRONMENTS = {
  prod: { services: "prod", vund: "prod" },
  preprod: { services: "preprod", vund: "preprod" },
  qa: { services: "qa", vund: "qa" },
  local: { services: "qa", vund: "local" },
  "local-preprod": { services: "preprod", vund: "local-preprod" },
} as const;
export type BackendEnvironmentName = keyof typeof BACKEND_ENVIRONMENTS;
export type BackendEnvironment = { services: string; vund: string };

export const DEVTOOLS_MODES = ["enable", "disable", "open-bg-only", "open-all"] as const;
export type DevToolsMode = (typeof DEVTOOLS_MODES)[number];

export const KNOWN_FEATURES = ["PluginVundTextDecoration", "PluginHostTextDecoration", "PluginVundInlineCard"] as const;
export type Feature = (typeof KNOWN_FEATURES)[number];

export interface StartupQuery {
  backgroundWorkerMode: BackgroundMode;
  backendEnvironmentName: BackendEnvironmentName;
  backendEnvironment: BackendEnvironment;
  devToolsMode: DevToolsMode;
  features: Feature[];
}

function pick<T extends string>(
  raw: string | null,
  accepted: readonly T[],
  fallback: T,
  warn: (text: string) => void,
  warning: (value: string) => string,
): T {
  const value = raw?.toLowerCase();
  if (value !== undefined && (accepted as readonly string[]).includes(value)) return value as T;
  warn(warning(raw ?? "null"));
  return fallback;
}

// `search` is the address's query, with or without its leading "?".
export function readQuery(search: string, warn: (text: string) => void): StartupQuery {
  const params = new URLSearchParams(search);

  const backgroundWorkerMode = pick(
    params.get("backgroundWorkerMode"),
    BACKGROUND_MODES,
    "shared-worker",
    warn,
    (v) => `Unknown background worker mode: ${v}, falling back to shared-worker`,
  );
  const backendEnvironmentName = pick(
    params.get("backendEnvironment"),
    Object.keys(BACKEND_ENVIRONMENTS) as BackendEnvironmentName[],
    "prod",
    warn,
    (v) => `Unknown backend environment: ${v}, falling back to prod`,
  );
  const devToolsMode = pick(
    params.get("devToolsMode"),
    DEVTOOLS_MODES,
    "disable",
    warn,
    (v) => `Unknown devtools mode: ${v}, falling back to disabled`,
  );

  const features: Feature[] = [];
  const rawFeatures = params.get("features");
  if (rawFeatures !== null) {
    const unknown: string[] = [];
    for (const name of rawFeatures.split(",")) {
      if (name === "") continue;
      if ((KNOWN_FEATURES as readonly string[]).includes(name)) {
        if (!features.includes(name as Feature)) features.push(name as Feature);
      } else {
        unknown.push(name);
      }
    }
    if (unknown.length > 0) warn(`Unknown features: [${unknown.join(" ; ")}], ignoring`);
  }

  return {
    backgroundWorkerMode,
    backendEnvironmentName,
    backendEnvironment: { ...BACKEND_ENVIRONMENTS[backendEnvironmentName] },
    devToolsMode,
    features,
  };
}
