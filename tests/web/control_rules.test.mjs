import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { TIME_STEPS, formOf, refusalText, stepLabel, timerFields } from '../../services/server/web/control_rules.mjs';

describe('the operator page rules', () => {
  it('labels the window\'s time steps', () => {
    assert.deepEqual(TIME_STEPS.map(stepLabel), ['-1m', '-10s', '-1s', '+1s', '+10s', '+1m']);
  });

  it('reads the editor\'s form both ways', () => {
    assert.deepEqual(timerFields({ title: ' Keynote ', speaker: '', minutes: '2', seconds: '30', notes: 'a\nb' }),
      { title: 'Keynote', speaker: '', duration_ms: 150000, notes: 'a\nb' });
    assert.equal(timerFields({ title: 'x', minutes: 'deux', seconds: '' }).duration_ms, 0);
    assert.deepEqual(formOf({ title: 'K', speaker: 'M', duration_ms: 754000, notes: '' }),
      { title: 'K', speaker: 'M', minutes: '12', seconds: '34', notes: '' });
    assert.deepEqual(formOf(null), { title: '', speaker: '', minutes: '0', seconds: '0', notes: '' });
  });

  it('words the refusals', () => {
    assert.equal(refusalText(400, { error: 'title: Le titre est requis' }), 'Le titre est requis');
    assert.equal(refusalText(412, {}), 'Ce timer a été modifié entre-temps : voici sa version actuelle.');
    assert.equal(refusalText(401, null), 'Session terminée : associez de nouveau cet appareil.');
    assert.equal(refusalText(500, null), 'Changement refusé (500).');
  });
});
