// Runs the browser tests, or says what is missing: their node packages live in this folder and
// are installed by `npm ci` here (scripts/test.sh does it).
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const folder = path.dirname(fileURLToPath(import.meta.url));
try {
  await import('playwright-core');
} catch {
  console.error(`node modules missing: run npm ci in tests/viewer (${folder})`);
  process.exit(1);
}
const run = spawnSync(process.execPath, ['--test', 'viewer.test.mjs'], { cwd: folder, stdio: 'inherit' });
process.exit(run.status ?? 1);
