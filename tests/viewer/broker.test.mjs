// The event network in a real browser: rooms published by headless Chronels on a real mosquitto,
// the overview and the display page reading them through the broker's WebSocket listener.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, view, waitForView } from './harness.mjs';
import { startBroker, startRoom } from './broker_network.mjs';

describe('the overview of every room', () => {
  let broker;
  let rooms = [];
  let browser;

  before(async () => {
    broker = await startBroker();
    rooms = [await startRoom(broker, 'salle-a'), await startRoom(broker, 'salle-b')];
    browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
  });
  after(async () => {
    await browser?.close();
    for (const room of rooms) {
      room.kill();
    }
    broker?.stop();
  });

  it('shows both rooms, each with its timer counting and the one after it', async () => {
    const [a] = rooms;
    await a.http('POST', '/api/v1/timers', { title: 'Keynote', speaker: 'Marie Curie', duration_ms: 600000 });
    await a.http('POST', '/api/v1/timers', { title: 'Questions', duration_ms: 300000 });
    broker.publish('chronel/v1/rooms/salle-a/commands', JSON.stringify({ command: 'go', token: a.token }));

    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${a.port}/overview?broker=${encodeURIComponent(broker.ws)}`);
    const tile = (room) => page.locator(`section.room[data-room="${room}"]`);
    await tile('salle-a').locator('.title', { hasText: 'Keynote' }).waitFor({ timeout: 10000 });
    assert.equal(await tile('salle-a').locator('.speaker').textContent(), 'Marie Curie');
    await tile('salle-b').waitFor({ timeout: 10000 });
    assert.equal(await tile('salle-a').locator('.next').textContent(), 'Ensuite : Questions');
    assert.match(await tile('salle-a').locator('.digits').textContent(), /^(10:00|09:5\d)$/);
    assert.equal(await tile('salle-b').locator('.presence').textContent(), 'En ligne');
    assert.equal(await page.locator('#status').textContent(), 'Connecté au broker');
    // It counts on between messages.
    const before = await tile('salle-a').locator('.digits').textContent();
    await page.waitForFunction((shown) => document.querySelector('section.room[data-room="salle-a"] .digits')
      .textContent !== shown, before, { timeout: 5000 });
    const output = process.env.VIEWER_TEST_OUTPUT ?? '/tmp';
    await page.screenshot({ path: `${output}/overview-1920.png` });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: `${output}/overview-phone.png` });
    await page.close();
  });

  // A remote display: the page follows room a through the broker, served by another program (any
  // copy of the page would do), counting on its own clock against the state's instants.
  it("follows a room through the broker, as exact as the device's clock", async () => {
    const address = `http://127.0.0.1:${rooms[1].port}/viewer?broker=${encodeURIComponent(broker.ws)}&room=salle-a`;
    const exact = await browser.newPage();
    const fast = await browser.newPage();
    // This device's clock runs 5 s ahead of the room's.
    await fast.addInitScript(() => {
      const wall = Date.now;
      Date.now = () => wall() + 5000;
    });
    await exact.goto(address);
    await fast.goto(address);
    for (const page of [exact, fast]) {
      await waitForView(page, { title: 'Keynote', speaker: 'Marie Curie', connected: true }, 10000);
    }
    const seconds = (digits) => {
      const [minutes, rest] = digits.split(':').map(Number);
      return minutes * 60 + rest;
    };
    const state = await rooms[0].http('GET', '/api/v1/state');
    const roomLeft = Math.floor((state.transport.remaining_ms - (Date.now() - state.transport.started_at)) / 1000);
    const [shown, shownFast] = [seconds((await view(exact)).digits), seconds((await view(fast)).digits)];
    assert.ok(Math.abs(shown - roomLeft) <= 1, `exact page ${shown} s, room ${roomLeft} s`);
    assert.ok(Math.abs(roomLeft - shownFast - 5) <= 1, `fast page ${shownFast} s, room ${roomLeft} s`);
    // A command through the broker reaches the page without the room's network.
    broker.publish('chronel/v1/rooms/salle-a/commands',
      JSON.stringify({ command: 'message', token: rooms[0].token, text: 'Deux minutes', color: 'orange' }));
    await waitForView(exact, { message: /Deux minutes/ }, 10000);
    await exact.screenshot({ path: `${process.env.VIEWER_TEST_OUTPUT ?? '/tmp'}/viewer-through-broker.png` });
    await exact.close();
    await fast.close();
  });

  it('recovers when the broker is replaced: the rooms publish again, the page links again', async () => {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${rooms[0].port}/overview?broker=${encodeURIComponent(broker.ws)}`);
    await page.locator('section.room[data-room="salle-a"] .title', { hasText: 'Keynote' }).waitFor({ timeout: 10000 });
    await broker.restart();
    await page.locator('#status:not(.connected)').waitFor({ timeout: 10000 });
    await page.locator('#status.connected').waitFor({ timeout: 15000 });
    // Both rooms are back on the new broker, whose retained messages came from them again.
    await page.reload();
    await page.locator('section.room[data-room="salle-a"] .title', { hasText: 'Keynote' }).waitFor({ timeout: 15000 });
    await page.locator('section.room[data-room="salle-b"]').waitFor({ timeout: 15000 });
    await page.close();
  });

  it('shows a room whose machine died as offline within the keep-alive', async () => {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${rooms[0].port}/overview?broker=${encodeURIComponent(broker.ws)}`);
    const presence = page.locator('section.room[data-room="salle-b"] .presence');
    await presence.waitFor({ timeout: 10000 });
    rooms[1].kill('SIGKILL');
    await page.locator('section.room.offline[data-room="salle-b"]').waitFor({ timeout: 20000 });
    assert.match(await presence.textContent(), /^Hors ligne depuis 0:\d\d$/);
    await page.close();
  });
});
