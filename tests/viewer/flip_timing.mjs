// When the pages' digits change, against the server's own instants: shared by the browser test and
// the viewer benchmark. A page can be given a wall clock set wrong and a clock that runs fast, as
// devices have; it still records each change of its digits by the machine's true time.
import { connect } from 'node:net';
import { openViewer, sleep, timer, waitForView } from './harness.mjs';

// The devices of the scenario: two with a wall clock set wrong, one whose clock runs 200 ppm fast,
// nine as they should be.
export const DEVICE_CLOCKS = [{ skewMs: 2000 }, { skewMs: -1500 }, { rate: 1.0002 }, ...Array(9).fill({})];

// Twelve pages, one per device clock, among `others` listening displays, while a timer runs and a
// message goes to every display each half second for `seconds`. Resolves to each page's flip errors
// (ms late against the server's instant; negative: early).
export async function measureFlips(server, browser, { seconds, others }) {
  const listening = await openListeningDisplays(server.port, others);
  try {
    await server.engine('replaceAllTimers', { timers: [timer({ id: 'talk', title: 'Conférence', duration_ms: 3_600_000 })] });
    const pages = [];
    for (const clock of DEVICE_CLOCKS) {
      const target = await browser.newPage();
      await bendClocks(target, clock);
      pages.push(target);
    }
    let transport = null;
    pages[0].on('websocket', (socket) => socket.on('framereceived', ({ payload }) => {
      const message = JSON.parse(payload);
      if (message.type === 'state' || message.type === 'changes') {
        transport = message.data.transport ?? transport;
      }
    }));
    await Promise.all(pages.map((target) => openViewer(target, server)));
    await server.engine('start');
    await Promise.all(pages.map((target) => waitForView(target, { digits: /^59:5\d$/ })));
    await sleep(2000); // a few exchanges of times
    await Promise.all(pages.map(forgetFlips));
    for (let i = 0; i < seconds * 2; i += 1) {
      await server.engine('showMessage', { text: `Message ${i}`, color: 'green' });
      await sleep(500);
    }
    if (transport?.running !== true) {
      throw new Error('the running timer never reached the first page');
    }
    const errors = [];
    for (const target of pages) {
      errors.push(await flipErrors(target, transport));
      await target.close();
    }
    return errors;
  } finally {
    listening.close();
  }
}

// Bends the page's clocks before any of its scripts runs, and records every change of the digits.
// `skewMs` moves Date.now; `rate` makes both performance.now and Date.now run fast or slow.
export function bendClocks(page, { skewMs = 0, rate = 1 } = {}) {
  return page.addInitScript(({ skewMs, rate }) => {
    const realNow = performance.now.bind(performance);
    const origin = performance.timeOrigin;
    const trueNow = () => origin + realNow();
    if (rate !== 1) {
      const base = realNow();
      performance.now = () => base + (realNow() - base) * rate;
    }
    Date.now = () => Math.floor(origin + performance.now() + skewMs);
    window.__flips = [];
    document.addEventListener('DOMContentLoaded', () => {
      const digits = document.getElementById('timer-display');
      new MutationObserver(() => window.__flips.push({ at: trueNow(), text: digits.textContent }))
        .observe(digits, { childList: true, characterData: true, subtree: true });
    });
  }, { skewMs, rate });
}

export function forgetFlips(page) {
  return page.evaluate(() => {
    window.__flips = [];
  });
}

// How late each recorded change came (negative: early) against the instant the server's transport
// says the time left passed that whole second. The digits show whole seconds cut, so "04:59" is
// due when the time left falls below 5 minutes.
export async function flipErrors(page, transport) {
  const flips = await page.evaluate(() => window.__flips);
  const errors = [];
  for (const { at, text } of flips) {
    const match = /^(\d+):(\d\d)$/.exec(text);
    if (!match) {
      continue;
    }
    const shownSeconds = Number(match[1]) * 60 + Number(match[2]);
    const due = transport.started_at + transport.remaining_ms - (shownSeconds + 1) * 1000;
    errors.push(at - due);
  }
  return errors;
}

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// `count` WebSocket displays that only listen, spread over loopback addresses as a wall of screens
// comes from many machines; half take the lean form. Resolves once every handshake is answered.
export async function openListeningDisplays(port, count) {
  const sockets = [];
  // Fifty at a time, within the server's queue of connections waiting to be taken.
  for (let first = 0; first < count; first += 50) {
    await openSome(port, first, Math.min(count, first + 50), sockets);
  }
  return { close: () => sockets.forEach((socket) => socket.destroy()) };
}

function openSome(port, first, end, sockets) {
  const opened = [];
  for (let i = first; i < end; i += 1) {
    const socket = connect({ host: '127.0.0.1', port, localAddress: `127.0.1.${1 + (i % 8)}` });
    sockets.push(socket);
    opened.push(new Promise((resolve, reject) => {
      socket.once('error', reject);
      socket.once('data', (chunk) => {
        socket.on('data', () => {});
        if (chunk.toString('latin1').startsWith('HTTP/1.1 101')) {
          resolve();
        } else {
          reject(new Error(`display ${i} refused: ${chunk.toString('latin1').split('\r\n')[0]}`));
        }
      });
      socket.write(`GET /ws${i % 2 ? '?view=lean' : ''} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n` +
        'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n' +
        'Sec-WebSocket-Version: 13\r\n\r\n');
    }));
  }
  return Promise.all(opened);
}
