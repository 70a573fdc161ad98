import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { VIEWS, readRole, shownView } from '../../services/server/web/display_role.mjs';
import { readCases } from './cases.mjs';

const table = readCases('display_roles.json');

describe("a screen's role", () => {
  it('knows the views the window sends', () => {
    assert.deepEqual(VIEWS, table.views);
  });

  it('wins over the address, and a role without a view hands the screen back to it', () => {
    for (const row of table.cases) {
      assert.deepEqual(shownView(row.address, readRole(row.role)), row.shown, row.name);
    }
  });

  it('reads what is no role as none', () => {
    const none = { view: null, blackout: false };
    for (const data of [null, 'schedule', [], { view: 'tout' }, { view: 3, blackout: 'true' }, {}]) {
      assert.deepEqual(readRole(data), none, JSON.stringify(data));
    }
    assert.deepEqual(readRole({ view: 'next', blackout: true, extra: 1 }), { view: 'next', blackout: true });
  });
});
