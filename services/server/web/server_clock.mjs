// The server's time as a page knows it. The page counts on its own monotonic clock plus an offset
// measured by exchanges of times, so a step of the device's own clock moves nothing. Every instant
// is passed in (`mono`: the page's performance.now()), so the rule runs without a browser.
import { numberOr } from "./values.mjs";

// Clock samples kept: those whose bound on the server's time is the tightest now. The best of them
// gives the server's time.
export const CLOCK_SAMPLES = 8;
// How far the server's clock and the page's monotonic clock may drift apart, as a share of the time
// passed (a clock kept by NTP is slewed by at most 500 ppm): a sample's bound widens by this much
// as it ages, so fresh samples take over from old ones of the same round trip.
export const DRIFT_RATE = 5e-4;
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

  // How far the server's time given by a sample may be off at `mono`: half its round trip (the
  // server received and answered somewhere within it), widened by the drift since it came.
  uncertainty(sample, mono) {
    return sample.roundTrip / 2 + Math.abs(mono - sample.at) * DRIFT_RATE;
  }

  // The sample with the tightest bound at `mono` (by default when the last one came), or null
  // before any.
  best(mono = this.lastSampleAt()) {
    if (this.samples.length === 0) {
      return null;
    }
    return this.samples.reduce((best, sample) =>
      (this.uncertainty(sample, mono) < this.uncertainty(best, mono) ? sample : best));
  }

  lastSampleAt() {
    return this.samples.reduce((last, sample) => Math.max(last, sample.at), -Infinity);
  }

  // The server's time of sending a state or a change: at its receipt the server's time is at least
  // that. Before any exchange of times it sets the clock (the delivery delay stays in it); after,
  // it only shows that the exchanges are out of date, when it is ahead of all they allow.
  addSendingTime(utcNow, mono) {
    const bound = utcNow - mono;
    const best = this.best(mono);
    if (best === null) {
      this.target = null;
      this.offset = null;
      this._aim(bound, mono);
      return;
    }
    if (bound > best.offset + this.uncertainty(best, mono) + 1) {
      this.samples.length = 0;
      this._aim(bound, mono);
    }
  }

  // One exchange of times: t0 sent and t3 received by the page's monotonic clock, t1 and t2 the
  // server's. False for an exchange that cannot be one.
  //
  // An exchange held up on the way (a server that stalled, then answered everything it had been
  // sent at once) has a long round trip: its bound is loose, so it neither becomes the best nor
  // pushes out the tight samples, and the clock does not move. Samples whose bounds cannot both
  // hold come from different clocks (the server's was set, or the page talks to another server):
  // the older ones go.
  addSample(data, t3) {
    const t0 = numberOr(data.t0, NaN);
    const t1 = numberOr(data.t1, NaN);
    const t2 = numberOr(data.t2, NaN);
    if (!Number.isFinite(t0 + t1 + t2 + t3) || t3 < t0 || t2 < t1) {
      return false;
    }
    const sample = { roundTrip: t3 - t0 - (t2 - t1), offset: (t1 - t0 + (t2 - t3)) / 2, at: t3 };
    const agrees = (kept) => Math.abs(kept.offset - sample.offset) <=
      this.uncertainty(kept, t3) + this.uncertainty(sample, t3) + SAMPLE_TOLERANCE_MS;
    const samples = this.samples.filter(agrees);
    samples.push(sample);
    samples.sort((a, b) => this.uncertainty(a, t3) - this.uncertainty(b, t3));
    this.samples = samples.slice(0, CLOCK_SAMPLES);
    this._aim(this.best(t3).offset, t3);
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
