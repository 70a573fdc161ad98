// The viewer page in Debian's chromium against the real viewer server. Exact times come from the
// page's fake clock (playwright's clock) where a check depends on them; elsewhere the checks only
// wait, with a bound, for what a person would see.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import {
  HOSTED,
  LOOPBACK,
  SERVER_TIME_ZONE,
  domWrites,
  installPageClock,
  launchBrowser,
  openViewer,
  sleep,
  startServer,
  timer,
  view,
  waitForView,
  watchDomWrites,
} from './harness.mjs';
import { DEVICE_CLOCKS, bendClocks, flipErrors, forgetFlips, measureFlips, percentile } from './flip_timing.mjs';

let browser;
let server;
let page;
const foreignRequests = [];

// A fresh browser for each test: the page clock a test installs belongs to its whole context.
async function guardedBrowser(options) {
  const context = await launchBrowser(options);
  // Any request that leaves the loopback address is a fault of the page (or of a test).
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.hostname !== LOOPBACK) {
      foreignRequests.push(url.href);
      return route.abort();
    }
    return route.continue();
  });
  return context;
}

after(() => {
  assert.deepEqual(foreignRequests, [], 'the page only ever talks to the loopback address');
});

beforeEach(async () => {
  server = await startServer();
  browser = await guardedBrowser();
  page = browser.pages()[0] ?? (await browser.newPage());
});

afterEach(async () => {
  await browser?.close();
  const status = await server.quit();
  assert.deepEqual(status, { code: 0, signal: null }, `the server ends cleanly:\n${server.log.join('\n')}`);
});

// A stopped state showing exactly `remaining` of a timer.
function stoppedState(fields, remaining, extra = {}) {
  const current = timer(fields);
  return {
    timers: [current],
    current_id: current.id,
    transport: { running: false, remaining_ms: remaining },
    ...extra,
  };
}

// The countdown's rules (digits, colours, progress, overtime) are tested on node
// (tests/web/countdown.test.mjs); here, that the page draws them as the clock runs.
describe('countdown', () => {
  it('counts down by the local clock from the time left at sending', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 60_000);
    // The server's clock is three seconds behind the browser's: that must not matter. The server
    // takes off the few milliseconds between the seed and its sending.
    await server.seed({ ...stoppedState({ duration_ms: 120_000, warn_yellow_ms: 60_000, warn_red_ms: 1000 }, 61_500),
      transport: { running: true, remaining_ms: 61_500 } }, -3000);
    await waitForView(page, { digits: '01:01', digitsClass: 'normal' });
    await page.clock.runFor(1000);
    await waitForView(page, { digits: '01:00', digitsClass: 'normal' });
    await page.clock.runFor(1000);
    await waitForView(page, { digits: '00:59', digitsClass: 'warning', fillClass: 'warning' });
    await page.clock.fastForward(58_000);
    await waitForView(page, { digits: '00:01', digitsClass: 'warning' });
    await page.clock.runFor(700);
    await waitForView(page, { digits: '00:00', digitsClass: 'danger', fillClass: 'danger' });
    await page.clock.runFor(1000);
    await waitForView(page, { digits: '00:00', digitsClass: 'finished', fillClass: '', width: '100%' });
    await page.clock.runFor(5000);
    assert.equal((await view(page)).digits, '00:00', 'no overtime');
  });

  it('counts past zero as +MM:SS in the danger colour when the show counts overtime', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 60_000);
    const timerFields = { duration_ms: 120_000, warn_yellow_ms: 60_000, warn_red_ms: 10_000 };
    await server.seed({ ...stoppedState(timerFields, 1500), transport: { running: true, remaining_ms: 1500 },
      overtime: true });
    await waitForView(page, { digits: '00:01', digitsClass: 'danger' });
    await page.clock.runFor(2000);
    await waitForView(page, { digits: '+00:00', digitsClass: 'danger', fillClass: 'danger', width: '100%' });
    await page.clock.runFor(65_000);
    await waitForView(page, { digits: '+01:05', digitsClass: 'danger' });

    // Paused past zero: the count stands; automatic advance, or overtime off, gives 00:00 back.
    const paused = { ...stoppedState(timerFields, 0), transport: { running: false, remaining_ms: 0, overtime_ms: 125_000 } };
    await server.seed({ ...paused, overtime: true });
    await waitForView(page, { digits: '+02:05', digitsClass: 'danger' });
    await server.seed({ ...paused, overtime: true, auto_advance: true });
    await waitForView(page, { digits: '00:00', digitsClass: 'finished', fillClass: '' });
    await server.seed({ ...paused, overtime: true });
    await waitForView(page, { digits: '+02:05' });
    await server.seed(paused);
    await waitForView(page, { digits: '00:00', digitsClass: 'finished' });
  });

  // The kinds' rules run on node on the rows the window's tests share (tests/cases/timer_faces.json);
  // here, that the page draws each kind as its clock runs, and what it looks like.
  it('shows each kind of timer: until, chronometer, clock, title card, digits hidden at zero', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 60_000);
    const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
    mkdirSync(output, { recursive: true });
    // After the digits' transitions of colour and size, which run on the real clock.
    const shoot = async (name) => {
      await sleep(400);
      await page.screenshot({ path: path.join(output, `viewer-kind-${name}.png`) });
    };
    const running = (fields, remaining, extra = {}) =>
      server.seed({ ...stoppedState(fields, remaining, extra), transport: { running: true, remaining_ms: remaining } });

    await running({ title: 'Jusqu\'au déjeuner', kind: 'until', end_time: '12:30', duration_ms: 0,
      warn_yellow_ms: 120_000, warn_red_ms: 60_000 }, 185_500);
    await waitForView(page, { title: 'Jusqu\'au déjeuner', digits: '03:05', digitsClass: 'normal' });
    await shoot('until');
    await page.clock.runFor(66_000);
    await waitForView(page, { digits: '01:59', digitsClass: 'warning' });

    await running({ title: 'Improvisation', kind: 'countup', duration_ms: 0, warn_yellow_ms: 0, warn_red_ms: 0 }, 0);
    await waitForView(page, { title: 'Improvisation', digits: '00:00', digitsClass: 'normal' });
    await page.clock.runFor(2_500);
    await waitForView(page, { digits: '00:02', digitsClass: 'normal', width: '0%' });
    await shoot('countup');
    await page.clock.runFor(73_000);
    await waitForView(page, { digits: '01:15', digitsClass: 'normal' });

    await running({ title: 'Démonstration', kind: 'countup', duration_ms: 10_000, warn_yellow_ms: 3000,
      warn_red_ms: 1000, end_action: 'overtime' }, 10_000);
    await waitForView(page, { title: 'Démonstration', digits: '00:00' });
    await page.clock.runFor(12_000);
    await waitForView(page, { digits: '00:12', digitsClass: 'danger', fillClass: 'danger' });

    await server.seed(stoppedState({ title: 'Accueil', speaker: 'Foyer', kind: 'clock', duration_ms: 0 }, 0));
    const clock = await waitForView(page, { title: 'Accueil', digits: /^\d\d:\d\d:\d\d$/ });
    await page.clock.runFor(1000);
    await waitForView(page, { digits: (text) => text !== clock.digits });
    await shoot('clock');

    await server.seed(stoppedState({ title: 'Pause café', speaker: 'Offerte par notre partenaire', kind: 'none',
      duration_ms: 0 }, 0));
    await waitForView(page, { title: 'Pause café', speaker: 'Offerte par notre partenaire', digits: '',
      bodyClass: /digits-ended/ });
    await shoot('none');

    await running({ title: 'Conclusion', duration_ms: 60_000, end_action: 'hide', end_text: 'Merci à tous !' }, 1500);
    await waitForView(page, { title: 'Conclusion', digits: '00:01' });
    assert.doesNotMatch((await view(page)).bodyClass, /digits-ended/);
    await page.clock.runFor(1600);
    await waitForView(page, { digits: 'Merci à tous !', bodyClass: /digits-ended/ });
    await shoot('hide');
  });

  it('shows that no timer is selected, keeping the last colour', async () => {
    await openViewer(page, server);
    await server.seed(stoppedState({ duration_ms: 120_000, warn_yellow_ms: 60_000 }, 50_000));
    await waitForView(page, { digitsClass: 'warning' });
    const state = stoppedState({ duration_ms: 120_000 }, 50_000);
    await server.seed({ ...state, current_id: 'gone' });
    await waitForView(page, { title: 'Aucun timer sélectionné', speaker: '', digits: '--:--', width: '0%',
      digitsClass: 'warning' });
  });
});

