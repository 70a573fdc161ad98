import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { cleanNote, noteStatus, refusalText } from '../../services/server/web/talkback.mjs';
import { readCases } from './cases.mjs';

describe('talkback notes', () => {
  // The desk's own rule: the C++ test of the talkback log runs the same rows.
  for (const row of readCases('talkback_texts.json').cases) {
    it(`keeps what the desk keeps: ${row.name}`, () => {
      assert.equal(cleanNote(row.text), row.kept);
    });
  }

  it('says whether the desk has seen a note', () => {
    assert.equal(noteStatus({ acknowledged: true }), 'Vu par la régie');
    assert.equal(noteStatus({ acknowledged: false }), 'Envoyé');
    assert.equal(noteStatus(null), 'Envoyé');
  });

  it('words the refusals for the person holding the device', () => {
    assert.equal(refusalText(429, 2), 'Trop de notes : réessayez dans 2 s.');
    assert.equal(refusalText(429, NaN), 'Trop de notes : réessayez dans 2 s.');
    assert.equal(refusalText(401), 'Session terminée : associez de nouveau cet appareil.');
    assert.equal(refusalText(500), 'Note refusée (500).');
  });
});
