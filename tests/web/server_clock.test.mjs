import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { CLOCK_SAMPLES, STEP_BACK_MS, ServerClock } from '../../services/server/web/server_clock.mjs';

// An exchange of times with a server whose clock is `offset` ahead of the page's monotonic clock,
// sent at `t0` and taking `up` and `down` milliseconds each way.
function exchange(offset, t0, up = 5, down = 5) {
  const t1 = t0 + up + offset;
  return { data: { t0, t1, t2: t1 }, t3: t0 + up + down };
}

describe('the server clock', () => {
  it('keeps the device clock until it knows better, then the sending time of a state', () => {
    const clock = new ServerClock();
    assert.equal(clock.now(100, 1_700_000_000_000), 1_700_000_000_000);
    clock.addSendingTime(50_000, 1000);
    assert.equal(clock.now(1500, 0), 50_500);
  });

  it('takes the offset of the exchange with the shortest round trip', () => {
    const clock = new ServerClock();
    const slow = exchange(10_000, 0, 40, 40);
    const fast = exchange(10_000, 1000, 2, 2);
    assert.ok(clock.addSample(slow.data, slow.t3));
    assert.ok(clock.addSample(fast.data, fast.t3));
    assert.equal(clock.best().roundTrip, 4);
    assert.equal(clock.now(2000, 0), 12_000);
  });

  it('refuses exchanges that cannot be one', () => {
    const clock = new ServerClock();
    assert.equal(clock.addSample({ t0: 10, t1: 5, t2: 4 }, 20), false, 'the server answered before it received');
    assert.equal(clock.addSample({ t0: 10, t1: 5, t2: 6 }, 9), false, 'received before it was sent');
    assert.equal(clock.addSample({ t0: 'now', t1: 5, t2: 6 }, 20), false);
    assert.equal(clock.best(), null);
  });

  it('keeps the last eight samples and forgets those of another clock', () => {
    const clock = new ServerClock();
    for (let i = 0; i < CLOCK_SAMPLES + 3; i += 1) {
      const sample = exchange(10_000, i * 1000);
      clock.addSample(sample.data, sample.t3);
    }
    assert.equal(clock.samples.length, CLOCK_SAMPLES);
    // The server's clock was set forward by a minute: the old samples go, the time jumps ahead.
    const set = exchange(70_000, 20_000);
    clock.addSample(set.data, set.t3);
    assert.equal(clock.samples.length, 1);
    assert.equal(clock.now(21_000, 0), 91_000);
  });

  it('never counts back: a later estimate behind is reached at 5 % of the time passing', () => {
    const clock = new ServerClock();
    const first = exchange(10_000, 0);
    clock.addSample(first.data, first.t3);
    const behind = exchange(9_900, 1000, 1, 1);
    clock.addSample(behind.data, behind.t3);
    assert.equal(clock.now(1002, 0), 11_002, 'still on the earlier estimate');
    assert.equal(clock.now(2002, 0), 12_002 - 50, 'fifty milliseconds taken back over a second');
    assert.equal(clock.now(10_000, 0), 19_900, 'on the new estimate');
    let shown = 0;
    for (let mono = 1002; mono < 4000; mono += 16) {
      const now = clock.now(mono, 0);
      assert.ok(now >= shown);
      shown = now;
    }
  });

  it('steps back at once when the server clock was set back beyond the slew', () => {
    const clock = new ServerClock();
    const first = exchange(100_000, 0);
    clock.addSample(first.data, first.t3);
    const set = exchange(100_000 - STEP_BACK_MS - 1000, 1000);
    clock.addSample(set.data, set.t3);
    assert.equal(clock.now(2000, 0), 100_000 - STEP_BACK_MS - 1000 + 2000);
  });

  it('drops the exchanges when a state is sent later than they allow', () => {
    const clock = new ServerClock();
    const sample = exchange(10_000, 0);
    clock.addSample(sample.data, sample.t3);
    clock.addSendingTime(10_000 + 100 + 50, 100);
    assert.equal(clock.samples.length, 0);
    assert.equal(clock.now(100, 0), 10_150);
  });
});
