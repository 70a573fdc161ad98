// Which id a display page goes by, the operator's name for it and its role being kept by that id.
// Each page (tab or window) keeps its own in the tab's session storage: a reload keeps it, a new
// tab makes its own. A duplicated tab copies that storage, so a page that takes an id it did not
// make claims it on a channel of the browser, every page answers a claim of the id it holds, and
// a page answered takes a new id. The browser's id (in local storage, what every tab went by
// before) goes to the first page that claims it while no other page holds it: one display per
// browser keeps its name when the browser starts again.
export const ID_KEY = "viewer_client_id";
// The name the page's address gave, once sent for this tab's id.
export const NAMED_KEY = "viewer_named";
export const CHANNEL_NAME = "chronel-display-ids";
// A page that holds its id for this long answers every claim of it. Before, two pages claim it
// at once (a tab reloaded and duplicated in the same moment, tabs opened together): the one that
// started first keeps it, and the other gives it up, whichever hears the other first.
export const CLAIM_SETTLE_MS = 500;
export const NAME_MAX_CHARS = 60;

export function newDisplayId(random, now) {
  return "v-" + random().toString(36).substring(2) + now();
}

// The name the address gives the screen (?name=), trimmed; "" when none.
export function addressName(search) {
  const name = new URLSearchParams(search).get("name");
  return name === null ? "" : name.trim().slice(0, NAME_MAX_CHARS);
}

function read(storage, key) {
  try {
    return storage === null ? null : storage.getItem(key);
  } catch (error) {
    return null;
  }
}

function write(storage, key, value) {
  try {
    if (storage !== null) {
      if (value === null) {
        storage.removeItem(key);
      } else {
        storage.setItem(key, value);
      }
    }
    return storage !== null;
  } catch (error) {
    return false;
  }
}

// session, browser: Storage-like objects (sessionStorage, localStorage) or null; channel: a
// BroadcastChannel-like object or null; random() and now() as Math.random and Date.now.
export class DisplayIdentity {
  constructor({ session, browser, channel, random = Math.random, now = Date.now }) {
    this._session = session;
    this._channel = channel;
    this._random = random;
    this._now = now;
    this._instance = newDisplayId(random, now);
    this._since = now();
    this._changed = () => {};
    const own = read(session, ID_KEY);
    const shared = read(browser, ID_KEY);
    this.id = own || shared || newDisplayId(random, now);
    if (!write(session, ID_KEY, this.id)) {
      // Without storage the id lasts as long as the page, made anew at each load.
      this.id = "v-" + now();
    }
    if (!shared) {
      write(browser, ID_KEY, this.id);
    }
    // An id this page did not make may be another live page's.
    this._claimedAt = own || shared ? now() : null;
    if (channel !== null) {
      channel.onmessage = (event) => this._hear(event.data);
      if (this._claimedAt !== null) {
        channel.postMessage({ type: "claim", id: this.id, from: this._instance, since: this._since });
      }
    }
  }

  // callback(id) when the page had to take a new id.
  onChange(callback) {
    this._changed = callback;
  }

  // The name the hello carries: the address's, unless this tab's id was given it already; null
  // when there is none to give, and while the id may still be another page's (it would rename
  // that page's screen).
  helloName(name) {
    return name !== "" && this._settled() && read(this._session, NAMED_KEY) !== this.id + "\n" + name
      ? name
      : null;
  }

  nameSent(name) {
    write(this._session, NAMED_KEY, this.id + "\n" + name);
  }

  _settled() {
    return this._claimedAt === null || this._now() - this._claimedAt >= CLAIM_SETTLE_MS;
  }

  // Whether this page started before the one that sent the claim.
  _precedes(claim) {
    const since = typeof claim.since === "number" ? claim.since : Infinity;
    return this._since < since || (this._since === since && this._instance < claim.from);
  }

  _yield() {
    this.id = newDisplayId(this._random, this._now);
    this._claimedAt = null;
    write(this._session, ID_KEY, this.id);
    this._changed(this.id);
  }

  _hear(message) {
    if (message === null || typeof message !== "object" || message.id !== this.id) {
      return;
    }
    if (message.type === "claim" && message.from !== this._instance) {
      if (this._settled() || this._precedes(message)) {
        this._channel.postMessage({ type: "taken", id: this.id, to: message.from });
      } else {
        this._yield();
      }
    } else if (message.type === "taken" && message.to === this._instance) {
      this._yield();
    }
  }
}
