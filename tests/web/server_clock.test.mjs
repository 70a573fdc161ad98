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

// A page and a server whose clock is OFFSET ahead of the page's monotonic clock, talking over a
// fake transport: the page asks for the time every second, the server answers what it reads when
// it runs. `hold(t)` tells when a message sent at t gets through (a stall holds it until it ends);
// the page checks its time of the server at every frame.
const OFFSET = 1_700_000_000_000;

function runExchanges({ seconds, up, down, serverRuns = (t) => t }) {
  const clock = new ServerClock();
  const events = [];
  for (let sent = 0; sent < seconds * 1000; sent += 1000) {
    const read = serverRuns(up(sent));
    const answered = read; // the server answers as soon as it reads
    events.push({ at: down(answered), data: { t0: sent, t1: read + OFFSET, t2: answered + OFFSET } });
  }
  events.sort((a, b) => a.at - b.at);
  let worst = 0;
  let next = 0;
  for (let mono = 0; mono < seconds * 1000 + 2000; mono += 16) {
    while (next < events.length && events[next].at <= mono) {
      clock.addSample(events[next].data, events[next].at);
      next += 1;
    }
    if (next > 0) {
      worst = Math.max(worst, Math.abs(clock.now(mono, 0) - (mono + OFFSET)));
    }
  }
  return worst;
}

describe('the server clock through a stall', () => {
  // Ten seconds without an answer, from 5 s, in each of the three places an exchange can wait.
  const stalled = (t) => (t >= 5000 && t < 15_000 ? 15_000 : t);
  const cases = [
    { name: 'the server stops, then reads and answers everything at once', serverRuns: stalled },
    { name: 'the requests are held on the way, then all arrive', up: (t) => stalled(t + 1) },
    { name: 'the answers are held on the way back, then all arrive', down: (t) => stalled(t + 1) },
  ];
  for (const row of cases) {
    it(`${row.name}: the page's time of the server does not move`, () => {
      const worst = runExchanges({ seconds: 30, up: row.up ?? ((t) => t + 1), down: row.down ?? ((t) => t + 1),
        serverRuns: row.serverRuns });
      assert.ok(worst <= 2, `off by up to ${worst} ms`);
    });
  }

  it('still follows a server whose clock was set while it stalled', () => {
    const clock = new ServerClock();
    for (let i = 0; i < 5; i += 1) {
      clock.addSample({ t0: i * 1000, t1: i * 1000 + 1 + OFFSET, t2: i * 1000 + 1 + OFFSET }, i * 1000 + 2);
    }
    // Held ten seconds, and meanwhile the server's clock went a minute forward.
    const later = OFFSET + 60_000;
    clock.addSample({ t0: 5000, t1: 15_000 + later, t2: 15_000 + later }, 15_001);
    assert.ok(clock.now(15_001, 0) >= 15_001 + later - 5000, 'the jump ahead is taken');
  });
});
