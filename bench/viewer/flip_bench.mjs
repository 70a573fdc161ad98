// How close to the server's instants the display pages flip their seconds: twelve pages (two with
// a wall clock set wrong by +2 s and -1.5 s, one running 200 ppm fast) among 1,000 other WebSocket
// displays, while a timer runs and a message reaches every display each half second. Usage (see
// README.md beside this file):
//   node bench/viewer/flip_bench.mjs <build>/tests/viewer/viewer_test_server [seconds]
import { launchBrowser, startServer } from '../../tests/viewer/harness.mjs';
import { DEVICE_CLOCKS, measureFlips, percentile } from '../../tests/viewer/flip_timing.mjs';
import { loadavg } from 'node:os';
import { closeBench } from './bench_support.mjs';

const binary = process.argv[2] ?? process.env.VIEWER_TEST_SERVER;
const seconds = Number(process.argv[3] ?? 30);
if (!binary || !(seconds > 0)) {
  console.error('usage: node bench/viewer/flip_bench.mjs <viewer_test_server> [seconds]');
  process.exit(2);
}
process.env.VIEWER_TEST_SERVER = binary;

const figures = (errors) => {
  const late = errors.map(Math.abs);
  return `median ${percentile(late, 50).toFixed(1)} ms, p99 ${percentile(late, 99).toFixed(1)} ms, ` +
    `max ${Math.max(...late).toFixed(1)} ms over ${late.length} flips`;
};

const server = await startServer();
const browser = await launchBrowser();
try {
  console.log(`display flips against the server's instants, ${seconds} s, load average at start ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  const errorsByPage = await measureFlips(server, browser, { seconds, others: 1000 });
  console.log(`  all 12 pages: ${figures(errorsByPage.flat())}`);
  errorsByPage.forEach((errors, i) => {
    if (i < 3) {
      console.log(`  page with ${JSON.stringify(DEVICE_CLOCKS[i])}: ${figures(errors)}`);
    }
  });
  console.log(`  the nine pages with a true clock: ${figures(errorsByPage.slice(3).flat())}`);
} finally {
  await closeBench(browser, server);
}
