import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { ViewFeed, flashRises, parseMessage } from '../../services/server/web/protocol.mjs';
import { countdownView, findTimer } from '../../services/server/web/countdown.mjs';

const view = {
  version: 3, utc_now: 1000, current_id: 'a', transport: { running: false, remaining_ms: 60_000 },
  running: false, remaining_ms: 60_000, started_at: null, message: { text: '', visible: false },
  blackout: false, current: { id: 'a', title: 'Accueil', duration_ms: 60_000 }, next: null,
};

describe('the view feed', () => {
  it('takes the whole view, then each change in its order, merged', () => {
    const feed = new ViewFeed();
    assert.deepEqual(feed.take({ type: 'state', seq: 4, data: view }), { view, changed: null });
    const started = { utc_now: 2000, running: true, started_at: 2000, transport: { running: true, started_at: 2000, remaining_ms: 60_000 } };
    assert.deepEqual(feed.take({ type: 'changes', seq: 5, data: started }),
      { view: { ...view, ...started }, changed: ['utc_now', 'running', 'started_at', 'transport'] });
    const taken = feed.take({ type: 'changes', seq: 6, data: { blackout: true } });
    assert.equal(taken.view.blackout, true);
    assert.equal(taken.view.running, true);
    assert.equal(feed.lastSeq, 6);
  });

  it('asks for the whole view after a gap, before any view, and after a view without number', () => {
    const cases = [
      { name: 'a change missed', before: [{ type: 'state', seq: 1, data: view }], change: 3 },
      { name: 'a change taken twice', before: [{ type: 'state', seq: 1, data: view }], change: 1 },
      { name: 'no view yet', before: [], change: 1 },
      { name: 'a plain whole state', before: [{ type: 'state', data: view }], change: 1 },
    ];
    for (const row of cases) {
      const feed = new ViewFeed();
      row.before.forEach((message) => feed.take(message));
      assert.deepEqual(feed.take({ type: 'changes', seq: row.change, data: { blackout: true } }), { resync: true }, row.name);
      // Until the whole view comes again, every change is refused.
      assert.deepEqual(feed.take({ type: 'changes', seq: row.change + 1, data: {} }), { resync: true }, row.name);
    }
  });

  it('ignores what is not a view or a change', () => {
    const feed = new ViewFeed();
    for (const message of [null, [], { type: 'sync', data: {} }, { type: 'state', data: 'x' }, { type: 'changes' }]) {
      assert.equal(feed.take(message), null);
    }
    assert.equal(feed.view, null);
  });

  // What the server sends a display that joins late is the view the others merged: both show the same.
  it('shows after a resync what it showed from the changes', () => {
    const followed = new ViewFeed();
    followed.take({ type: 'state', seq: 0, data: view });
    const changes = [
      { current_id: 'b', current: { id: 'b', title: 'Keynote', duration_ms: 1_200_000, warn_red_ms: 60_000 }, after_ms: 0 },
      { utc_now: 5000, running: true, started_at: 5000, remaining_ms: 1_200_000,
        transport: { running: true, started_at: 5000, remaining_ms: 1_200_000 } },
      { message: { text: 'Plus que 5 minutes', color: 'orange', visible: true } },
    ];
    changes.forEach((data, i) => followed.take({ type: 'changes', seq: i + 1, data }));
    const joined = new ViewFeed();
    joined.take({ type: 'state', seq: 3, data: { ...followed.view, utc_now: 9000 } });
    const at = 1_000_000;
    assert.deepEqual(countdownView(joined.view, findTimer(joined.view), at),
      countdownView(followed.view, findTimer(followed.view), at));
    assert.deepEqual({ ...joined.view, utc_now: 0 }, { ...followed.view, utc_now: 0 });
  });
});

describe('messages', () => {
  it('reads objects only', () => {
    assert.deepEqual(parseMessage('{"type":"sync"}'), { type: 'sync' });
    for (const text of ['', 'nope', '[1]', 'null', '42']) {
      assert.equal(parseMessage(text), null, text);
    }
  });

  it('starts a flash only when it rises', () => {
    const flashing = { message: { flash: true } };
    assert.equal(flashRises(null, flashing), true);
    assert.equal(flashRises({ message: { flash: false } }, flashing), true);
    assert.equal(flashRises(flashing, flashing), false);
    assert.equal(flashRises(flashing, { message: {} }), false);
  });
});
