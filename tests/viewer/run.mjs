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

// The tests stop the server and start it again on the same port. On the machine's own loopback
// another program can take that port meanwhile and answer (or hang) the page in the server's
// place, so the tests run in a network of their own (the browser, the server and this runner
// alone on a loopback of their own) wherever the system allows one.
const UP_THEN_RUN = ['sh', '-c', 'ip link set lo up && exec "$0" "$@"'];
function privateNetwork() {
  const unshare = ['--net', ...(process.getuid?.() === 0 ? [] : ['--map-root-user'])];
  const check = spawnSync('unshare', [...unshare, ...UP_THEN_RUN, 'true'], { stdio: 'ignore' });
  return check.status === 0 ? ['unshare', [...unshare, ...UP_THEN_RUN]] : null;
}

// Extra arguments go to node's test runner (e.g. --test-name-pattern=restart).
// One file at a time: the flip timing tests measure the page on a quiet machine.
const tests = [
  process.execPath,
  '--test',
  '--test-concurrency=1',
  ...process.argv.slice(2),
  'viewer.test.mjs',
  'pairing.test.mjs',
];
const own = privateNetwork();
if (!own) {
  console.error("tests/viewer: no network namespace here, the tests share the machine's loopback");
}
const [command, args] = own ? [own[0], [...own[1], ...tests]] : [tests[0], tests.slice(1)];
const run = spawnSync(command, args, { cwd: folder, stdio: 'inherit' });
process.exit(run.status ?? 1);
