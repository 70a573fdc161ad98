import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  CLAIM_SETTLE_MS,
  DisplayIdentity,
  ID_KEY,
  addressName,
} from '../../services/server/web/display_identity.mjs';

class Storage {
  constructor(entries = []) {
    this.items = new Map(entries);
  }
  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }
  setItem(key, value) {
    this.items.set(key, String(value));
  }
  removeItem(key) {
    this.items.delete(key);
  }
}

class RefusedStorage {
  getItem() {
    throw new Error('SecurityError');
  }
  setItem() {
    throw new Error('SecurityError');
  }
  removeItem() {
    throw new Error('SecurityError');
  }
}

// One browser: its local storage, the channel its pages share (messages reach the other pages
// later, never the sender, as a BroadcastChannel's do), and a clock and random numbers the test
// steers.
// descending: each page's random numbers below the last one's, so the later page's instance comes
// first in their order.
function browser({ descending = false } = {}) {
  const channels = new Set();
  const queue = [];
  let seed = descending ? 900 : 0;
  const world = {
    time: 1_700_000_000_000,
    local: new Storage(),
    pages: [],
    // A page opened with this tab storage (a copy of another's for a duplicated tab).
    open(session = new Storage()) {
      const channel = {
        onmessage: null,
        postMessage(data) {
          for (const other of channels) {
            if (other !== channel) {
              queue.push(() => other.onmessage?.({ data: structuredClone(data) }));
            }
          }
        },
        close() {
          channels.delete(channel);
        },
      };
      channels.add(channel);
      const page = { session, channel, changes: [] };
      page.identity = new DisplayIdentity({
        session, browser: world.local, channel,
        random: () => (seed += descending ? -1 : 1) / 1000 + 0.000123, now: () => world.time,
      });
      page.identity.onChange((id) => page.changes.push(id));
      world.pages.push(page);
      return page;
    },
    close(page) {
      page.channel.close();
    },
    // Delivers every message in flight, and those their answers send.
    settle() {
      while (queue.length > 0) {
        queue.shift()();
      }
    },
    wait(ms) {
      world.time += ms;
    },
  };
  return world;
}

const copy = (storage) => new Storage(storage.items);

