// Runs the module's tests, or says what is missing: its node packages are installed by `npm ci`
// in integrations/companion (scripts/test.sh does it). The tests stop the program and start it
// again on the same port, so they run in a network of their own wherever the system allows one.
import { readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { runInPrivateNetwork } from "../../../tests/private_network.mjs";

const folder = path.dirname(fileURLToPath(import.meta.url));
try {
  await import("@companion-module/base");
  await import("ws");
} catch {
  console.error(`node modules missing: run npm ci in integrations/companion (${path.dirname(folder)})`);
  process.exit(1);
}

const files = readdirSync(folder).filter((name) => name.endsWith(".test.mjs")).sort();
const tests = [process.execPath, "--test", ...process.argv.slice(2), ...files];
process.exit(runInPrivateNetwork(tests, folder, "integrations/companion"));
