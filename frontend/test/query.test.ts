import { test } from "node:test";
import assert from "node:assert/strict";
import { readQuery } from "../src/startup/query";
import { connectRequest, pluginList } from "../src/startup/connect_request";
import { windowAddress } from "../src/windows/address";

function read(search: string) {
  const warnings: string[] = [];
  return { query: readQuery(search, (w) => warnings.push(w)), warnings };
}

test("query values are lower-cased, checked and replaced by their fallbacks with a warning", () => {
  const cases = [
    {
      search: "?backgroundWorkerMode=IFRAME&backendEnvironment=local&devToolsMode=Open-All",
      mode: "iframe",
      env: { services: "qa", vund: "local" },
      devtools: "open-all",
      warnings: [],
    },
    {
      search: "?backgroundWorkerMode=worker&backendEnvironment=local-preprod&devToolsMode=enable",
      mode: "shared-worker",
      env: { services: "preprod", vund: "local-preprod" },
      devtools: "enable",
      warnings: ["Unknown background worker mode: worker, falling back to shared-worker"],
    },
    {
      search: "",
      mode: "shared-worker",
      env: { services: "prod", vund: "prod" },
      devtools: "disable",
      warnings: [
        "Unknown background worker mode: null, falling back to shared-worker",
        "Unknown backend environment: null, falling back to prod",
        "Unknown devtools mode: null, falling back to disabled",
      ],
    },
  ];
  for (const c of cases) {
    const { query, warnings } = read(c.search);
    assert.equal(query.backgroundWorkerMode, c.mode, c.search);
    assert.deepEqual(query.backendEnvironment, c.env, c.search);
    assert.equal(query.devToolsMode, c.devtools, c.search);
    assert.deepEqual(query.features, [], c.search);
    assert.deepEqual(warnings, c.warnings, c.search);
  }
});

test("features keep the known names in exact case and warn once about the rest", () => {
  const base = "backgroundWorkerMode=iframe&backendEnvironment=prod&devToolsMode=disable&";
  const cases = [
    {
      features: "PluginVundTextDecoration,pluginvundinlinecard,Nonsense",
      kept: ["PluginVundTextDecoration"],
      warnings: ["Unknown features: [pluginvundinlinecard ; Nonsense], ignoring"],
    },
    { features: "PluginHostTextDecoration,PluginHostTextDecoration", kept: ["PluginHostTextDecoration"], warnings: [] },
    { features: "", kept: [], warnings: [] },
  ];
  for (const c of cases) {
    const { query, warnings } = read(`${base}features=${c.features}`);
    assert.deepEqual(query.features, c.kept, c.features);
    assert.deepEqual(warnings, c.warnings, c.features);
  }
});

test("the plugin list follows the features", () => {
  const cases: Array<{ features: any[]; plugins: string[] }> = [
    { features: [], plugins: ["always-available-assistant", "throttling-monitoring"] },
    {
      features: ["PluginVundTextDecoration", "PluginHostTextDecoration"],
      plugins: ["always-available-assistant", "throttling-monitoring", "host-text-decoration"],
    },
    {
      features: ["PluginVundInlineCard", "PluginVundTextDecoration"],
      plugins: ["always-available-assistant", "throttling-monitoring", "vund-text-decoration", "vund-inline-card"],
    },
  ];
  for (const c of cases) assert.deepEqual(pluginList(c.features), c.plugins, c.features.join());
});

test("the connect request names the client from the platform", () => {
  const fields = {
    label: "w-1",
    backendEnvironment: { services: "prod", vund: "prod" },
    features: [],
    hostPort: null,
    connectorPort: null,
    backgroundWorkerPort: null,
  };
  const mac = connectRequest({ ...fields, platform: "macos" });
  assert.equal(mac.client, "mac");
  assert.equal(mac.clientVersion, "42.0.0.0");
  assert.equal(mac.groupId, "window-group");
  assert.deepEqual(mac.authentication, { source: "connector" });
  const other = connectRequest({ ...fields, platform: "unknown" });
  assert.equal(other.client, "windows");
  assert.equal(other.clientVersion, "1.0.0");
});

test("a created window's address carries the main window's choices in order, without an empty feature list", () => {
  const withFeatures = read("backgroundWorkerMode=iframe&backendEnvironment=qa&devToolsMode=enable&features=PluginVundInlineCard,PluginHostTextDecoration").query;
  assert.equal(
    windowAddress("w-abc", withFeatures),
    "vellorane://localhost/index.html?id=w-abc&backgroundWorkerMode=iframe&backendEnvironment=qa&devToolsMode=enable&features=PluginVundInlineCard,PluginHostTextDecoration",
  );
  const without = read("backgroundWorkerMode=shared-worker&backendEnvironment=prod&devToolsMode=disable").query;
  assert.equal(
    windowAddress("w-abc", without),
    "vellorane://localhost/index.html?id=w-abc&backgroundWorkerMode=shared-worker&backendEnvironment=prod&devToolsMode=disable",
  );
  // What the created page reads back is what the main window had.
  const { query: back, warnings } = read(new URL(windowAddress("w-abc", withFeatures)).search);
  assert.deepEqual(back, withFeatures);
  assert.deepEqual(warnings, []);
});