describe('stage manager panel', () => {
  const first = timer({ title: 'Accueil', duration_ms: 600_000 });
  const second = timer({ title: 'Keynote', duration_ms: 1_200_000 });
  const panel = () => page.evaluate(() => ({
    displayed: getComputedStyle(document.getElementById('schedule-panel')).display !== 'none',
    time: document.getElementById('schedule-time').textContent,
    end: document.getElementById('schedule-end').textContent,
    plan: document.getElementById('schedule-plan').textContent,
    planClass: document.getElementById('schedule-plan').className,
    next: document.getElementById('schedule-next').textContent,
  }));

  // The server's clock runs on while the page's is paused, so on a loaded machine the page may
  // read a second further than the seed: the figures are compared to the second, the texts whole.
  const seconds = (text) => {
    const parts = /(\d+):(\d\d)(?::(\d\d))?/.exec(text);
    return parts === null ? null : parts.slice(1).filter((part) => part !== undefined)
      .reduce((total, part) => total * 60 + Number(part), 0);
  };
  const assertPanelNear = (actual, expected) => {
    for (const key of ['time', 'plan']) {
      const words = (text) => text.replace(/[\d:]+/g, '#');
      assert.equal(words(actual[key]), words(expected[key]), key);
      const got = seconds(actual[key]);
      const want = seconds(expected[key]);
      assert.ok(got === want || Math.abs(got - want) <= 1, `${key}: ${actual[key]}, expected ${expected[key]}`);
    }
    assert.deepEqual({ ...actual, time: expected.time, plan: expected.plan }, expected);
  };

  it('is an option of the page', async () => {
    await openViewer(page, server);
    assert.equal((await panel()).displayed, false);
  });

  // The device's clock 47.6 s fast and set to New York time: the panel still reads the show's
  // times, on the server's clock and in its time zone (Paris).
  it("shows the time of day, the projected end and the plan on the server's clock, in its time zone", async () => {
    await browser.close();
    browser = await guardedBrowser({ timezoneId: 'America/New_York' });
    page = browser.pages()[0] ?? (await browser.newPage());
    await installPageClock(page, { time: new Date(Date.parse('2026-12-15T13:59:00+01:00') + 47_600) });
    await openViewer(page, server, '?show=schedule');
    await page.clock.pauseAt(new Date(Date.parse('2026-12-15T14:00:00+01:00') + 47_600));
    // Each seed sets the server's clock to that instant; the page takes it with the state.
    const seedAt = (instant, state) => server.seed(state, Date.parse(instant) - Date.now());
    const stopped = { timers: [first, second], current_id: first.id, transport: { running: false, remaining_ms: 300_000 } };
    await seedAt('2026-12-15T14:00:00+01:00', { ...stopped, planned_start: '13:30' });
    await waitForView(page, { title: 'Accueil' });
    await page.clock.runFor(500);
    assertPanelNear(await panel(), { displayed: true, time: '14:00:00', end: 'Fin prévue 14:25',
      plan: 'En retard de 25:00', planClass: 'late', next: 'Ensuite: Keynote, 20:00, début prévu 13:40' });

    await seedAt('2026-12-15T14:00:01+01:00', { ...stopped, planned_start: '14:10' });
    await page.clock.runFor(500);
    assertPanelNear(await panel(), { displayed: true, time: '14:00:01', end: 'Fin prévue 14:25',
      plan: 'En avance de 14:58', planClass: 'early', next: 'Ensuite: Keynote, 20:00, début prévu 14:20' });

    // Without a plan only the projected end; with nothing selected, the whole running order.
    await seedAt('2026-12-15T14:00:01+01:00', { ...stopped, current_id: 'none' });
    await page.clock.runFor(500);
    assertPanelNear(await panel(), { displayed: true, time: '14:00:01', end: 'Fin prévue 14:30',
      plan: '', planClass: '', next: '' });

    // Past zero with overtime on: the count goes on and pushes the end.
    await seedAt('2026-12-15T14:00:02+01:00', { ...stopped, transport: { running: false, remaining_ms: 0, overtime_ms: 252_000 },
      overtime: true, planned_start: '13:30' });
    await waitForView(page, { digits: '+04:12', digitsClass: 'danger' });
    await page.clock.runFor(500);
    assertPanelNear(await panel(), { displayed: true, time: '14:00:02', end: 'Fin prévue 14:20',
      plan: 'En retard de 20:02', planClass: 'late', next: 'Ensuite: Keynote, 20:00, début prévu 13:40' });
    const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
    mkdirSync(output, { recursive: true });
    await page.screenshot({ path: path.join(output, 'viewer-schedule.png') });
  });

  // Each change of the current timer (a row's play button, then the next and previous timers while
  // running) keeps the panel where the server's figures are, and where a page opened afresh is.
  it('agrees with the server and with a fresh page after every change of the current timer', async () => {
    await browser.close();
    browser = await guardedBrowser({ timezoneId: 'America/New_York' });
    page = await browser.newPage();
    await bendClocks(page, { skewMs: 47_600 });
    const timers = [timer({ id: 'a', duration_ms: 50_000 }), timer({ id: 'b', duration_ms: 70_000 }),
      timer({ id: 'c', duration_ms: 80_000 })];
    await server.engine('replaceAllTimers', { timers });
    await server.engine('setAutoAdvance', { value: true });
    const planned = new Intl.DateTimeFormat('fr-FR', { timeZone: SERVER_TIME_ZONE, hour: '2-digit', minute: '2-digit',
      hourCycle: 'h23' }).format(new Date(Date.now() - 1_800_000));
    await server.engine('setPlannedStart', { value: planned });
    await openViewer(page, server, '?show=schedule');
    const figures = async () => {
      const state = await (await fetch(server.url().replace('/viewer', '/api/v1/state'))).json();
      return { end: state.schedule.projected_end_text, plan: state.schedule.plan_text };
    };
    const shown = async (target) => {
      const { end, plan } = await target.evaluate(() => ({
        end: document.getElementById('schedule-end').textContent,
        plan: document.getElementById('schedule-plan').textContent,
      }));
      return { end, plan };
    };
    for (const [op, args] of [['startTimer', { id: 'c' }], ['previous'], ['previous'], ['next'], ['startTimer', { id: 'a' }]]) {
      await server.engine(op, args);
      const expected = await figures();
      await page.waitForFunction((plan) => document.getElementById('schedule-plan').textContent === plan, expected.plan,
        { timeout: 5000 }).catch(() => {});
      assert.deepEqual(await shown(page), expected, `after ${op}`);
      const fresh = await browser.newPage();
      await bendClocks(fresh, { skewMs: 47_600 });
      await openViewer(fresh, server, '?show=schedule');
      await fresh.waitForFunction(() => document.getElementById('schedule-plan').textContent !== '', null, { timeout: 5000 });
      assert.deepEqual(await shown(fresh), expected, `a page opened after ${op}`);
      await fresh.close();
    }
  });
});

