// Runs the browser tests, or says what is missing: their node packages live in this folder and
// are installed by `npm ci` here (scripts/test.sh does it).
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { runInPrivateNetwork } from '../private_network.mjs';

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

// Extra arguments go to node's test runner (e.g. --test-name-pattern=restart).
// One file at a time: the flip timing tests measure the page on a quiet machine.
// Test files named among the arguments run instead of the page's own.
const named = process.argv.slice(2).filter((argument) => argument.endsWith('.test.mjs'));
const options = process.argv.slice(2).filter((argument) => !argument.endsWith('.test.mjs'));
const tests = [
  process.execPath,
  '--test',
  '--test-concurrency=1',
  ...options,
  ...(named.length > 0 ? named : ['viewer.test.mjs', 'pairing.test.mjs', 'stage.test.mjs', 'control.test.mjs']),
];
process.exit(runInPrivateNetwork(tests, folder, 'tests/viewer'));
