// The operator page's weight and its time to the first countdown on loopback: the bytes of /control
// as served (and gzip-compressed, what a proxy in front would send), then, over a number of fresh
// loads in headless chromium with a Régie session and a timer running, the time from the start of
// the navigation to the first countdown drawn (median, p95, max), beside the display page's own
// time to its first countdown measured the same way.
import { gzipSync } from 'node:zlib';
import { LOOPBACK, launchBrowser, startServer, timer } from '../../tests/viewer/harness.mjs';
import { benchArguments, closeBench } from './bench_support.mjs';

const loads = benchArguments('control_bench.mjs', 'loads', 20);
const server = await startServer();
const browser = await launchBrowser({ viewport: { width: 1280, height: 800 } });
const base = `http://${LOOPBACK}:${server.port}`;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

try {
  await server.engine('replaceAllTimers', { timers: [timer({ id: 'a', title: 'Accueil' }), timer({ id: 'b' })] });
  await server.engine('selectTimer', { id: 'a' });
  await server.engine('start');
  const page = await browser.newPage();
  const { code } = await server.command({ cmd: 'pairing', role: 'regie' });
  await page.goto(`${base}/pair#${code}`);
  await page.getByRole('button', { name: 'Associer' }).click();
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Appareil associé'));

  for (const [name, path] of [['operator page', '/control'], ['display page', '/viewer']]) {
    const bytes = Buffer.from(await page.evaluate(async (target) =>
      Array.from(new Uint8Array(await (await fetch(target)).arrayBuffer())), path));
    console.log(`${name} ${path}: ${(bytes.length / 1024).toFixed(1)} KB, ${(gzipSync(bytes).length / 1024).toFixed(1)} KB gzip`);
  }

  for (const [name, path, digits] of [['operator page', '/control', 'digits'], ['display page', '/viewer', 'timer-display']]) {
    const times = [];
    for (let i = 0; i < loads; i += 1) {
      await page.goto('about:blank');
      await page.goto(`${base}${path}`, { waitUntil: 'commit' });
      await page.waitForFunction((id) => /^\d\d:\d\d$/.test(document.getElementById(id)?.textContent ?? ''), digits, { polling: 'raf' });
      times.push(await page.evaluate(() => performance.now()));
    }
    console.log(`${name}: first countdown ${percentile(times, 50).toFixed(0)} ms median, ` +
      `${percentile(times, 95).toFixed(0)} ms p95, ${Math.max(...times).toFixed(0)} ms max over ${loads} loads`);
  }
} finally {
  await closeBench(browser, server);
}