describe('what comes next', () => {
  it('shows the next timer on ?show=next, and that none follows after the last', async () => {
    const opening = timer({ id: 'o', title: 'Accueil', duration_ms: 600_000 });
    const keynote = timer({ id: 'k', title: 'Keynote', speaker: 'Marie Curie', duration_ms: 1_200_000 });
    await server.engine('replaceAllTimers', { timers: [opening, keynote] });
    await openViewer(page, server, '?show=next');
    const next = () => page.evaluate(() => ({
      displayed: getComputedStyle(document.getElementById('next-panel')).display !== 'none',
      label: document.getElementById('next-label').textContent,
      title: document.getElementById('next-title').textContent,
      speaker: document.getElementById('next-speaker').textContent,
      details: document.getElementById('next-details').textContent,
    }));
    await server.engine('selectTimer', { id: 'o' });
    await page.waitForFunction(() => document.getElementById('next-title').textContent === 'Keynote');
    assert.deepEqual(await next(), { displayed: true, label: 'Ensuite', title: 'Keynote', speaker: 'Marie Curie',
      details: 'Durée 20:00' });
    await server.engine('setPlannedStart', { value: '14:00' });
    await page.waitForFunction(() => document.getElementById('next-details').textContent.includes('Début'));
    assert.equal((await next()).details, 'Durée 20:00 · Début prévu 14:10');
    const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
    mkdirSync(output, { recursive: true });
    await page.screenshot({ path: path.join(output, 'viewer-next.png') });

    await server.engine('next');
    await page.waitForFunction(() => document.getElementById('next-title').textContent === 'Aucun timer ensuite');
    assert.deepEqual(await next(), { displayed: true, label: 'Ensuite', title: 'Aucun timer ensuite', speaker: '',
      details: '' });
    // A page without the option keeps its look.
    const plain = await browser.newPage();
    await openViewer(plain, server);
    assert.equal(await plain.evaluate(() => getComputedStyle(document.getElementById('next-panel')).display), 'none');
  });
});

describe('connection', () => {
  it('introduces itself, reports what it shows and keeps counting through a restart', async () => {
    const sent = [];
    page.on('websocket', (socket) => socket.on('framesent', ({ payload }) => sent.push(JSON.parse(payload))));
    await server.engine('replaceAllTimers', {
      timers: [timer({ id: 'keynote', title: 'Keynote', duration_ms: 600_000 }),
        timer({ id: 'panel', title: 'Table ronde', duration_ms: 180_000 })],
    });
    await server.engine('start');
    await openViewer(page, server);
    assert.ok((await view(page)).connected);

    const clientId = await page.evaluate(() => localStorage.getItem('viewer_client_id'));
    assert.match(clientId, /^v-[0-9a-z]+\d{13}$/);
    const hello = sent.find((message) => message.type === 'hello');
    // Opened without options: its view is the empty query.
    assert.deepEqual(hello.data,
      { client_id: clientId, user_agent: await page.evaluate(() => navigator.userAgent), view: '' });
    assert.deepEqual(await server.clients(), [clientId]);

    await waitForView(page, { digits: /^09:[0-5]\d$/ }, 3000);
    const start = Date.now();
    while (sent.filter((message) => message.type === 'metrics').length < 2 && Date.now() - start < 5000) {
      await sleep(50);
    }
    const metrics = sent.filter((message) => message.type === 'metrics');
    assert.ok(metrics.length >= 2, 'metrics every second');
    for (const { data } of metrics) {
      assert.equal(data.client_id, clientId);
      assert.ok(data.estimated_remaining_ms > 540_000 && data.estimated_remaining_ms < 600_000);
      assert.ok(Math.abs(data.local_time - Date.now()) < 10_000);
    }
    assert.ok(metrics[1].data.estimated_remaining_ms < metrics[0].data.estimated_remaining_ms);

    await page.evaluate(() => {
      window.__statuses = [];
      // Every text the status takes, also those replaced within the same task.
      new MutationObserver((records) => {
        for (const record of records) {
          window.__statuses.push(...Array.from(record.addedNodes, (node) => node.textContent));
        }
      }).observe(document.getElementById('status-text'), { childList: true });
    });
    const sockets = [];
    const probes = [];
    page.on('websocket', (socket) => sockets.push(socket.url()));
    page.on('request', (request) => probes.push(`${request.method()} ${new URL(request.url()).pathname}`));
    await server.stop();
    await waitForView(page, { status: 'Reconnexion...', connected: false });
    // The next try is refused: an error, then the wait before another.
    await page.waitForFunction(() => window.__statuses.join(',').includes('Reconnexion...,Erreur,Reconnexion...'),
      null, { timeout: 5000 });
    const before = (await view(page)).digits;
    await waitForView(page, { digits: new RegExp(`^(?!${before}$)09:`) }, 3000);
    // While the server is away the page asks over plain HTTP: no socket fails, so no browser
    // holds back the next one once the server is back.
    assert.deepEqual(sockets, []);
    assert.ok(probes.length >= 1 && probes.every((probe) => probe === 'HEAD /api/status'), probes.join(', '));

    // The show moves on while the displays are cut off.
    await server.engine('pause');
    await server.engine('selectTimer', { id: 'panel' });
    const restarted = await server.start();
    assert.equal(restarted.port, server.port);
    await waitForView(page, { status: 'Connecte', title: 'Table ronde', digits: '03:00' }, 4000);
    assert.equal(sockets.length, 1);
    await sleep(1200);
    assert.equal((await view(page)).digits, '03:00', 'a paused timer does not count');
  });

  it("keeps its identity in the tab's storage, or makes one per load without it", async () => {
    await openViewer(page, server);
    const first = await page.evaluate(() => sessionStorage.getItem('viewer_client_id'));
    assert.equal(await page.evaluate(() => localStorage.getItem('viewer_client_id')), first);
    await page.reload();
    await waitForView(page, { status: 'Connecte' });
    assert.equal(await page.evaluate(() => sessionStorage.getItem('viewer_client_id')), first);
    // Its identity is all it keeps: nothing per change that it would never read back.
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)), ['viewer_client_id']);

    const blocked = await browser.newPage();
    try {
      await blocked.addInitScript(() => {
        for (const name of ['localStorage', 'sessionStorage']) {
          Object.defineProperty(window, name, {
            get() {
              throw new DOMException('Stockage refusé', 'SecurityError');
            },
          });
        }
      });
      const hellos = [];
      blocked.on('websocket', (socket) => socket.on('framesent', ({ payload }) => {
        const message = JSON.parse(payload);
        if (message.type === 'hello') {
          hellos.push(message.data.client_id);
        }
      }));
      await server.seed(stoppedState({ title: 'Sans stockage', duration_ms: 300_000 }, 300_000));
      await openViewer(blocked, server);
      await waitForView(blocked, { title: 'Sans stockage', digits: '05:00' });
      assert.equal(hellos.length, 1);
      assert.match(hellos[0], /^v-\d{13}$/);
    } finally {
      await blocked.close();
    }
  });

  it('closes a connection that hangs and tries again every two seconds', async () => {
    const html = await (await fetch(server.url())).text();
    // A server that serves the page and then never answers the WebSocket handshake.
    const upgrades = [];
    const hanging = createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(html);
    });
    hanging.on('upgrade', (request, socket) => upgrades.push(socket));
    await new Promise((resolve) => hanging.listen(0, LOOPBACK, resolve));
    try {
      await page.clock.install();
      await page.goto(`http://${LOOPBACK}:${hanging.address().port}/viewer`);
      await waitForCount(upgrades, 1);
      await page.clock.pauseAt(Date.now() + 1000);
      assert.deepEqual(await statusOf(page), { status: 'Connexion...', connected: false });
      await page.clock.runFor(8000);
      assert.equal((await view(page)).status, 'Connexion...');
      await page.clock.runFor(2000);
      await waitForView(page, { status: 'Reconnexion...' });
      assert.equal(upgrades.length, 1);
      await page.clock.runFor(2000);
      await waitForCount(upgrades, 2);
    } finally {
      for (const socket of upgrades) {
        socket.destroy();
      }
      hanging.closeAllConnections();
      await new Promise((resolve) => hanging.close(resolve));
    }
  });

  it('comes back from the back/forward cache connected, with the current state', async () => {
    await server.engine('replaceAllTimers', {
      timers: [timer({ id: 'before', title: 'Avant' }), timer({ id: 'after', title: 'Après', duration_ms: 240_000 })],
    });
    await openViewer(page, server);
    await waitForView(page, { title: 'Avant' });
    await page.evaluate(() => {
      window.__statuses = [];
      const status = document.getElementById('status-text');
      new MutationObserver(() => window.__statuses.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
      window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
    });
    await waitForClients(server, 0);

    // The show moves on while the page sits in the cache.
    await server.engine('selectTimer', { id: 'after' });
    await server.engine('start');
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })));
    await waitForView(page, { status: 'Connecte', connected: true, title: 'Après' });
    assert.deepEqual(await page.evaluate(() => window.__statuses), ['Reconnexion...', 'Connecte']);
    // The frame loop runs again: the digits count down.
    await waitForView(page, { digits: /^03:5\d$/ }, 3000);
    await waitForClients(server, 1);
  });

  it('keeps the screen awake and asks again when the page comes back', async () => {
    await page.addInitScript(() => {
      window.__wakeLocks = [];
      Object.defineProperty(navigator, 'wakeLock', {
        value: {
          async request(type) {
            const sentinel = { type, released: false };
            window.__wakeLocks.push(sentinel);
            return sentinel;
          },
        },
      });
    });
    await openViewer(page, server);
    await page.waitForFunction(() => window.__wakeLocks.length === 1);
    await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await sleep(100);
    assert.equal(await page.evaluate(() => window.__wakeLocks.length), 1, 'the lock is still held');
    await page.evaluate(() => {
      window.__wakeLocks[0].released = true; // what the browser does when the page is hidden
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction(() => window.__wakeLocks.length === 2 && window.__wakeLocks[1].type === 'screen');
  });
});

