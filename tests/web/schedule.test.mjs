import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { lateByMs, planText, scheduleInputs, scheduleView } from '../../services/server/web/schedule.mjs';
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
