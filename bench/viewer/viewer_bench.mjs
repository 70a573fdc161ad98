// What the viewer page costs a display while a timer runs and the show sends 10 states a second:
// script time per animation frame (from the browser's own trace), DOM writes, and the JS heap at
// the start and the end. Usage (see README.md beside this file):
//   node bench/viewer/viewer_bench.mjs <build>/tests/viewer/viewer_test_server [seconds]
import { openViewer, launchBrowser, startServer, timer, watchDomWrites, domWrites, sleep } from '../../tests/viewer/harness.mjs';
import { benchArguments, closeBench, traced } from './bench_support.mjs';

const seconds = benchArguments('viewer_bench.mjs', 'seconds', 60);

const STATES_PER_SECOND = 10;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function heapUsed(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  return (await cdp.send('Runtime.getHeapUsage')).usedSize;
}

const server = await startServer();
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  await server.engine('replaceAllTimers', {
    timers: [timer({ title: 'Keynote', speaker: 'Claire Dubois', duration_ms: 3_600_000 })],
  });
  await server.engine('showMessage', { text: 'Merci de conclure dans 5 minutes', color: 'orange' });
  await server.engine('start');
  await openViewer(page, server);
  await sleep(1000);
  const cdp = await browser.newCDPSession(page);
  const heapStart = await heapUsed(cdp);

  // A running timer and 10 states a second, twice: once for the DOM writes and the heap, once under
  // the browser's trace for the script times (the trace itself holds on to page memory).
  const count = seconds * STATES_PER_SECOND;
  await watchDomWrites(page);
  await server.broadcast(count, 1000 / STATES_PER_SECOND);
  // The heap every 10 s: growth that goes on is a leak, a step that stops is the engine warming up.
  const heapSamples = [heapStart];
  for (let elapsed = 0; elapsed < seconds * 1000; elapsed += 10_000) {
    await sleep(Math.min(10_000, seconds * 1000 - elapsed));
    heapSamples.push(await heapUsed(cdp));
  }
  await sleep(200);
  const running = await domWrites(page);
  const heapEnd = heapSamples[heapSamples.length - 1];

  const { frames, fired, messages, empty } = await traced(cdp, async () => {
    // The floor of the measure: a callback that does nothing, traced the same way on the same page.
    await page.evaluate(() => {
      const emptyFrame = () => {
        window.__emptyFrame = requestAnimationFrame(emptyFrame);
      };
      window.__emptyFrame = requestAnimationFrame(emptyFrame);
    });
    await server.broadcast(count, 1000 / STATES_PER_SECOND);
    await sleep(seconds * 1000 + 200);
    await page.evaluate(() => cancelAnimationFrame(window.__emptyFrame));
  });

  // The same again with the timer paused: nothing visible changes at all.
  await server.engine('pause');
  await sleep(500);
  await watchDomWrites(page);
  const pausedSeconds = Math.min(seconds, 20);
  await server.broadcast(pausedSeconds * STATES_PER_SECOND, 1000 / STATES_PER_SECOND);
  await sleep(pausedSeconds * 1000 + 200);
  const paused = await domWrites(page);

  const ms = (value) => value.toFixed(4);
  const perSecond = (value, over) => (value / over).toFixed(2);
  console.log(`viewer page, running timer, ${STATES_PER_SECOND} states/s for ${seconds} s (1920x1080, headless chromium)`);
  console.log(`  DOM writes: ${perSecond(running.total, seconds)}/s in all (${JSON.stringify(running.byTarget)} over ${seconds} s)`);
  console.log(`  DOM writes that changed nothing shown: ${perSecond(running.unchanged, seconds)}/s`);
  const change = (from, to) => `${to - from >= 0 ? '+' : ''}${to - from}`;
  console.log(`  JS heap used after GC: start ${heapStart} bytes, end ${heapEnd} bytes (${change(heapStart, heapEnd)})`);
  console.log(`  every 10 s: ${heapSamples.join(', ')}`);
  console.log(`the same ${seconds} s again under the browser's trace`);
  console.log(`  animation frames traced: ${frames.length} (${(frames.length / seconds).toFixed(1)}/s)`);
  console.log(`  script time per frame (the page's frame callback): median ${ms(median(frames))} ms, p95 ${ms(percentile(frames, 95))} ms, max ${ms(Math.max(...frames))} ms`);
  console.log(`  an empty frame callback traced alongside (the floor of this measure): median ${ms(median(empty))} ms`);
  console.log(`  whole animation frame task (callback + browser around it): median ${ms(median(fired))} ms`);
  console.log(`  state messages handled: ${messages.length}, median ${ms(median(messages))} ms each`);
  console.log(`paused timer, ${STATES_PER_SECOND} states/s for ${pausedSeconds} s`);
  console.log(`  DOM writes: ${perSecond(paused.total, pausedSeconds)}/s (${JSON.stringify(paused.byTarget)})`);
} finally {
  await closeBench(browser, server);
}