describe('speaker message', () => {
  it('shows and hides the message in its colour, with compact sizes', async () => {
    await server.engine('replaceAllTimers', {
      timers: [timer({ id: 'one', title: 'Ouverture' }), timer({ id: 'two', title: 'Clôture' })],
    });
    await openViewer(page, server);
    const fullSize = await fontSize(page, 'timer-display');
    await server.engine('showMessage', { text: 'Plus que 5 minutes', color: 'orange' });
    await waitForView(page, { message: 'Plus que 5 minutes', messageClass: 'visible orange' });
    assert.deepEqual(await compactIds(page), ['progress-bar', 'timer-display', 'timer-info', 'timer-speaker', 'timer-title']);
    await page.waitForFunction((size) => parseFloat(getComputedStyle(document.getElementById('timer-display')).fontSize) < size, fullSize);
    assert.deepEqual(await page.evaluate(() => getComputedStyle(document.getElementById('message-container')).borderTopColor),
      'rgb(255, 193, 7)');

    // Another timer: the message and the compact sizes stay.
    await server.engine('selectTimer', { id: 'two' });
    await waitForView(page, { title: 'Clôture', messageClass: 'visible orange' });
    assert.equal((await compactIds(page)).length, 5);

    await server.engine('showMessage', { text: 'Micro coupé', color: 'red' });
    await waitForView(page, { message: 'Micro coupé', messageClass: 'visible red' });
    await server.engine('hideMessage');
    await waitForView(page, { messageClass: '' });
    assert.deepEqual(await compactIds(page), []);
  });

  it('flashes the block until the next state and the screen for 1500 ms', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 1000);
    const message = { text: 'Regardez la régie', color: 'red', visible: true };
    await server.seed(stoppedState({ title: 'Flash' }, 60_000, { message: { ...message, flash: true } }));
    await waitForView(page, { messageClass: 'visible red flash', flashClass: 'active' });
    // 100 ms later the engine sends the same message without the flash.
    await page.clock.runFor(100);
    await server.seed(stoppedState({ title: 'Flash' }, 60_000, { message: { ...message, flash: false } }));
    await waitForView(page, { messageClass: 'visible red', flashClass: 'active' });
    await page.clock.runFor(1300);
    assert.equal((await view(page)).flashClass, 'active');
    await page.clock.runFor(200);
    await waitForView(page, { flashClass: '', messageClass: 'visible red' });
  });

  it('starts the flash once while the states keep carrying it', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 1000);
    await page.evaluate(() => {
      // Starts, restarts included: the layer's class going from without "active" to with it.
      window.__flashStarts = 0;
      const layer = document.getElementById('screen-flash');
      new MutationObserver((records) => {
        records.forEach((record, i) => {
          const before = record.oldValue ?? '';
          const after = i + 1 < records.length ? records[i + 1].oldValue ?? '' : layer.className;
          if (!before.includes('active') && after.includes('active')) {
            window.__flashStarts += 1;
          }
        });
      }).observe(layer, { attributeFilter: ['class'], attributeOldValue: true });
    });
    const flashing = { text: 'Régie', color: 'red', visible: true, flash: true };
    const state = stoppedState({ id: 'tc', title: 'Timecode' }, 60_000,
      { message: flashing, customization: { show_timecode: true } });
    // Timecode frames arrive while the flash is on.
    for (let frame = 0; frame < 4; frame += 1) {
      await server.seed({ ...state, timecode: { tc: `00:00:00:0${frame}` } });
      await waitForView(page, { timecode: `00:00:00:0${frame}`, flashClass: 'active' });
      await page.clock.runFor(40);
    }
    assert.equal(await page.evaluate(() => window.__flashStarts), 1);
    await page.clock.runFor(1500 - 4 * 40);
    await waitForView(page, { flashClass: '', messageClass: 'visible red' });

    // A state without the flash, then one with it: a new flash.
    await server.seed({ ...state, message: { ...flashing, flash: false } });
    await page.clock.runFor(40);
    await server.seed(state);
    await waitForView(page, { flashClass: 'active' });
    assert.equal(await page.evaluate(() => window.__flashStarts), 2);
  });

  it('runs the engine flash on the page', async () => {
    await server.engine('replaceAllTimers', { timers: [timer({ title: 'Flash réel' })] });
    await server.engine('showMessage', { text: 'Attention', color: 'green' });
    await openViewer(page, server);
    await page.evaluate(() => {
      window.__flashClasses = [];
      new MutationObserver(() => window.__flashClasses.push(document.getElementById('screen-flash').className))
        .observe(document.getElementById('screen-flash'), { attributes: true });
    });
    await server.engine('flashMessage');
    await page.waitForFunction(() => window.__flashClasses.includes('active'));
    await waitForView(page, { flashClass: '', messageClass: 'visible green' }, 4000);
  });
});

