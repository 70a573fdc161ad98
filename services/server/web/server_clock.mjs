// The server's time as a page knows it. The page counts on its own monotonic clock plus an offset
// measured by exchanges of times, so a step of the device's own clock moves nothing. Every instant
// is passed in (`mono`: the page's performance.now()), so the rule runs without a browser.
import { numberOr } from "./values.mjs";

// Clock samples kept; the one with the shortest round trip gives the server's time.
export const CLOCK_SAMPLES = 8;
// A later estimate behind the time shown is reached by slowing the page's time by at most this
// share, so the digits never count back up; only a gap past STEP_BACK_MS (the server's own clock
// was set back) is taken at once.
export const SLEW_RATE = 0.05;
export const STEP_BACK_MS = 2000;
// Two samples further apart than their round trips allow, plus this, come from different clocks:
// the server's clock was set, or the page now talks to another server.
export const SAMPLE_TOLERANCE_MS = 20;

export class ServerClock {
  constructor() {
    // The server's clock less the monotonic clock: `offset` in use, `target` the best estimate it
    // moves to, `at` the monotonic instant `offset` was last moved.
    this.offset = null;
    this.target = null;
    this.at = 0;
    this.samples = [];
  }

  // The server's time at `mono`; `wall` (the device's own clock) until anything is known.
  now(mono, wall) {
    if (this.offset === null) {
      return wall;
    }
    this._slew(mono);
    return mono + this.offset;
  }

  // The sample with the shortest round trip, or null before any.
  best() {
    if (this.samples.length === 0) {
      return null;
    }
    return this.samples.reduce((best, sample) => (sample.roundTrip < best.roundTrip ? sample : best));
  }

  // The server's time of sending a state or a change: at its receipt the server's time is at least
  // that. Before any exchange of times it sets the clock (the delivery delay stays in it); after,
  // it only shows that the exchanges are out of date, when it is ahead of all they allow.
  addSendingTime(utcNow, mono) {
    const bound = utcNow - mono;
    const best = this.best();
    if (best === null) {
      this.target = null;
      this.offset = null;
      this._aim(bound, mono);
      return;
    }
    if (bound > best.offset + best.roundTrip / 2 + 1) {
      this.samples.length = 0;
      this._aim(bound, mono);
    }
  }

  // One exchange of times: t0 sent and t3 received by the page's monotonic clock, t1 and t2 the
  // server's. Samples that disagree with it beyond their round trips are dropped. False for an
  // exchange that cannot be one.
  addSample(data, t3) {
    const t0 = numberOr(data.t0, NaN);
    const t1 = numberOr(data.t1, NaN);
    const t2 = numberOr(data.t2, NaN);
    if (!Number.isFinite(t0 + t1 + t2) || t3 < t0 || t2 < t1) {
      return false;
    }
    const sample = { roundTrip: t3 - t0 - (t2 - t1), offset: (t1 - t0 + (t2 - t3)) / 2 };
    const samples = this.samples.filter((kept) =>
      Math.abs(kept.offset - sample.offset) <= (kept.roundTrip + sample.roundTrip) / 2 + SAMPLE_TOLERANCE_MS);
    samples.push(sample);
    this.samples = samples.slice(-CLOCK_SAMPLES);
    this._aim(this.best().offset, t3);
    return true;
  }

  // Moves the offset in use back towards a target behind it, at most SLEW_RATE of the time passed.
  _slew(mono) {
    const room = (mono - this.at) * SLEW_RATE;
    this.at = mono;
    const behind = this.offset - this.target;
    if (behind > 0) {
      this.offset -= Math.min(room, behind);
    }
  }

  // A target ahead is taken at once: the time only moves forward.
  _aim(target, mono) {
    if (this.offset !== null) {
      this._slew(mono);
    }
    this.target = target;
    this.at = mono;
    if (this.offset === null || target > this.offset || this.offset - target > STEP_BACK_MS) {
      this.offset = target;
    }
  }
}
