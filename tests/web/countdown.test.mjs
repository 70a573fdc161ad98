import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  countdownText, countdownView, findTimer, liveOvertimeMs, liveRemainingMs, msUntilNextFlip, overtimeText,
  remainingMs, showTimeText, timerFace,
} from '../../services/server/web/countdown.mjs';
import { readCases } from './cases.mjs';

const shared = readCases('countdown_times.json');

describe('times shared with the C++ rules', () => {
  for (const row of shared.texts) {
    it(`writes ${row.ms} ms`, () => {
      assert.deepEqual([countdownText(row.ms), overtimeText(row.ms), showTimeText(row.ms)],
        [row.countdown, row.overtime, row.show_time]);
    });
  }
  for (const row of shared.live) {
    it(`counts at an instant: ${row.name}`, () => {
      assert.equal(liveRemainingMs(row.transport, row.now), row.remaining_ms);
      assert.equal(liveOvertimeMs(row.transport, row.now), row.overtime_ms);
    });
  }
});

// A stopped state of one timer showing exactly `remaining`.
function stopped(timer, remaining, extra = {}) {
  return { current: { id: 't', ...timer }, transport: { running: false, remaining_ms: remaining }, ...extra };
}

describe('countdown view', () => {
  const thresholds = { duration_ms: 120_000, warn_yellow_ms: 60_000, warn_red_ms: 30_000 };
  const cases = [
    { name: 'ninety minutes', timer: { duration_ms: 5_400_000 }, remaining: 5_400_000,
      digits: '90:00', digitsColour: 'normal', fillColour: '', width: '0%' },
    { name: 'more than a hundred minutes', timer: { duration_ms: 7_500_000 }, remaining: 7_500_000,
      digits: '125:00', digitsColour: 'normal', fillColour: '', width: '0%' },
    { name: 'seconds are cut, not rounded', timer: { duration_ms: 60_000, warn_yellow_ms: 20_000, warn_red_ms: 10_000 },
      remaining: 30_500, digits: '00:30', digitsColour: 'normal', fillColour: '', width: '49.2%' },
    { name: 'just above the orange threshold', timer: thresholds, remaining: 60_001,
      digits: '01:00', digitsColour: 'normal', fillColour: '', width: '50%' },
    { name: 'at the orange threshold', timer: thresholds, remaining: 60_000,
      digits: '01:00', digitsColour: 'warning', fillColour: 'warning', width: '50%' },
    { name: 'at the red threshold', timer: thresholds, remaining: 30_000,
      digits: '00:30', digitsColour: 'danger', fillColour: 'danger', width: '75%' },
    { name: 'under a second left', timer: { duration_ms: 60_000, warn_red_ms: 1000 }, remaining: 400,
      digits: '00:00', digitsColour: 'danger', fillColour: 'danger', width: '99.3%' },
    { name: 'at zero', timer: thresholds, remaining: 0,
      digits: '00:00', digitsColour: 'finished', fillColour: '', width: '100%' },
    { name: 'below zero', timer: thresholds, remaining: -5000,
      digits: '00:00', digitsColour: 'finished', fillColour: '', width: '100%' },
    { name: 'no duration, at zero', timer: {}, remaining: 0,
      digits: '00:00', digitsColour: 'finished', fillColour: '', width: '100%' },
  ];
  for (const row of cases) {
    it(`shows digits, colours and progress: ${row.name}`, () => {
      const state = stopped(row.timer, row.remaining);
      const { name, timer, remaining, ...expected } = row;
      assert.deepEqual(countdownView(state, findTimer(state), 0), expected);
    });
  }

  it('shows that no timer is selected, leaving the colours as they are', () => {
    const state = stopped(thresholds, 50_000, { current: null });
    assert.deepEqual(countdownView(state, findTimer(state), 0),
      { digits: '--:--', digitsColour: null, fillColour: null, width: '0%' });
  });

  it('counts past zero only when the show counts overtime and automatic advance is off', () => {
    const running = { current: { id: 't', ...thresholds }, transport: { running: true, started_at: 1000, remaining_ms: 1500 } };
    const at = 1000 + 1500 + 65_000;
    assert.equal(countdownView({ ...running, overtime: true }, running.current, at).digits, '+01:05');
    assert.equal(countdownView({ ...running, overtime: true }, running.current, at).width, '100%');
    assert.equal(countdownView({ ...running, overtime: true, auto_advance: true }, running.current, at).digits, '00:00');
    assert.equal(countdownView(running, running.current, at).digitsColour, 'finished');
  });

  it('runs from the sending time when a running transport comes without its start', () => {
    const state = { current: { id: 't' }, utc_now: 10_000, transport: { running: true, remaining_ms: 60_000 } };
    assert.equal(remainingMs(state, 12_500), 57_500);
  });

  it('finds the current timer in a whole state and in a view', () => {
    const whole = { timers: [{ id: 'a' }, { id: 'b', title: 'B' }], current_id: 'b' };
    assert.equal(findTimer(whole).title, 'B');
    assert.equal(findTimer({ ...whole, current_id: 'gone' }), null);
    assert.equal(findTimer({ current: { id: 'c', title: 'C' } }).title, 'C');
    assert.equal(findTimer({ current: null, timers: whole.timers, current_id: 'b' }), null);
  });
});

describe('the next flip', () => {
  const running = (remaining, extra = {}) =>
    ({ current: { id: 't' }, transport: { running: true, started_at: 0, remaining_ms: remaining }, ...extra });
  const cases = [
    { name: 'the next whole second', state: running(61_500), now: 200, delay: 300 },
    { name: 'on a whole second', state: running(61_000), now: 0, delay: 0 },
    { name: 'nothing past zero without overtime', state: running(1000), now: 1000, delay: null },
    { name: 'the sign at the first millisecond past zero', state: running(1000, { overtime: true }), now: 1000, delay: 1 },
    { name: 'each whole second of overtime', state: running(1000, { overtime: true }), now: 3400, delay: 600 },
    { name: 'nothing while paused', state: { current: { id: 't' }, transport: { running: false, remaining_ms: 5000 } },
      now: 0, delay: null },
  ];
  for (const row of cases) {
    it(row.name, () => {
      assert.equal(msUntilNextFlip(row.state, findTimer(row.state), row.now), row.delay);
    });
  }
  it('nothing without a timer', () => {
    assert.equal(msUntilNextFlip(running(5000), null, 0), null);
  });
});

describe('timer faces', () => {
  // The rows the window's C++ tests run too.
  for (const row of readCases('timer_faces.json').rows) {
    it(`shows the timer's face: ${row.name}`, () => {
      const face = timerFace(row.state, findTimer(row.state), row.now);
      assert.deepEqual(face, { digits: row.digits, band: row.band, hidden: row.hidden, end_text: row.end_text,
        overtime: row.overtime });
      const view = countdownView(row.state, findTimer(row.state), row.now);
      assert.equal(view.endText, row.hidden ? row.end_text : undefined);
      if (!row.hidden) {
        assert.equal(view.digits, row.digits);
      }
    });
  }
});
