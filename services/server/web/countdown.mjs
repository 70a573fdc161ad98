// The countdown of the current timer: time left and overtime at an instant, their texts, colours
// and progress, and when they next change. Pure: the instant is passed in.
import { isObject, numberOr, pad2 } from "./values.mjs";

// The current timer of a display's state: the lean view carries it whole ("current"); the whole
// state only names it among the running order.
export function findTimer(state) {
  if (Object.prototype.hasOwnProperty.call(state, "current")) {
    return isObject(state.current) ? state.current : null;
  }
  if (!Array.isArray(state.timers)) {
    return null;
  }
  for (const timer of state.timers) {
    if (isObject(timer) && timer.id === state.current_id) {
      return timer;
    }
  }
  return null;
}

export function transportOf(state) {
  return isObject(state.transport) ? state.transport : {};
}

// Time left at `now` of a transport's JSON form: its time left less the time since its start
// while it runs, never below 0.
export function liveRemainingMs(transport, now) {
  const remaining = numberOr(transport.remaining_ms, 0);
  if (transport.running !== true || typeof transport.started_at !== "number") {
    return Math.max(0, remaining);
  }
  return Math.max(0, remaining - (now - transport.started_at));
}

// Time counted past zero at `now`: what the transport had counted, plus, while it runs, the time
// since it reached zero.
export function liveOvertimeMs(transport, now) {
  let overtime = numberOr(transport.overtime_ms, 0);
  if (transport.running === true && typeof transport.started_at === "number") {
    overtime += Math.max(0, now - transport.started_at - numberOr(transport.remaining_ms, 0));
  }
  return Math.max(0, overtime);
}

// A running transport sent without its start instant started when the state was sent.
function startedTransport(state) {
  const transport = transportOf(state);
  if (transport.running === true && typeof transport.started_at !== "number" && typeof state.utc_now === "number") {
    return { ...transport, started_at: state.utc_now };
  }
  return transport;
}

export function remainingMs(state, now) {
  return liveRemainingMs(startedTransport(state), now);
}

// Past zero a show counts on as "+MM:SS", unless automatic advance starts the next timer instead.
export function countsOvertime(state) {
  return state.overtime === true && state.auto_advance !== true;
}

// 0 when the show does not count overtime.
export function overtimeMs(state, now) {
  return countsOvertime(state) ? liveOvertimeMs(startedTransport(state), now) : 0;
}

// Seconds cut, at least two minute digits: "05:00", "125:00"; a negative time reads as zero.
export function countdownText(ms) {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return pad2(Math.floor(seconds / 60)) + ":" + pad2(seconds % 60);
}

export function overtimeText(ms) {
  return "+" + countdownText(ms);
}

// "M:SS" below an hour, "H:MM:SS" from an hour, seconds cut.
export function showTimeText(ms) {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  const hours = Math.floor(seconds / 3600);
  if (hours > 0) {
    return hours + ":" + pad2(Math.floor(seconds / 60) % 60) + ":" + pad2(seconds % 60);
  }
  return Math.floor(seconds / 60) + ":" + pad2(seconds % 60);
}

// The colour band of the digits (thresholds inclusive) and of the progress bar.
export function countdownColours(remaining, timer) {
  if (remaining === 0) {
    return { digits: "finished", fill: "" };
  }
  if (remaining <= numberOr(timer.warn_red_ms, 0)) {
    return { digits: "danger", fill: "danger" };
  }
  if (remaining <= numberOr(timer.warn_yellow_ms, 0)) {
    return { digits: "warning", fill: "warning" };
  }
  return { digits: "normal", fill: "" };
}

// The progress bar's width as a text; a tenth of a percent is under a pixel of the widest bar.
export function progressWidth(remaining, timer) {
  const duration = numberOr(timer.duration_ms, 0);
  const progress = duration > 0 ? ((duration - remaining) / duration) * 100 : remaining === 0 ? 100 : 0;
  return Math.round(Math.min(100, Math.max(0, progress)) * 10) / 10 + "%";
}

// What the countdown shows at `now`: digits, the digits' and the bar's colours (null: left as
// they are) and the bar's width.
export function countdownView(state, timer, now) {
  if (timer === null) {
    return { digits: "--:--", digitsColour: null, fillColour: null, width: "0%" };
  }
  const overtime = overtimeMs(state, now);
  if (overtime > 0) {
    return { digits: overtimeText(overtime), digitsColour: "danger", fillColour: "danger", width: "100%" };
  }
  const remaining = remainingMs(state, now);
  const colours = countdownColours(remaining, timer);
  return { digits: countdownText(remaining), digitsColour: colours.digits, fillColour: colours.fill,
    width: progressWidth(remaining, timer) };
}

// How long until a running countdown shows its next whole second (past zero, "+00:00" from the
// first millisecond, then each whole second); null when nothing will change by itself.
export function msUntilNextFlip(state, timer, now) {
  if (timer === null || transportOf(state).running !== true) {
    return null;
  }
  const remaining = remainingMs(state, now);
  if (remaining > 0) {
    return remaining - Math.floor(remaining / 1000) * 1000;
  }
  if (!countsOvertime(state)) {
    return null;
  }
  const overtime = overtimeMs(state, now);
  return overtime <= 0 ? 1 : 1000 - (overtime % 1000);
}
