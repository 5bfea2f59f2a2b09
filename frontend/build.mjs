// Builds the front end into <outdir>: index.html, background.html and assets/ with hashed
// module files. This stand-in copies the placeholder pages and their one script.
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const outdir = process.argv[2];
if (!outdir) {
  console.error("usage: node build.mjs <outdir>");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, "placeholder");

const script = readFileSync(join(source, "main.js"));
const hash = createHash("sha256").update(script).digest("base64url").slice(0, 8);
const scriptName = `index-${hash}.js`;

mkdirSync(join(outdir, "assets"), { recursive: true });
writeFileSync(join(outdir, "assets", scriptName), script);
for (const page of ["index.html", "background.html"]) {
  const text = readFileSync(join(source, page), "utf8").replaceAll("__MAIN_SCRIPT__", scriptName);
  writeFileSync(join(outdir, page), text);
}
