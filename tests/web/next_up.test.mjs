import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { nextUp, nextUpDetails, nextUpLine } from '../../services/server/web/next_up.mjs';

describe('what comes next', () => {
  const keynote = { id: 'b', title: 'Keynote', speaker: 'Marie Curie', duration_ms: 1_200_000 };
  const rows = [
    { name: 'with its speaker and the plan', view: { next: keynote, next_planned_start: '14:25' },
      up: { title: 'Keynote', speaker: 'Marie Curie', duration: '20:00', plannedStart: '14:25' },
      details: 'Durée 20:00 · Début prévu 14:25', line: 'Ensuite: Keynote (Marie Curie), 20:00, début prévu 14:25' },
    { name: 'without a plan or a speaker, an hour and more',
      view: { next: { ...keynote, speaker: '', duration_ms: 5_430_000 }, next_planned_start: null },
      up: { title: 'Keynote', speaker: '', duration: '1:30:30', plannedStart: '' },
      details: 'Durée 1:30:30', line: 'Ensuite: Keynote, 1:30:30' },
    { name: 'fields of the wrong type', view: { next: { title: 42, speaker: null, duration_ms: 'long' }, next_planned_start: 7 },
      up: { title: '42', speaker: '', duration: '0:00', plannedStart: '' },
      details: 'Durée 0:00', line: 'Ensuite: 42, 0:00' },
  ];
  for (const row of rows) {
    it(row.name, () => {
      const up = nextUp(row.view);
      assert.deepEqual(up, row.up);
      assert.equal(nextUpDetails(up), row.details);
      assert.equal(nextUpLine(up), row.line);
    });
  }

  it('is nothing after the last timer, without a current one or before any view', () => {
    for (const view of [{ next: null }, {}, { next: [] }, null]) {
      assert.equal(nextUp(view), null);
    }
    assert.equal(nextUpLine(null), '');
  });
});
