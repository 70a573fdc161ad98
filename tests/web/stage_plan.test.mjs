import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { stageRows } from '../../services/server/web/stage_plan.mjs';

const timers = [
  { id: 'a', title: 'Accueil', speaker: '', duration_ms: 10 * 60000 },
  { id: 'b', title: 'Keynote', speaker: 'Marie', duration_ms: 30 * 60000 },
  { id: 'c', title: 'Questions', speaker: '', duration_ms: 15 * 60000 },
  { id: 'd', title: 'Clôture', speaker: '', duration_ms: 5 * 60000 },
];
// 14:00:00 UTC, shown at UTC+1.
const now = Date.UTC(2027, 0, 2, 14, 0, 0);
const offset = 3600000;

describe('the backstage running order', () => {
  it('gives each row its planned start and the rows to come their projected start', () => {
    const rows = stageRows(timers, 'b', '14:50', 12 * 60000, now, offset);
    assert.deepEqual(rows.map((row) => [row.id, row.stands, row.planned, row.projected, row.duration]), [
      ['a', 'done', '14:50', '', '10:00'],
      ['b', 'current', '15:00', '', '30:00'],
      ['c', 'later', '15:30', '15:12', '15:00'],
      ['d', 'later', '15:45', '15:27', '5:00'],
    ]);
  });

  it('wraps past midnight and says nothing it does not know', () => {
    const rows = stageRows(timers.slice(0, 2), 'x', '23:55', 0, now, offset);
    assert.deepEqual(rows.map((row) => [row.stands, row.planned, row.projected]), [
      ['later', '23:55', ''], ['later', '00:05', ''],
    ]);
    assert.deepEqual(stageRows(timers.slice(0, 1), 'a', null, 0, now, offset)[0].planned, '');
    assert.deepEqual(stageRows('junk', 'a', '10:00', 0, now, offset), []);
    assert.equal(stageRows([null, { id: 3, title: 7, duration_ms: -5 }], null, null, 0, now, 0)[0].title, '');
  });
});