describe('display options', () => {
  it('blacks out the show, also over a transparent background', async () => {
    await server.engine('replaceAllTimers', { timers: [timer({ title: 'Noir' })] });
    await server.engine('updateCustomization', { customization: { show_current_time: true } });
    await openViewer(page, server, '?bg=transparent');
    await waitForView(page, { bodyClass: 'transparent', bodyBackground: 'rgba(0, 0, 0, 0)', containerShown: true });
    await server.engine('setBlackout', { value: true });
    await waitForView(page, { bodyClass: 'transparent blackout', bodyBackground: 'rgb(0, 0, 0)', containerShown: false,
      clockShown: true, status: 'Connecte' });
    await server.engine('setBlackout', { value: false });
    await waitForView(page, { bodyClass: 'transparent', containerShown: true });
  });

  it('leaves nothing but black on a full blackout: no background, logo, clock or badge', async () => {
    await server.engine('replaceAllTimers', { timers: [timer({ title: 'Noir complet' })] });
    await server.engine('updateCustomization', { customization: { show_current_time: true, show_timecode: true,
      logo_url: HOSTED.logo, background_url: HOSTED.background } });
    await server.engine('setFullBlackout', { value: true });
    await openViewer(page, server, '?bg=transparent');
    await waitForView(page, { bodyClass: 'transparent', containerShown: true, clockShown: true });
    await server.engine('setBlackout', { value: true });
    await waitForView(page, { bodyClass: /blackout full-blackout/, bodyBackground: 'rgb(0, 0, 0)', containerShown: false });
    const shown = await page.evaluate(() => ['logo', 'background-image', 'current-time', 'timecode-display',
      'connection-status'].filter((id) => getComputedStyle(document.getElementById(id)).visibility !== 'hidden'));
    assert.deepEqual(shown, []);
    await server.engine('setFullBlackout', { value: false });
    await waitForView(page, { bodyClass: /blackout$/, clockShown: true });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('connection-status')).visibility),
      'visible');
    await server.engine('setBlackout', { value: false });
    await waitForView(page, { bodyClass: 'transparent', containerShown: true });
  });

  it('places the logo and the background, shows the clock and the timecode', async () => {
    await page.clock.setFixedTime(new Date('2025-03-14T21:05:03+01:00'));
    await server.engine('replaceAllTimers', { timers: [timer({ title: 'Habillage' })] });
    await openViewer(page, server);
    await server.engine('updateCustomization', {
      customization: { logo_url: HOSTED.logo, logo_position: 'bottom-right', logo_scale: 1.5,
        background_url: HOSTED.background, show_current_time: true, show_timecode: true },
    });
    await waitForView(page, { clockShown: true, clock: '21:05:03', timecodeShown: true, timecode: '--:--:--:--' });
    await page.waitForFunction(() => document.getElementById('logo').complete &&
      document.getElementById('background-image').complete);
    const images = await page.evaluate(() => {
      const logo = document.getElementById('logo');
      const background = document.getElementById('background-image');
      const box = logo.getBoundingClientRect();
      return {
        logoClass: logo.className,
        logoTransform: logo.style.transform,
        logoLoaded: logo.complete && logo.naturalWidth > 0,
        logoRightGap: innerWidth - box.right,
        logoBottomGap: innerHeight - box.bottom,
        backgroundClass: background.className,
        backgroundShown: getComputedStyle(background).display !== 'none',
        backgroundLoaded: background.complete && background.naturalWidth > 0,
      };
    });
    const rootFont = 16;
    assert.deepEqual(images, {
      logoClass: 'visible bottom-right', logoTransform: 'scale(1.5)', logoLoaded: true,
      logoRightGap: 2 * rootFont, logoBottomGap: 2 * rootFont,
      backgroundClass: 'visible', backgroundShown: true, backgroundLoaded: true,
    });

    await server.engine('updateTimecode', { timecode: { tc: '10:20:30:12' } });
    await waitForView(page, { timecode: '10:20:30:12' });
    await page.clock.setFixedTime(new Date('2025-03-15T09:00:07+01:00'));
    await waitForView(page, { clock: '09:00:07' }, 3000);

    await server.engine('updateCustomization', { customization: { logo_position: 'top-left' } });
    await waitForView(page, { clockShown: false, timecodeShown: false });
    assert.deepEqual(await page.evaluate(() => ['logo', 'background-image']
      .map((id) => getComputedStyle(document.getElementById(id)).display)), ['none', 'none']);
  });

  it('takes a new timer and a new look from one state', async () => {
    await server.seed(stoppedState({ id: 'first', title: 'Premier' }, 60_000));
    await openViewer(page, server);
    await waitForView(page, { title: 'Premier', digits: '01:00' });
    await server.seed(stoppedState({ id: 'second', title: 'Second' }, 120_000, {
      customization: { logo_url: HOSTED.logo, background_url: HOSTED.background, show_current_time: true,
        show_timecode: true },
      timecode: { tc: '01:02:03:04' },
    }));
    await waitForView(page, { title: 'Second', digits: '02:00', clockShown: true, timecodeShown: true,
      timecode: '01:02:03:04' });
    const look = await page.evaluate(() => ({
      logo: document.getElementById('logo').getAttribute('src'),
      logoShown: getComputedStyle(document.getElementById('logo')).display !== 'none',
      background: document.getElementById('background-image').getAttribute('src'),
    }));
    assert.deepEqual(look, { logo: HOSTED.logo, logoShown: true, background: HOSTED.background });
  });

  const options = [
    { query: '?only=timer', bodyClass: 'only-timer', bodyTransform: '' },
    { query: '?bg=transparent', bodyClass: 'transparent', bodyTransform: '' },
    { query: '?scale=0', bodyClass: '', bodyTransform: '' },
    { query: '?scale=grand', bodyClass: '', bodyTransform: '' },
    { query: '?scale=1', bodyClass: '', bodyTransform: '' },
    { query: '?scale=1.5', bodyClass: '', bodyTransform: 'scale(1.5)' },
    { query: '?scale=0.75x&only=timer&bg=transparent', bodyClass: 'only-timer transparent', bodyTransform: 'scale(0.75)' },
  ];

  it('reads its URL options', async () => {
    for (const { query, bodyClass, bodyTransform } of options) {
      await openViewer(page, server, query);
      const shown = await view(page);
      assert.deepEqual({ bodyClass: shown.bodyClass, bodyTransform: shown.bodyTransform }, { bodyClass, bodyTransform }, query);
    }
    await openViewer(page, server, '?scale=1.5');
    const box = await page.evaluate(() => document.body.getBoundingClientRect().toJSON());
    assert.deepEqual({ width: box.width, height: box.height, x: box.x }, { width: 1920, height: 1080, x: -320 });
  });

  it('shows only the digits with only=timer, compact while a message shows', async () => {
    await server.engine('replaceAllTimers', { timers: [timer({ title: 'Seul', speaker: 'Personne' })] });
    await server.engine('showMessage', { text: 'Invisible ici', color: 'green' });
    await openViewer(page, server, '?only=timer');
    // Compact once the state with its message has come, which may be after the connection.
    await page.waitForFunction(() => document.getElementById('timer-display').classList.contains('compact'));
    const shown = await page.evaluate(() => ['timer-info', 'timer-display', 'progress-bar', 'message-container']
      .map((id) => getComputedStyle(document.getElementById(id)).display));
    assert.deepEqual(shown, ['none', 'block', 'none', 'none']);
    assert.ok((await compactIds(page)).includes('timer-display'));
  });
});

