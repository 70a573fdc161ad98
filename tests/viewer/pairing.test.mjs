// The pairing page in a real browser: a code from the operator lets one browser in, once, with its
// role, and the session's secret never reaches the page's scripts.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { LOOPBACK, launchBrowser, startServer } from './harness.mjs';

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  const status = await server.quit();
  assert.deepEqual(status, { code: 0, signal: null });
});

const pairUrl = (code) => `http://${LOOPBACK}:${server.port}/pair#${code}`;

// What the page's own scripts get from the API, with the browser's credentials.
async function fetchStatus(page, method, route) {
  return page.evaluate(async ([verb, path]) => {
    const body = verb === 'GET' ? undefined : '{}';
    const headers = { 'Content-Type': 'application/json' };
    return (await fetch(path, { method: verb, headers, body })).status;
  }, [method, route]);
}

async function submit(page, name) {
  if (name !== undefined) {
    await page.getByLabel('Nom de cet appareil').fill(name);
  }
  await page.getByRole('button', { name: 'Associer' }).click();
  await page.waitForFunction(() => !document.getElementById('status').textContent.endsWith('…'));
  return page.getByRole('status').textContent();
}

describe('pairing a browser', () => {
  it('lets the browser in once, with its role, behind a cookie the page cannot read', async () => {
    const { code } = await server.command({ cmd: 'pairing', role: 'regie' });
    const context = await launchBrowser();
    try {
      const page = await context.newPage();
      await page.goto(pairUrl(code));
      assert.equal(await page.getByLabel("Code d'association").inputValue(), code);
      // The code leaves the address bar as soon as the page has it.
      assert.equal(new URL(page.url()).hash, '');
      assert.equal(await fetchStatus(page, 'GET', '/api/v1/show'), 401);

      assert.equal(await submit(page, 'Tablette plateau'), 'Appareil associé : Régie.');
      const cookie = (await context.cookies()).find((entry) => entry.name === 'chronel_session');
      assert.ok(cookie, 'the session cookie is set');
      assert.equal(cookie.httpOnly, true);
      assert.equal(cookie.sameSite, 'Strict');
      assert.equal(await page.evaluate(() => document.cookie.includes('chronel_session')), false);
      assert.equal(await fetchStatus(page, 'GET', '/api/v1/show'), 200);
      assert.equal(await fetchStatus(page, 'POST', '/api/v1/start'), 200);

      const { sessions } = await server.command({ cmd: 'sessions' });
      assert.deepEqual(
        sessions.map(({ name, role }) => ({ name, role })),
        [{ name: 'Tablette plateau', role: 'regie' }],
      );

      // The same code again, from another browser: used up.
      const other = await launchBrowser();
      try {
        const second = await other.newPage();
        await second.goto(pairUrl(code));
        assert.match(await submit(second), /^Code inconnu, déjà utilisé ou expiré/);
        assert.equal(await fetchStatus(second, 'GET', '/api/v1/show'), 401);
      } finally {
        await other.close();
      }
      assert.equal((await server.command({ cmd: 'sessions' })).sessions.length, 1);
    } finally {
      await context.close();
    }
  });

  it('gives a reading session the show but not the transport', async () => {
    const { code } = await server.command({ cmd: 'pairing', role: 'lecture' });
    const context = await launchBrowser();
    try {
      const page = await context.newPage();
      await page.goto(pairUrl(code.toLowerCase().replace('-', ' ')));
      assert.equal(await submit(page), 'Appareil associé : Lecture.');
      assert.equal(await fetchStatus(page, 'GET', '/api/v1/show'), 200);
      assert.equal(await fetchStatus(page, 'POST', '/api/v1/start'), 403);
    } finally {
      await context.close();
    }
  });
});
