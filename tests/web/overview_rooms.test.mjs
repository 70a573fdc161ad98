import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { RoomBoard } from '../../services/server/web/overview_rooms.mjs';

const prefix = 'chronel/v1';
const state = (data) => JSON.stringify({ type: 'state', seq: 3, data });
const running = {
  utc_now: 10_000, running: true, remaining_ms: 120_000, started_at: 10_000,
  transport: { running: true, remaining_ms: 120_000, started_at: 10_000 },
  current: { id: 'a', title: 'Keynote', speaker: 'Marie Curie', duration_ms: 120_000, warn_yellow_ms: 60_000,
    warn_red_ms: 30_000 },
  next: { id: 'b', title: 'Questions', duration_ms: 600_000 }, utc_offset_ms: 0,
};

describe('the overview of the rooms', () => {
  it('shows each room, counting its timer on between messages, in the order of their names', () => {
    const board = new RoomBoard(prefix);
    assert.equal(board.take('chronel/v1/rooms/salle-b/state', state(running), 10_000), true);
    assert.equal(board.take('chronel/v1/rooms/salle-a/presence', 'online', 10_000), true);
    const [a, b] = board.rows(10_000 + 65_500);
    assert.equal(a.room, 'salle-a');
    assert.equal(a.digits, '--:--');
    assert.deepEqual([b.room, b.title, b.speaker, b.next, b.online], ['salle-b', 'Keynote', 'Marie Curie',
      'Questions', true]);
    assert.equal(b.digits, '00:54');
    assert.equal(b.colour, 'warning');
    assert.equal(board.rows(10_000 + 95_000)[1].colour, 'danger');
  });
  it('says since when a room went quiet, and forgets a room whose presence is cleared', () => {
    const board = new RoomBoard(prefix);
    board.take('chronel/v1/rooms/salle-a/state', state(running), 1000);
    board.take('chronel/v1/rooms/salle-a/presence', 'offline', 5000);
    const [row] = board.rows(5000 + 75_000);
    assert.equal(row.online, false);
    assert.equal(row.status, 'Hors ligne depuis 1:15');
    // The state it left stays readable.
    assert.equal(row.title, 'Keynote');
    board.take('chronel/v1/rooms/salle-a/presence', 'online', 90_000);
    assert.equal(board.rows(91_000)[0].status, 'En ligne');
    assert.equal(board.take('chronel/v1/rooms/salle-a/presence', '', 92_000), true);
    assert.deepEqual(board.rows(92_000), []);
  });
  it('leaves what is not a room of the prefix, or not a state', () => {
    const board = new RoomBoard(prefix);
    for (const [topic, text] of [['other/rooms/a/state', state(running)], ['chronel/v1/rooms/a/b/state', state(running)],
      ['chronel/v1/rooms/a/state', 'not json'], ['chronel/v1/rooms/a/state', '{"type":"changes","data":{}}'],
      ['chronel/v1/rooms/a/changes', state(running)]]) {
      assert.equal(board.take(topic, text, 0), false, topic);
    }
    assert.deepEqual(board.rows(0), []);
  });
  it('says how late the room runs against its plan', () => {
    const board = new RoomBoard(prefix);
    // Planned to start at 00:00 for 2 min; at 00:00:10 with 2 min left it ends 10 s late.
    board.take('chronel/v1/rooms/a/state', state({ ...running, planned_start: '00:00', total_ms: 120_000,
      after_ms: 0 }), 10_000);
    const [row] = board.rows(10_000);
    assert.equal(row.plan, 'En retard de 0:10');
    assert.equal(row.planClass, 'late');
  });
});