describe('texts from the show', () => {
  it('go into the page as text, never as markup', async () => {
    const title = '<img src=x onerror=alert(1)>';
    const speaker = '<b>Orateur</b> & co';
    const message = '<script>window.__injected = 1</script><i>Fin</i>';
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    });
    await server.engine('replaceAllTimers', { timers: [timer({ title, speaker })] });
    await server.engine('showMessage', { text: message, color: 'red' });
    await openViewer(page, server);
    await waitForView(page, { title, speaker, message });
    const markup = await page.evaluate(() => ({
      elements: ['timer-title', 'timer-speaker', 'message-container']
        .map((id) => document.getElementById(id).childElementCount),
      injected: window.__injected,
      images: document.images.length,
    }));
    await sleep(200);
    assert.deepEqual(markup, { elements: [0, 0, 0], injected: undefined, images: 2 });
    assert.deepEqual(dialogs, []);
  });
});

describe('rendering cost', () => {
  it('writes nothing when the same state comes again', async () => {
    await server.seed(stoppedState({ title: 'Pause', speaker: 'Régie' }, 90_000, {
      message: { text: 'En attente', color: 'green', visible: true },
      customization: { logo_url: HOSTED.logo, show_timecode: true },
      timecode: { tc: '00:00:10:00' },
    }));
    await openViewer(page, server);
    await waitForView(page, { title: 'Pause', messageClass: 'visible green', timecode: '00:00:10:00' });
    await sleep(700); // transitions and image loading settle
    await watchDomWrites(page);
    await server.broadcast(20, 20);
    await sleep(800);
    assert.deepEqual(await domWrites(page), { total: 0, unchanged: 0, byTarget: {} });
  });

  it('writes the digits only when they change while a timer runs', async () => {
    await installPageClock(page);
    await openViewer(page, server);
    await page.clock.pauseAt(Date.now() + 1000);
    // Half a second over, as the server takes off the time between the seed and its sending.
    await server.seed({ ...stoppedState({ duration_ms: 600_000 }, 300_500), transport: { running: true, remaining_ms: 300_500 } });
    await waitForView(page, { digits: '05:00' });
    await watchDomWrites(page);
    await page.clock.runFor(3000); // about 180 frames
    const writes = await domWrites(page);
    assert.equal(writes.unchanged, 0);
    assert.equal(writes.byTarget['timer-display'], 3, 'one write per second shown');
    // The bar moves by a tenth of a percent every 600 ms.
    assert.ok(writes.byTarget['progress-fill'] <= 6, JSON.stringify(writes));
    assert.equal(writes.total, writes.byTarget['timer-display'] + writes.byTarget['progress-fill']);
  });
});

describe('stage look', () => {
  const screens = [
    { name: 'viewer-1920x1080.png', viewport: { width: 1920, height: 1080 }, scale: 1 },
    { name: 'viewer-phone.png', viewport: { width: 390, height: 844 }, scale: 2 },
    // The display of the README (docs/display.png).
    { name: 'display.png', viewport: { width: 1280, height: 720 }, scale: 1 },
  ];

  it('looks like a stage display on a wall screen and on a phone', async () => {
    const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
    mkdirSync(output, { recursive: true });
    await server.engine('replaceAllTimers', {
      timers: [timer({ id: 'keynote', title: "Keynote d'ouverture", speaker: 'Claire Dubois', duration_ms: 1_200_000 })],
    });
    await server.engine('subtractTime', { ms: 465_000 });
    await server.engine('start');
    await server.engine('showMessage', { text: 'Merci de conclure dans 5 minutes', color: 'orange' });
    await server.engine('updateCustomization', {
      customization: { logo_url: HOSTED.logo, logo_position: 'top-left', logo_scale: 0.8,
        show_current_time: true, show_timecode: true },
    });
    await server.engine('updateTimecode', { timecode: { tc: '01:12:45:08' } });
    for (const screen of screens) {
      const context = await guardedBrowser({ viewport: screen.viewport, deviceScaleFactor: screen.scale });
      const shot = context.pages()[0] ?? (await context.newPage());
      try {
        await openViewer(shot, server);
        await waitForView(shot, { messageClass: 'visible orange', timecode: '01:12:45:08', digits: /^1[0-2]:[0-5][0-9]$/ });
        await sleep(800); // let the fades end
        const fits = await shot.evaluate(() => ['timer-display', 'message-container', 'timer-title', 'progress-bar']
          .map((id) => {
            const box = document.getElementById(id).getBoundingClientRect();
            return box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight;
          }));
        assert.deepEqual(fits, [true, true, true, true], `${screen.name}: everything on screen`);
        await shot.screenshot({ path: path.join(output, screen.name) });
      } finally {
        await context.close();
      }
    }
  });
});

// --- helpers ---------------------------------------------------------------------------------

async function fontSize(target, id) {
  return target.evaluate((element) => parseFloat(getComputedStyle(document.getElementById(element)).fontSize), id);
}

function compactIds(target) {
  return target.evaluate(() => Array.from(document.querySelectorAll('.compact'), (element) => element.id).sort());
}

function statusOf(target) {
  return target.evaluate(() => ({
    status: document.getElementById('status-text').textContent,
    connected: document.getElementById('status-dot').classList.contains('connected'),
  }));
}

async function waitForCount(list, count, timeout = 5000) {
  const deadline = Date.now() + timeout;
  while (list.length < count) {
    if (Date.now() > deadline) {
      throw new Error(`expected ${count}, got ${list.length}`);
    }
    await sleep(20);
  }
}

// Waits until that many displays are introduced to the server.
async function waitForClients(target, count, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const clients = await target.clients();
    if (clients.length === count) {
      return;
    }
    if (Date.now() > deadline) {
      throw new Error(`expected ${count} displays, the server has ${clients.length}`);
    }
    await sleep(25);
  }
}

