// Type-checks the front end, bundles each test/*.test.ts for Node and runs them with Node's own
// test runner. Exits non-zero when the check or any test fails.
//
//   node frontend/test.mjs

import * as esbuild from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

const tsc = spawnSync(process.execPath, [require.resolve("typescript/bin/tsc"), "-p", here], { stdio: "inherit" });
if (tsc.status !== 0) {
  console.error("front end: type check failed");
  process.exit(1);
}

const tests = (await readdir(path.join(here, "test"))).filter((f) => f.endsWith(".test.ts")).sort();
const out = await mkdtemp(path.join(tmpdir(), "pellory-frontend-tests-"));
try {
  await esbuild.build({
    entryPoints: tests.map((f) => path.join(here, "test", f)),
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    outdir: out,
    outExtension: { ".js": ".mjs" },
    define: { PELLORY_WORKER_SCRIPT: '"start.js"' },
    packages: "external",
    logLevel: "warning",
    absWorkingDir: here,
  });
  const files = (await readdir(out)).filter((f) => f.endsWith(".test.mjs")).map((f) => path.join(out, f));
  // A test that leaves a port or timer open keeps its process alive: the run fails instead of hanging.
  const run = spawnSync(
    process.execPath,
    ["--disable-warning=ExperimentalWarning", "--test", "--test-reporter=spec", ...files],
    { stdio: "inherit", timeout: 300_000 },
  );
  if (run.error) console.error(`front end: tests did not finish: ${run.error.message}`);
  process.exitCode = run.status ?? 1;
} finally {
  await rm(out, { recursive: true, force: true });
}
