// The display protocol of /ws?view=lean: the whole view once (and after every resync), then only
// the members that changed, numbered one after the other. A page holds the merged view and nothing
// else; after a gap it asks for the whole view again.
import { isObject } from "./values.mjs";

// A message's text as an object, or null when it is not one.
export function parseMessage(text) {
  try {
    const message = JSON.parse(text);
    return isObject(message) ? message : null;
  } catch (error) {
    return null;
  }
}

export class ViewFeed {
  constructor() {
    this.view = null;
    // The number of the last change applied; null before the first whole view and after a gap.
    this.lastSeq = null;
  }

  // Takes a "state" or "changes" message. Gives {view, changed} when the view changed (changed:
  // the names of the members that did, or null for a whole view), {resync: true} when a change
  // was missed and the whole view must be asked for, and null for anything else.
  take(message) {
    if (!isObject(message) || !isObject(message.data)) {
      return null;
    }
    if (message.type === "state") {
      this.lastSeq = typeof message.seq === "number" ? message.seq : null;
      this.view = message.data;
      return { view: this.view, changed: null };
    }
    if (message.type !== "changes") {
      return null;
    }
    // Changes apply in their order only.
    if (this.view === null || this.lastSeq === null || message.seq !== this.lastSeq + 1) {
      this.lastSeq = null;
      return { resync: true };
    }
    this.lastSeq = message.seq;
    this.view = Object.assign({}, this.view, message.data);
    return { view: this.view, changed: Object.keys(message.data) };
  }
}

function flashOf(view) {
  return view !== null && isObject(view.message) && view.message.flash === true;
}

// Whether `next` starts a flash of the message: the view before had none. A flash stays on for a
// few changes while timecode arrives; restarting it with each would make it stutter.
export function flashRises(previous, next) {
  return flashOf(next) && !flashOf(previous);
}
