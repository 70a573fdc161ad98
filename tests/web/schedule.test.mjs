import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { spawnSync } from 'node:child_process';
import { ViewFeed } from '../../services/server/web/protocol.mjs';
import { lateByMs, planText, scheduleInputs, schedulePanel, scheduleView, timeOfDayText } from '../../services/server/web/schedule.mjs';
import { readCases } from './cases.mjs';

const shared = readCases('schedule_plan.json');

describe('the plan against the projection, shared with the C++ rules', () => {
  for (const row of shared.cases) {
    it(row.name, () => {
      const late = lateByMs(row.planned_start, row.projected_end, row.total_ms, row.utc_offset_ms);
      assert.equal(late, row.late_by_ms);
      if (late !== null) {
        assert.deepEqual(planText(late), { text: row.plan_text, className: row.plan_class });
      }
    });
  }
});

describe('the stage manager panel', () => {
  const first = { id: 'a', duration_ms: 600_000 };
  const second = { id: 'b', duration_ms: 1_200_000 };
  const utc = () => 0;
  const at = Date.UTC(2026, 11, 15, 14, 0, 0);

  it('takes its inputs from the view, or adds up the whole running order', () => {
    assert.deepEqual(scheduleInputs({ planned_start: '13:30', total_ms: 1_800_000, after_ms: 1_200_000 }),
      { planned: '13:30', total: 1_800_000, after: 1_200_000 });
    assert.deepEqual(scheduleInputs({ timers: [first, second], current_id: 'a', planned_start: null }),
      { planned: null, total: 1_800_000, after: 1_200_000 });
    // Nothing selected: the whole running order is still ahead.
    assert.deepEqual(scheduleInputs({ timers: [first, second], current_id: 'none' }),
      { planned: undefined, total: 1_800_000, after: 1_800_000 });
  });

  it('projects the end from what is left and the plan from the planned start', () => {
    const view = { planned_start: '13:30', total_ms: 1_800_000, after_ms: 1_200_000 };
    assert.deepEqual(scheduleView(view, true, 300_000, at, utc),
      { projectedEnd: at + 1_500_000, plan: 'En retard de 25:00', planClass: 'late' });
    assert.deepEqual(scheduleView({ ...view, planned_start: null }, true, 300_000, at, utc),
      { projectedEnd: at + 1_500_000, plan: '', planClass: '' });
    assert.deepEqual(scheduleView({ total_ms: 0, after_ms: 0 }, false, 0, at, utc),
      { projectedEnd: null, plan: '', planClass: '' });
  });

  it('asks for the local time offset at the start the projection implies', () => {
    const asked = [];
    scheduleView({ planned_start: '14:00', total_ms: 600_000, after_ms: 0 }, true, 600_000, at,
      (instant) => { asked.push(instant); return 3_600_000; });
    assert.deepEqual(asked, [at]);
  });
});

describe('the stage manager panel after a change of the current timer', () => {
  const timers = [{ id: 'a', duration_ms: 50_000 }, { id: 'b', duration_ms: 70_000 }, { id: 'c', duration_ms: 80_000 }];
  const at = Date.UTC(2026, 11, 15, 14, 0, 0);
  const utc = () => 0;
  const stopped = (remaining) => ({ running: false, started_at: null, remaining_ms: remaining });
  // The whole state (running order, no totals), then what the feed sends when the current timer
  // moves on: the planned start's day must not move by the length of the show.
  const cases = [
    { name: 'the change alone, as a server sends it', change: { after_ms: 80_000 } },
    { name: 'the change with the inputs sent together', change: { planned_start: '13:30', total_ms: 200_000, after_ms: 80_000 } },
  ];
  for (const row of cases) {
    it(row.name, () => {
      const feed = new ViewFeed();
      feed.take({ type: 'state', seq: 1, data: { timers, current_id: 'a', planned_start: '13:30', transport: stopped(50_000) } });
      feed.take({ type: 'changes', seq: 2, data: { current_id: 'b', transport: stopped(70_000), current: timers[1], ...row.change } });
      const reloaded = { planned_start: '13:30', total_ms: 200_000, after_ms: 80_000, current_id: 'b', current: timers[1] };
      assert.deepEqual(scheduleView(feed.view, true, 70_000, at, utc), scheduleView(reloaded, true, 70_000, at, utc));
      assert.equal(scheduleView(feed.view, true, 70_000, at, utc).plan, 'En retard de 29:10');
    });
  }
});

describe('the stage manager panel in the show time zone', () => {
  const view = { planned_start: '13:30', total_ms: 1_800_000, after_ms: 1_200_000, utc_offset_ms: 3_600_000 };
  // 13:00 UTC, 14:00 in Paris where the show is.
  const at = Date.UTC(2026, 11, 15, 13, 0, 0);

  it('writes times of day at an offset, seconds cut', () => {
    const rows = [
      [at, 3_600_000, true, '14:00:00'],
      [at + 59_999, 3_600_000, false, '14:00'],
      [at, -18_000_000, true, '08:00:00'],
      [Date.UTC(2026, 11, 15, 23, 30, 5), 3_600_000, true, '00:30:05'],
      [Date.UTC(2026, 11, 15, 0, 30, 0), -18_000_000, false, '19:30'],
    ];
    for (const [instant, offset, seconds, text] of rows) {
      assert.equal(timeOfDayText(instant, offset, seconds), text);
    }
  });

  it("reads the server's offset, else the device's", () => {
    const device = () => -18_000_000;
    assert.deepEqual(schedulePanel(view, true, 300_000, at, device),
      { time: '14:00:00', end: 'Fin prévue 14:25', plan: 'En retard de 25:00', planClass: 'late' });
    const { utc_offset_ms: _, ...older } = view;
    // Read in the device's zone, the plan's 13:30 is New York's: five and a half hours ahead.
    assert.deepEqual(schedulePanel(older, true, 300_000, at, device),
      { time: '08:00:00', end: 'Fin prévue 08:25', plan: 'En avance de 5:35:00', planClass: 'early' });
    assert.deepEqual(schedulePanel(null, false, 0, at, device), { time: '08:00:00', end: '', plan: '', planClass: '' });
  });

  // The page passes the device's own zone for a server that sends none: with one, what it shows
  // is the same in every zone the device may be set to.
  it('shows the same in every time zone of the device', () => {
    const script = `
      import { schedulePanel } from ${JSON.stringify(new URL('../../services/server/web/schedule.mjs', import.meta.url).href)};
      const device = (instant) => -new Date(instant).getTimezoneOffset() * 60000;
      console.log(JSON.stringify(schedulePanel(${JSON.stringify(view)}, true, 300000, ${at}, device)));`;
    const shown = ['Europe/Paris', 'America/New_York', 'Asia/Kolkata', 'UTC'].map((zone) => {
      const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { env: { ...process.env, TZ: zone }, encoding: 'utf8' });
      assert.equal(run.status, 0, run.stderr);
      return JSON.parse(run.stdout);
    });
    for (const panel of shown) {
      assert.deepEqual(panel, { time: '14:00:00', end: 'Fin prévue 14:25', plan: 'En retard de 25:00', planClass: 'late' });
    }
  });
});