describe("a display page's id", () => {
  it('is its own in each page, kept through a reload of that page', () => {
    const world = browser();
    const first = world.open();
    world.settle();
    assert.match(first.identity.id, /^v-[0-9a-z]+\d{13}$/);
    // The browser's id is the first page's: one display per browser keeps its name when the browser
    // starts again.
    assert.equal(world.local.getItem(ID_KEY), first.identity.id);

    world.wait(CLAIM_SETTLE_MS);
    const second = world.open();
    const third = world.open();
    world.settle();
    const ids = world.pages.map((page) => page.identity.id);
    assert.equal(new Set(ids).size, 3, `three pages, three ids: ${ids}`);
    assert.deepEqual(first.changes, []);

    // A reload: the page goes, and the new one finds this tab's storage.
    world.wait(CLAIM_SETTLE_MS);
    world.close(second);
    const reloaded = world.open(second.session);
    world.settle();
    assert.equal(reloaded.identity.id, second.identity.id);
    assert.deepEqual(reloaded.changes, []);
    assert.notEqual(third.identity.id, reloaded.identity.id);
  });

  it('is taken anew by a duplicated tab, whose storage is a copy', () => {
    const world = browser();
    const original = world.open();
    world.settle();
    world.wait(CLAIM_SETTLE_MS);
    const duplicate = world.open(copy(original.session));
    assert.equal(duplicate.identity.id, original.identity.id, 'until the original answers');
    world.settle();
    assert.notEqual(duplicate.identity.id, original.identity.id);
    assert.deepEqual(duplicate.changes, [duplicate.identity.id]);
    assert.equal(duplicate.session.getItem(ID_KEY), duplicate.identity.id);
    assert.equal(original.session.getItem(ID_KEY), original.identity.id);
    assert.deepEqual(original.changes, []);
  });

  it('stays with a page reloaded a moment before it was duplicated', () => {
    for (const descending of [false, true]) {
      const world = browser({ descending });
      const original = world.open();
      world.settle();
      world.wait(CLAIM_SETTLE_MS);
      world.close(original);
      const reloaded = world.open(original.session);
      world.wait(1);
      const duplicate = world.open(copy(reloaded.session));
      world.settle();
      assert.equal(reloaded.identity.id, original.identity.id, `descending: ${descending}`);
      assert.deepEqual(reloaded.changes, []);
      assert.notEqual(duplicate.identity.id, original.identity.id);
    }
  });

  it("goes to the browser's id when no page holds it, and to one of two pages that claim it at once", () => {
    const world = browser();
    world.local.setItem(ID_KEY, 'v-browser');
    // The browser starts again: its tabs have no storage of their own.
    const kiosk = world.open();
    world.settle();
    assert.equal(kiosk.identity.id, 'v-browser');

    const together = browser();
    together.local.setItem(ID_KEY, 'v-browser');
    const one = together.open();
    const other = together.open();
    together.settle();
    const ids = [one.identity.id, other.identity.id];
    assert.equal(ids.filter((id) => id === 'v-browser').length, 1, `one keeps it: ${ids}`);
    assert.notEqual(ids[0], ids[1]);
  });

  it('lasts as long as the page when storage is refused', () => {
    const world = browser();
    const identity = new DisplayIdentity({
      session: new RefusedStorage(), browser: new RefusedStorage(), channel: null, now: () => world.time,
    });
    assert.equal(identity.id, `v-${world.time}`);
    assert.equal(identity.helloName('Régie'), 'Régie');
    identity.nameSent('Régie');
    const none = new DisplayIdentity({ session: null, browser: null, channel: null });
    assert.match(none.id, /^v-\d+$/);
  });
});

describe("the address's name", () => {
  it('reads ?name=, trimmed and bounded', () => {
    const rows = [
      ['', ''],
      ['?name=', ''],
      ['?name=%20R%C3%A9gie%20son%20', 'Régie son'],
      ['?only=timer&name=Sc%C3%A8ne+1', 'Scène 1'],
      [`?name=${'x'.repeat(100)}`, 'x'.repeat(60)],
    ];
    for (const [search, name] of rows) {
      assert.equal(addressName(search), name, search);
    }
  });

  it("goes with the hello until this tab's id was given it, and again when it changes", () => {
    const world = browser();
    const first = world.open();
    world.settle();
    // A claimed id may be another page's: its name waits until no page said so.
    world.close(first);
    const claimed = world.open(first.session);
    world.settle();
    assert.equal(claimed.identity.helloName('Régie'), null);
    world.wait(CLAIM_SETTLE_MS);
    assert.equal(claimed.identity.helloName('Régie'), 'Régie');

    const page = world.open();
    world.settle();
    const identity = page.identity;
    assert.deepEqual(page.changes, [identity.id], "the browser's id was the claimed page's");
    assert.equal(identity.helloName(''), null);
    assert.equal(identity.helloName('Régie'), 'Régie');
    // Not sent (no connection yet): still to give.
    assert.equal(identity.helloName('Régie'), 'Régie');
    identity.nameSent('Régie');
    // Reconnections and reloads leave the name the operator may have typed since.
    assert.equal(identity.helloName('Régie'), null);
    world.close(page);
    assert.equal(world.open(page.session).identity.helloName('Régie'), null);
    // A new name in the address is given.
    assert.equal(identity.helloName('Plateau'), 'Plateau');

    // A duplicated tab names its own new id.
    world.wait(CLAIM_SETTLE_MS);
    const duplicate = world.open(copy(page.session));
    world.settle();
    assert.equal(duplicate.changes.length, 1);
    assert.equal(duplicate.identity.helloName('Régie'), 'Régie');
  });
});
