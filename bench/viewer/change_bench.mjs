// What one change costs the display page, by the length of the running order: the time the page
// spends in its WebSocket message handler on each message, timed inside the page around the
// handler (a trace would add its own cost to every DOM write), while a timer runs and the operator
// changes the speaker message 10 times a second; beside it, an empty handler on a second socket
// timed the same way (the floor of the measure). The page first connects to a show of 10, 1,000
// and then 10,000 timers. Usage (see README.md beside this file):
//   node bench/viewer/change_bench.mjs <build>/tests/viewer/viewer_test_server [changes]
import { launchBrowser, openViewer, sleep, startServer, timer } from '../../tests/viewer/harness.mjs';
import { benchArguments, closeBench } from './bench_support.mjs';

const changes = benchArguments('change_bench.mjs', 'changes', 100);

// The page's clock is coarse (a tenth of a millisecond, with jitter, outside cross-origin
// isolation): the mean of many calls is the figure to read.
const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const server = await startServer();
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
try {
  console.log(`display page, one change of the speaker message, ${changes} changes 100 ms apart (headless chromium)`);
  for (const count of [10, 1000, 10_000]) {
    const timers = Array.from({ length: count }, (_, i) =>
      timer({ id: `t${i}`, title: `Session ${i + 1}`, speaker: `Intervenant ${i + 1}`, duration_ms: 1_200_000,
        notes: 'Micro HF 2, retour plateau' }));
    await server.engine('replaceAllTimers', { timers });
    await server.engine('selectTimer', { id: 't0' });
    await server.engine('start');
    const page = await browser.newPage();
    // Every message handler the page sets is timed: the page's own and the floor's.
    await page.addInitScript(() => {
      window.__work = [];
      const setter = Object.getOwnPropertyDescriptor(WebSocket.prototype, 'onmessage').set;
      Object.defineProperty(WebSocket.prototype, 'onmessage', {
        set(handler) {
          const floor = this.floor === true;
          setter.call(this, (event) => {
            const start = performance.now();
            handler(event);
            window.__work.push({ floor, ms: performance.now() - start });
          });
        },
      });
    });
    await openViewer(page, server);
    await sleep(1500);
    // The floor: a second lean socket on the same page, receiving the same changes into a handler
    // that does nothing.
    await page.evaluate(() => new Promise((resolve) => {
      const socket = new WebSocket(`ws://${location.host}/ws?view=lean`);
      socket.floor = true;
      socket.onmessage = () => {};
      socket.onopen = resolve;
    }));
    await page.evaluate(() => {
      window.__work.length = 0;
    });
    for (let i = 0; i < changes; i += 1) {
      await server.engine('showMessage', { text: `Plus que ${i} minutes`, color: 'orange' });
      await sleep(100);
    }
    await sleep(300);
    const work = await page.evaluate(() => window.__work);
    const messages = work.filter((entry) => !entry.floor).map((entry) => entry.ms);
    const emptyMessages = work.filter((entry) => entry.floor).map((entry) => entry.ms);
    const ms = (value) => value.toFixed(3);
    console.log(`  ${String(count).padStart(6)} timers: ${messages.length} messages handled, page work per message ` +
      `mean ${ms(mean(messages))} ms, median ${ms(quantile(messages, 0.5))} ms, p95 ${ms(quantile(messages, 0.95))} ms; ` +
      `an empty handler on a second socket: mean ${ms(mean(emptyMessages))} ms`);
    await page.close();
    await server.engine('pause');
  }
} finally {
  await closeBench(browser, server);
}