describe('lean messages, contact and timecode', () => {
  // The page's traffic as it goes: every message the server sends it, and what it sends.
  function recordTraffic(target) {
    const traffic = { received: [], sent: [] };
    target.on('websocket', (socket) => {
      socket.on('framereceived', ({ payload }) => traffic.received.push(JSON.parse(payload)));
      socket.on('framesent', ({ payload }) => traffic.sent.push(JSON.parse(payload)));
    });
    return traffic;
  }

  it('takes the whole state once, then only what changed, numbered', async () => {
    const traffic = recordTraffic(page);
    const timers = Array.from({ length: 200 }, (_, i) => timer({ id: `t${i}`, title: `Session ${i}`, duration_ms: 600_000 }));
    await server.engine('replaceAllTimers', { timers });
    await server.engine('selectTimer', { id: 't5' });
    await openViewer(page, server);
    await waitForView(page, { title: 'Session 5', digits: '10:00' });
    await server.engine('start');
    await server.engine('showMessage', { text: 'Plus que 5 minutes', color: 'orange' });
    await server.engine('next');
    await waitForView(page, { title: 'Session 6', message: 'Plus que 5 minutes' });

    // The screen's own role comes once, after its hello, beside the feed.
    assert.equal(traffic.received.filter((message) => message.type === 'role').length, 1);
    const [first, ...rest] = traffic.received.filter((message) => !['sync', 'role'].includes(message.type));
    assert.equal(first.type, 'state');
    // What the page shows and nothing of the running order: a reconnection costs what a change costs.
    assert.equal(first.data.timers, undefined);
    assert.equal(first.data.current.title, 'Session 5');
    assert.ok(JSON.stringify(first).length <= 2048, JSON.stringify(first));
    assert.ok(rest.length >= 3);
    rest.forEach((message, i) => {
      assert.equal(message.type, 'changes');
      assert.equal(message.seq, first.seq + i + 1);
      assert.ok(JSON.stringify(message).length <= 512, JSON.stringify(message));
    });
    assert.ok(traffic.sent.some((message) => message.type === 'hello'));
  });

  it('asks for the whole state again after a missed change', async () => {
    let dropNext = false;
    await page.routeWebSocket(/\/ws/, (ws) => {
      const toServer = ws.connectToServer();
      toServer.onMessage((text) => {
        if (dropNext && JSON.parse(text).type === 'changes') {
          dropNext = false;
          return;
        }
        ws.send(text);
      });
      ws.onMessage((text) => toServer.send(text));
    });
    const traffic = recordTraffic(page);
    await server.seed(stoppedState({ title: 'Ouverture', duration_ms: 300_000 }, 300_000));
    await openViewer(page, server);
    await waitForView(page, { title: 'Ouverture', digits: '05:00' });
    dropNext = true;
    await server.seed(stoppedState({ title: 'Perdu', duration_ms: 240_000 }, 240_000));
    await server.seed(stoppedState({ title: 'Keynote', duration_ms: 180_000 }, 180_000, { blackout: false }));
    await waitForView(page, { title: 'Keynote', digits: '03:00' });
    assert.ok(traffic.sent.some((message) => message.type === 'resync'), 'the page asked for the whole state');
  });

  it('says it is out of touch while a timer runs, and clears on reconnection', async () => {
    await server.seed({ ...stoppedState({ title: 'En direct', duration_ms: 600_000 }, 600_000),
      transport: { running: true, remaining_ms: 600_000 } });
    await openViewer(page, server);
    await waitForView(page, { title: 'En direct', digits: /^(10:00|09:5\d)$/ });
    assert.doesNotMatch((await view(page)).bodyClass, /offline/);
    await server.stop();
    await waitForView(page, { bodyClass: /offline/ }, 6000);
    assert.match(await page.textContent('#offline-text'), /^Hors ligne depuis [3-9] s$/);
    await server.start();
    await waitForView(page, { status: 'Connecte' }, 6000);
    await waitForView(page, { bodyClass: /^(?!.*offline)/ }, 2000);
  });

  // A source at 30 frames a second: the page runs the timecode on by itself between anchors,
  // follows a jump, and stops on the last frame when the source stops.
  it('runs the timecode on between anchors and stops with its source', async () => {
    await server.engine('updateCustomization', { customization: { show_timecode: true } });
    await openViewer(page, server);
    const label = (frame) => {
      const pad = (n) => String(n).padStart(2, '0');
      return `01:${pad(Math.floor(frame / 1800) % 60)}:${pad(Math.floor(frame / 30) % 60)}:${pad(frame % 30)}`;
    };
    const framesOf = (text) => {
      const [h, m, s, f] = text.split(/[:;]/).map(Number);
      return ((h * 60 + m) * 60 + s) * 30 + f;
    };
    const started = Date.now();
    let frame = 0;
    let sent = 0;
    const gaps = [];
    const send = async (from, count) => {
      for (let i = 0; i < count; i += 1) {
        frame = from + i;
        await server.engine('updateTimecode', { timecode: { tc: label(frame), fps: '30' } });
        sent += 1;
        await sleep(Math.max(0, started + sent * (1000 / 30) - Date.now()));
        if (i % 15 === 7) {
          gaps.push(framesOf((await view(page)).timecode) - frame);
        }
      }
    };
    await send(108_000, 45);
    await send(108_000 + 45 + 900, 30); // a jump of thirty seconds
    await sleep(300);
    const last = label(frame);
    await waitForView(page, { timecodeShown: true, timecode: last }, 2000);
    await sleep(500);
    assert.equal((await view(page)).timecode, last, 'a stopped source stays on its last frame');
    for (const gap of gaps) {
      assert.ok(Math.abs(gap) <= 2, `the page strays ${gap} frames from the source: ${gaps}`);
    }
  });
});

describe("the server's time", () => {
  // Twelve screens, three of them on devices whose clocks are wrong, among a thousand others: every
  // page flips its seconds at the server's instants, whatever its own clock says.
  it('flips every page at the server instants, whatever its own clock', async () => {
    const errorsByPage = await measureFlips(server, browser, { seconds: 6, others: 1000 });
    errorsByPage.forEach((errors, i) => {
      assert.ok(errors.length >= 4, `page ${i} flipped ${errors.length} times`);
      // A page counting on its own clock, or from the moment a state reached it, is off by its
      // clock's error or the delivery delay: seconds, or tens of milliseconds.
      const middle = percentile(errors.map(Math.abs), 50);
      assert.ok(middle <= 25, `page ${i} ${JSON.stringify(DEVICE_CLOCKS[i])}: flips off by ${errors.map(Math.round)} ms`);
    });
    // The figure the displays are built for (10 ms at the 99th percentile) depends on the machine's
    // load: printed here, measured by bench/viewer/flip_bench.mjs.
    const all = errorsByPage.flat().map(Math.abs);
    console.log(`# flips of 12 pages against the server's instants, 1000 other displays: ` +
      `median ${percentile(all, 50).toFixed(1)} ms, p99 ${percentile(all, 99).toFixed(1)} ms over ${all.length}`);
  });
});

describe('a server that stalls', () => {
  // The program frozen ten seconds (SIGSTOP) while a timer runs: the page's exchanges of times wait
  // all that time, then are all answered at once. None of them may move the page's clock: once
  // the server answers again, the digits flip at the server's instants, not a second early.
  it('keeps the page on the server clock through the stall', async () => {
    await bendClocks(page, { skewMs: 47_600 });
    let transport = null;
    page.on('websocket', (socket) => socket.on('framereceived', ({ payload }) => {
      const message = JSON.parse(payload);
      if (message.type === 'state' || message.type === 'changes') {
        transport = message.data.transport ?? transport;
      }
    }));
    await server.engine('replaceAllTimers', { timers: [timer({ id: 'talk', duration_ms: 3_600_000 })] });
    await openViewer(page, server);
    await server.engine('start');
    await waitForView(page, { digits: /^59:5\d$/ });
    await sleep(3000); // a few exchanges of times
    await server.stall(10_000);
    await sleep(2000); // the answers held back have come, and fresh ones after them
    await forgetFlips(page);
    await sleep(4000);
    const errors = await flipErrors(page, transport);
    assert.ok(errors.length >= 3, `the page flipped ${errors.length} times`);
    const middle = percentile(errors.map(Math.abs), 50);
    assert.ok(middle <= 100, `after the stall the flips are off by ${errors.map(Math.round)} ms`);
  });
});

describe('identification', () => {
  it('gives its options and shows the name it is sent over everything for three seconds', async () => {
    await page.clock.install();
    await openViewer(page, server, '?only=timer&scale=1.5');
    await page.clock.pauseAt(Date.now() + 1000);
    let displays = [];
    for (let tries = 0; displays.length === 0 || displays[0].client_id === ''; tries += 1) {
      assert.ok(tries < 200, 'the page introduces itself');
      await sleep(25);
      displays = (await server.command({ cmd: 'displays' })).displays;
    }
    assert.equal(displays[0].view, '?only=timer&scale=1.5');

    const name = 'Salle <b>A</b> — régie';
    await server.command({ cmd: 'identify', client_id: displays[0].client_id, name });
    await page.waitForFunction(() => document.getElementById('identify-overlay').classList.contains('shown'));
    const overlay = () => page.evaluate(() => {
      const element = document.getElementById('identify-overlay');
      const box = element.getBoundingClientRect();
      const top = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
      return {
        text: element.textContent,
        markup: element.children.length,
        shown: getComputedStyle(element).display !== 'none',
        covers: box.width === innerWidth && box.height === innerHeight,
        onTop: top === element,
      };
    });
    assert.deepEqual(await overlay(), { text: name, markup: 0, shown: true, covers: true, onTop: true });
    const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
    mkdirSync(output, { recursive: true });
    await page.screenshot({ path: path.join(output, 'viewer_identify.png') });
    await page.clock.runFor(2900);
    assert.equal((await overlay()).shown, true);
    await page.clock.runFor(200);
    assert.equal((await overlay()).shown, false);
  });
});

