// The backstage page in a real browser, with a Plateau session: the countdown on the server's
// clock, the running order with its planned and projected starts and the current notes, and
// talkback that reaches the window's bar and comes back "Vu par la régie". Checked with axe-core
// at the phone's width and the laptop's.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { LOOPBACK, launchBrowser, pairedPage, seriousViolations, sleep, startServer, timer } from './harness.mjs';

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  const status = await server.quit();
  assert.deepEqual(status, { code: 0, signal: null });
});

const base = () => `http://${LOOPBACK}:${server.port}`;

describe('the backstage page', () => {
  it('counts down, lists the running order and talks back to the desk', async () => {
    await server.engine('replaceAllTimers', {
      timers: [
        timer({ id: 'a', title: 'Accueil', duration_ms: 600_000, notes: 'Micro main gauche' }),
        timer({ id: 'b', title: 'Keynote', speaker: 'Marie', duration_ms: 1_800_000 }),
        timer({ id: 'c', title: 'Questions', duration_ms: 900_000 }),
      ],
    });
    await server.engine('setPlannedStart', { value: '14:00' });
    await server.engine('selectTimer', { id: 'a' });
    await server.engine('start');
    const context = await launchBrowser({ viewport: { width: 360, height: 740 } });
    try {
      const page = await pairedPage(context, server, 'plateau', 'Régisseur cour');
      await page.goto(`${base()}/stage`);
      await page.waitForFunction(() => /^(09|10):\d\d$/.test(document.getElementById('stage-digits').textContent));
      const first = await page.textContent('#stage-digits');
      await page.waitForFunction((shown) => document.getElementById('stage-digits').textContent !== shown, first);
      assert.equal(await page.textContent('#stage-title'), 'Accueil');
      await page.waitForFunction(() => document.getElementById('stage-notes').textContent === 'Micro main gauche');
      await page.waitForFunction(() => document.querySelectorAll('#stage-order li').length === 3);
      const rows = await page.$$eval('#stage-order li', (items) => items.map((item) => [item.className, item.textContent]));
      assert.equal(rows[0][0], 'current');
      assert.match(rows[0][1], /^Accueil10:00 · prévu 14:00$/);
      assert.match(rows[1][1], /^Keynote · Marie30:00 · prévu 14:10 · estimé \d\d:\d\d$/);
      assert.match(rows[2][1], /prévu 14:40 · estimé/);
      assert.match(await page.textContent('#stage-next'), /^Ensuite: Keynote \(Marie\)/);
      // Nothing needs a horizontal scroll on a phone.
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
      const small = await page.$$eval('button, input', (controls) =>
        controls.filter((control) => control.getBoundingClientRect().height < 44).map((control) => control.id || control.textContent));
      assert.deepEqual(small, []);
      assert.deepEqual(await seriousViolations(page), []);
      const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
      mkdirSync(output, { recursive: true });
      await page.screenshot({ path: path.join(output, 'stage_360x740.png'), fullPage: true });

      // A preset, then a free text that would be markup elsewhere.
      await page.getByRole('button', { name: 'Envoyer à la régie : Micro HS' }).click();
      await page.waitForFunction(() => document.getElementById('talkback-status').textContent === 'Envoyé à la régie');
      await sleep(2100); // one note every 2 s
      await page.getByLabel('Note libre').fill('Invité <b>en retard</b>');
      await page.getByRole('button', { name: 'Envoyer', exact: true }).click();
      await page.waitForFunction(() => document.querySelectorAll('#talkback-sent li').length === 2);
      const { notes } = await server.command({ cmd: 'talkback' });
      assert.deepEqual(notes.map(({ sender, text, acknowledged }) => ({ sender, text, acknowledged })), [
        { sender: 'Régisseur cour', text: 'Micro HS', acknowledged: false },
        { sender: 'Régisseur cour', text: 'Invité <b>en retard</b>', acknowledged: false },
      ]);
      const sentFirst = await page.$$eval('#talkback-sent li', (items) => items.map((item) => [item.children.length, item.textContent]));
      assert.deepEqual(sentFirst, [[2, 'Invité <b>en retard</b>Envoyé'], [2, 'Micro HSEnvoyé']]);

      // Too soon after the last one: the page says when to try again.
      await page.getByRole('button', { name: 'Envoyer à la régie : Speaker prêt' }).click();
      await page.waitForFunction(() => document.getElementById('talkback-status').textContent.startsWith('Trop de notes'));

      // The desk's "Vu" comes back to the sender.
      await server.command({ cmd: 'acknowledge', id: notes[0].id });
      await page.waitForFunction(() => document.querySelector('#talkback-sent li:last-child .seen')?.textContent === 'Vu par la régie');

      await page.setViewportSize({ width: 1280, height: 800 });
      await page.screenshot({ path: path.join(output, 'stage_1280x800.png'), fullPage: true });
      assert.deepEqual(await seriousViolations(page), []);
    } finally {
      await context.close();
    }
  });

  it('sends nothing without a session that may, and says why', async () => {
    const context = await launchBrowser();
    try {
      const reader = await pairedPage(context, server, 'lecture', 'Salle');
      await reader.goto(`${base()}/stage`);
      await reader.waitForFunction(() => document.getElementById('stage-session').textContent !== '' ||
        document.querySelectorAll('#stage-order li').length > 0);
      await reader.getByRole('button', { name: 'Envoyer à la régie : Micro HS' }).click();
      await reader.waitForFunction(() => document.getElementById('talkback-status').textContent ===
        'Cet appareil ne peut pas envoyer de note à la régie.');
    } finally {
      await context.close();
    }
    const stranger = await launchBrowser();
    try {
      const page = await stranger.newPage();
      await page.goto(`${base()}/stage`);
      await page.waitForFunction(() => document.getElementById('stage-session').textContent.startsWith('Cet appareil n’est pas associé'));
      assert.equal(await page.getByRole('button', { name: 'Envoyer à la régie : Micro HS' }).isDisabled(), true);
    } finally {
      await stranger.close();
    }
  });
});
