import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { NO_TIMECODE, framesPerSecond, labelFrames, timecodeMoves, timecodeNow } from '../../services/server/web/timecode.mjs';
import { readCases } from './cases.mjs';

const shared = readCases('timecode_labels.json');

describe('labels and rates shared with the C++ rules', () => {
  for (const row of shared.rates) {
    it(`reads the rate "${row.name}"`, () => {
      assert.ok(Math.abs(framesPerSecond(row.name) - row.fps) < 1e-9, `${framesPerSecond(row.name)}`);
    });
  }
  for (const row of shared.labels) {
    it(`counts the frames of a label: ${row.name}`, () => {
      assert.equal(labelFrames(row.label, framesPerSecond(row.rate)), row.frames);
    });
  }
});

describe('timecode between anchors', () => {
  const anchor = { tc: '01:00:00:00', fps: '25', timestamp: 10_000 };
  const cases = [
    { name: 'at its instant', timecode: anchor, now: 10_000, shown: '01:00:00:00' },
    { name: 'run on by the time since', timecode: anchor, now: 10_520, shown: '01:00:00:13' },
    { name: 'into the next second', timecode: anchor, now: 11_040, shown: '01:00:01:01' },
    { name: 'stays at the horizon', timecode: anchor, now: 11_500, shown: '01:00:00:00' },
    { name: 'a stopped source as it is', timecode: { ...anchor, stopped: true }, now: 10_520, shown: '01:00:00:00' },
    { name: 'wraps at midnight', timecode: { tc: '23:59:59:29', fps: '30', timestamp: 0 }, now: 34, shown: '00:00:00:00' },
    { name: 'drop frame written with ;', timecode: { tc: '00:00:10:00', fps: '29.97', drop: true, timestamp: 0 },
      now: 100, shown: '00:00:10;02' },
    { name: 'an unreadable label as it is', timecode: { ...anchor, tc: '1h00' }, now: 10_520, shown: '1h00' },
    { name: 'no instant, as it is', timecode: { tc: '01:00:00:00', fps: '25' }, now: 10_520, shown: '01:00:00:00' },
    { name: 'none', timecode: null, now: 0, shown: NO_TIMECODE },
    { name: 'an empty label', timecode: { ...anchor, tc: '' }, now: 0, shown: NO_TIMECODE },
  ];
  for (const row of cases) {
    it(row.name, () => {
      assert.equal(timecodeNow(row.timecode, row.now), row.shown);
    });
  }

  it('moves by itself only while its source runs, up to the horizon', () => {
    assert.equal(timecodeMoves(anchor, 11_499), true);
    assert.equal(timecodeMoves(anchor, 11_500), false);
    assert.equal(timecodeMoves({ ...anchor, stopped: true }, 10_100), false);
    assert.equal(timecodeMoves(null, 0), false);
  });
});