describe('a message to one screen', () => {
  it('shows over the show\'s message until it is hidden', async () => {
    await openViewer(page, server, '');
    let displays = [];
    for (let tries = 0; displays.length === 0 || displays[0].client_id === ''; tries += 1) {
      assert.ok(tries < 200, 'the page introduces itself');
      await sleep(25);
      displays = (await server.command({ cmd: 'displays' })).displays;
    }
    await server.engine('showMessage', { text: 'Bravo', color: 'green' });
    const message = () => page.evaluate(() => {
      const element = document.getElementById('message-container');
      return { text: element.textContent, className: element.className, markup: element.children.length };
    });
    await page.waitForFunction(() => document.getElementById('message-container').textContent === 'Bravo');
    const clientId = displays[0].client_id;
    await server.command({ cmd: 'message', client_id: clientId, text: 'Plus que <b>2</b> min', color: 'orange' });
    await page.waitForFunction(() => document.getElementById('message-container').textContent.startsWith('Plus'));
    const own = await message();
    assert.equal(own.text, 'Plus que <b>2</b> min');
    assert.equal(own.markup, 0);
    assert.match(own.className, /visible/);
    assert.match(own.className, /orange/);
    // The show's message changes underneath; this screen keeps its own.
    await server.engine('showMessage', { text: 'Pause', color: 'red' });
    await sleep(200);
    assert.equal((await message()).text, 'Plus que <b>2</b> min');

    await server.command({ cmd: 'message', client_id: clientId, text: '' });
    await page.waitForFunction(() => document.getElementById('message-container').textContent === 'Pause');
    assert.match((await message()).className, /red/);
  });
});

describe('screens as individuals', () => {
  // The ids the server knows, with the names the window's list holds, until the check passes.
  async function displaysUntil(check, what) {
    let displays = [];
    for (let tries = 0; ; tries += 1) {
      displays = (await server.command({ cmd: 'displays' })).displays;
      if (check(displays)) {
        return displays;
      }
      assert.ok(tries < 200, `${what}: ${JSON.stringify(displays)}`);
      await sleep(25);
    }
  }
  const idOf = (page) => page.evaluate(() => sessionStorage.getItem('viewer_client_id'));
  const nameOf = (displays, id) => displays.find((display) => display.client_id === id)?.name;

  it('gives each page of one browser its own id, kept through a reload, and a duplicated tab a new one', async () => {
    const pages = [page, await browser.newPage(), await browser.newPage()];
    await openViewer(pages[0], server);
    await openViewer(pages[1], server);
    await openViewer(pages[2], server, '?only=timer&name=R%C3%A9gie');
    const ids = await Promise.all(pages.map(idOf));
    assert.equal(new Set(ids).size, 3, `three pages, three ids: ${ids}`);
    let displays = await displaysUntil((list) => nameOf(list, ids[2]) === 'Régie', 'the address names its screen');

    // Naming one names that one alone.
    await server.command({ cmd: 'name', client_id: ids[0], name: 'Salle' });
    displays = await displaysUntil((list) => list.length === 3, 'three displays');
    assert.deepEqual(ids.map((id) => nameOf(displays, id)), ['Salle', '', 'Régie']);

    // A reload keeps the page's id and so its name; the address does not rename a screen the
    // operator renamed since.
    await server.command({ cmd: 'name', client_id: ids[2], name: 'Régie son' });
    for (const reloaded of [pages[0], pages[2]]) {
      await reloaded.reload();
      await waitForView(reloaded, { status: 'Connecte' });
    }
    assert.deepEqual(await Promise.all(pages.map(idOf)), ids);
    displays = await displaysUntil((list) => list.length === 3 && list.every((display) => display.client_id !== ''),
      'the reloaded pages introduce themselves');
    assert.deepEqual(ids.map((id) => nameOf(displays, id)), ['Salle', '', 'Régie son']);

    // A duplicated tab starts with a copy of the tab's storage, and takes a new id.
    const stored = await pages[0].evaluate(() => Object.entries(sessionStorage));
    const duplicate = await browser.newPage();
    await duplicate.addInitScript((entries) => {
      if (!window.name) {
        window.name = 'copied';
        entries.forEach(([key, value]) => sessionStorage.setItem(key, value));
      }
    }, stored);
    await openViewer(duplicate, server);
    await duplicate.waitForFunction((original) => sessionStorage.getItem('viewer_client_id') !== original, ids[0]);
    const copyId = await idOf(duplicate);
    assert.ok(!ids.includes(copyId), copyId);
    displays = await displaysUntil((list) => list.length === 4 && nameOf(list, copyId) === '', 'the copy goes by its own id');
    assert.deepEqual(ids.map((id) => nameOf(displays, id)), ['Salle', '', 'Régie son']);
    assert.equal(await idOf(pages[0]), ids[0]);
  });

  it('takes the view and the blackout the window gives that screen alone, over its address', async () => {
    await server.seed(stoppedState({ title: 'Keynote', duration_ms: 300_000 }, 300_000));
    const pages = [page, await browser.newPage()];
    await openViewer(pages[0], server, '?only=timer');
    await openViewer(pages[1], server);
    const ids = await Promise.all(pages.map(idOf));
    await displaysUntil((list) => list.filter((display) => ids.includes(display.client_id)).length === 2,
      'both introduce themselves');
    const panelShown = (target) => target.evaluate(() =>
      getComputedStyle(document.getElementById('schedule-panel')).display !== 'none');

    await server.command({ cmd: 'role', client_id: ids[0], view: 'schedule' });
    await waitForView(pages[0], { bodyClass: 'show-schedule', title: 'Keynote' });
    assert.ok(await panelShown(pages[0]));
    await server.command({ cmd: 'role', client_id: ids[1], view: null, blackout: true });
    await waitForView(pages[1], { bodyClass: 'blackout', containerShown: false });
    assert.deepEqual(await view(pages[0]).then(({ containerShown }) => containerShown), true);

    // The role holds through a reload, from the first frame.
    await pages[1].reload();
    assert.equal(await pages[1].evaluate(() => document.body.className), 'blackout');
    await waitForView(pages[1], { status: 'Connecte', bodyClass: 'blackout' });

    // Given back to its address: the countdown alone again; the show's blackout stays the show's.
    await server.command({ cmd: 'role', client_id: ids[0], view: null });
    await waitForView(pages[0], { bodyClass: 'only-timer' });
    assert.equal(await panelShown(pages[0]), false);
    await server.command({ cmd: 'role', client_id: ids[1], view: null, blackout: false });
    await waitForView(pages[1], { bodyClass: '', containerShown: true });
    await server.engine('setBlackout', { value: true });
    await waitForView(pages[1], { bodyClass: 'blackout' });
    await waitForView(pages[0], { bodyClass: 'only-timer blackout' });
  });
});
