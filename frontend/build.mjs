// Builds the front end into <outdir>: index.html, background.html and assets/ with hashed module
// files. Two module graphs: the window graph (the pages' entries) and the shared-worker graph
// (entry "start"), which carries its own copies of the shared modules.
//
//   node frontend/build.mjs <outdir> [--acceptance]
//
// --acceptance: every window's page also carries the acceptance app (acceptance/), which the
// background places for the assistant. Only the tests' build of the host embeds that output.
//
// PELLORY_FONT_HOST: origin of the static-content host that serves the product's fonts; empty
// (the default) leaves the preconnect and font prefetches out, so the pages reach no network.

import * as esbuild from "esbuild";
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const acceptance = args.includes("--acceptance");
const outdir = args.find((a) => !a.startsWith("--"));
if (!outdir || args.some((a) => a.startsWith("--") && a !== "--acceptance")) {
  console.error("usage: node build.mjs <outdir> [--acceptance]");
  process.exit(2);
}
const out = path.resolve(outdir);
const assets = path.join(out, "assets");

const FONTS = [
  "inter-regular.woff2",
  "inter-medium.woff2",
  "inter-semibold.woff2",
  "inter-bold.woff2",
  "matter-semibold.woff2",
  "matter-bold.woff2",
];
const FAVICON = "data:image/gif;base64,R0lGODlhAQABAAAAACw=";

const common = {
  bundle: true,
  splitting: true,
  format: "esm",
  target: ["es2022", "safari16"],
  outdir: assets,
  entryNames: "[name]-[hash]",
  chunkNames: "[name]-[hash]",
  assetNames: "[name]-[hash]",
  minify: true,
  metafile: true,
  logLevel: "warning",
  tsconfig: path.join(here, "tsconfig.json"),
  absWorkingDir: here,
};

// The output file of an entry point, and the module files it imports statically.
function entryOutput(metafile, entry) {
  for (const [file, output] of Object.entries(metafile.outputs)) {
    if (output.entryPoint === entry) {
      const preloads = output.imports.filter((i) => i.kind === "import-statement").map((i) => path.basename(i.path));
      return { file: path.basename(file), css: output.cssBundle ? path.basename(output.cssBundle) : undefined, preloads };
    }
  }
  throw new Error(`no output for ${entry}`);
}

function page({ title, script, preloads, stylesheet, body, fonts }) {
  const lines = [
    "<!doctype html>",
    '<html lang="en">',
    "  <head>",
    '    <meta charset="UTF-8" />',
    `    <link rel="icon" href="${FAVICON}" />`,
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0" />',
    `    <title>${title}</title>`,
  ];
  if (fonts) {
    lines.push(`    <link rel="preconnect" href="${fonts}" crossorigin />`);
    for (const font of FONTS) {
      lines.push(`    <link rel="prefetch" as="font" crossorigin href="${fonts}/shared/fonts/product/v1/${font}" />`);
    }
  }
  lines.push(`    <script type="module" crossorigin src="./assets/${script}"></script>`);
  for (const p of preloads) lines.push(`    <link rel="modulepreload" crossorigin href="./assets/${p}" />`);
  if (stylesheet) lines.push(`    <link rel="stylesheet" crossorigin href="./assets/${stylesheet}" />`);
  lines.push("  </head>", `  <body>${body}</body>`, "</html>", "");
  return lines.join("\n");
}

await mkdir(out, { recursive: true });
await rm(assets, { recursive: true, force: true });

// The shared worker's graph is one self-contained module: the engine loads a module worker's own
// script through the custom scheme but not the modules that it imports, so nothing is split off.
const worker = await esbuild.build({ ...common, splitting: false, entryPoints: { start: "src/entries/start.ts" } });
const workerScript = entryOutput(worker.metafile, "src/entries/start.ts").file;

const indexEntry = acceptance ? "acceptance/index.ts" : "src/entries/index.ts";
const windows = await esbuild.build({
  ...common,
  entryPoints: { index: indexEntry, background: "src/entries/background.ts" },
  define: { PELLORY_WORKER_SCRIPT: JSON.stringify(workerScript) },
});
const index = entryOutput(windows.metafile, indexEntry);
const background = entryOutput(windows.metafile, "src/entries/background.ts");
const fonts = (process.env.PELLORY_FONT_HOST ?? "").replace(/\/+$/, "");

await writeFile(
  path.join(out, "index.html"),
  page({
    title: "",
    script: index.file,
    preloads: index.preloads,
    stylesheet: index.css,
    body: '\n    <div id="app"></div>\n  ',
    fonts,
  }),
);
await writeFile(
  path.join(out, "background.html"),
  page({ title: "Pellory Background", script: background.file, preloads: background.preloads, body: "" }),
);
