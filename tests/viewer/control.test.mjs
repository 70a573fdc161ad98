// The operator page in a real browser, two Régie sessions at once against the engine: an edit in
// one shows in the other, a conflict says so and shows the timer as it stands, the transport and
// the stage's notes, a revoked session thrown out; axe-core and the phone's width.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { LOOPBACK, launchBrowser, pairedPage, seriousViolations, startServer, timer } from './harness.mjs';

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  const status = await server.quit();
  assert.deepEqual(status, { code: 0, signal: null });
});

const base = () => `http://${LOOPBACK}:${server.port}`;

async function openControl(context, name) {
  const page = await pairedPage(context, server, 'regie', name);
  await page.goto(`${base()}/control`);
  await page.waitForFunction(() => document.querySelectorAll('#order li').length > 0);
  return page;
}

const rowTitles = (page) => page.$$eval('#order li', (items) => items.map((item) => item.firstChild.textContent));

describe('the operator page', () => {
  it('runs the show from two browsers at once', async () => {
    await server.engine('replaceAllTimers', {
      timers: [timer({ id: 'a', title: 'Accueil', duration_ms: 300_000 }), timer({ id: 'b', title: 'Keynote', duration_ms: 1_200_000 })],
    });
    await server.engine('selectTimer', { id: 'a' });
    const first = await launchBrowser({ viewport: { width: 360, height: 740 } });
    const second = await launchBrowser();
    try {
      const one = await openControl(first, 'Tablette');
      const two = await openControl(second, 'Portable');
      assert.deepEqual(await rowTitles(two), ['Accueil', 'Keynote']);

      // An addition in one shows in the other; the engine has it.
      await one.getByLabel('Titre *').fill('Pause café');
      await one.getByLabel('Minutes').fill('15');
      await one.getByRole('button', { name: 'Ajouter', exact: true }).click();
      await two.waitForFunction(() => [...document.querySelectorAll('#order li')].some((item) => item.textContent.startsWith('Pause café')));
      const timers = await one.evaluate(async () => (await (await fetch('/api/v1/timers')).json()).timers.map((t) => [t.title, t.duration_ms]));
      assert.deepEqual(timers.at(-1), ['Pause café', 900_000]);

      // The editor's rules, in its words.
      await one.getByLabel('Titre *').fill('');
      await one.getByRole('button', { name: 'Ajouter', exact: true }).click();
      await one.waitForFunction(() => /titre/i.test(document.getElementById('editor-status').textContent));

      // A conflict: the first opens Keynote, the second renames it meanwhile.
      await one.getByRole('button', { name: 'Modifier Keynote' }).click();
      await two.getByRole('button', { name: 'Modifier Keynote' }).click();
      await two.getByLabel('Titre *').fill('Keynote de Marie');
      await two.getByRole('button', { name: 'Enregistrer' }).click();
      await one.waitForFunction(() => [...document.querySelectorAll('#order li')].some((item) => item.textContent.startsWith('Keynote de Marie')));
      await one.getByLabel('Titre *').fill('Keynote de Paul');
      await one.getByRole('button', { name: 'Enregistrer' }).click();
      await one.waitForFunction(() => document.getElementById('editor-status').textContent.startsWith('Ce timer a été modifié'));
      assert.equal(await one.inputValue('#editor-title'), 'Keynote de Marie');

      // Reordering by buttons, then the transport from one seen in the other.
      await two.getByRole('button', { name: 'Monter Pause café' }).click();
      await one.waitForFunction(() => document.querySelectorAll('#order li')[1]?.textContent.startsWith('Pause café'));
      await one.getByRole('button', { name: 'Démarrer ou mettre en pause' }).click();
      await two.waitForFunction(() => document.getElementById('toggle').textContent === 'Pause');

      // A note from the stage, seen from the page.
      const stage = await launchBrowser();
      try {
        const plateau = await pairedPage(stage, server, 'plateau', 'Cour');
        assert.equal(await plateau.evaluate(async () => (await fetch('/api/v1/talkback', { method: 'POST',
          headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ text: 'Micro HS' }) })).status), 201);
      } finally {
        await stage.close();
      }
      await one.getByRole('button', { name: 'Marquer vue la note « Micro HS »' }).click();
      await two.waitForFunction(() => document.querySelector('#talkback li')?.textContent.includes('Vue'));
      assert.equal((await server.command({ cmd: 'talkback' })).notes.at(-1).acknowledged, true);

      // The phone's width: nothing to scroll sideways, targets of 44 px, no serious violation.
      assert.ok(await one.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
      const small = await one.$$eval('button, input, select, textarea', (controls) => controls
        .filter((control) => control.type !== 'checkbox' && control.getBoundingClientRect().height < 44)
        .map((control) => control.id || control.getAttribute('aria-label') || control.textContent));
      assert.deepEqual(small, []);
      assert.deepEqual(await seriousViolations(one), []);
      assert.deepEqual(await seriousViolations(two), []);
      const output = process.env.VIEWER_TEST_OUTPUT ?? path.resolve('screenshots');
      mkdirSync(output, { recursive: true });
      const top = (page) => page.evaluate(() => { document.activeElement?.blur(); scrollTo(0, 0); });
      await top(one);
      await one.screenshot({ path: path.join(output, 'control_360x740.png') });
      for (const [width, height] of [[768, 1024], [1280, 800]]) {
        await two.setViewportSize({ width, height });
        await top(two);
        assert.ok(await two.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
        await two.screenshot({ path: path.join(output, `control_${width}x${height}.png`) });
      }

      // The second session revoked: its page is thrown out and its controls held.
      const { sessions } = await server.command({ cmd: 'sessions' });
      await server.command({ cmd: 'revoke', id: sessions.find((session) => session.name === 'Portable').id });
      await two.waitForFunction(() => document.getElementById('session').textContent.startsWith('Session terminée'), null, { timeout: 10_000 });
      assert.equal(await two.locator('#transport').evaluate((set) => set.disabled), true);
    } finally {
      await first.close();
      await second.close();
    }
  });
});
