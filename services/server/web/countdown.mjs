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

const END_ACTIONS = ["stop", "overtime", "select_next", "start_next", "hide"];

export function kindOf(timer) {
  return isObject(timer) && ["until", "countup", "clock", "none"].includes(timer.kind) ? timer.kind : "countdown";
}

// Whether the timer has a zero to reach: a countdown, an until, a chronometer with a target.
export function reachesZero(timer) {
  const kind = kindOf(timer);
  return kind === "countdown" || kind === "until" || (kind === "countup" && numberOr(timer.duration_ms, 0) > 0);
}

// What the timer does at zero: its own choice, else the show's default (automatic advance starts
// the next timer, "Dépassement" counts on); null: it stands at 00:00.
export function endActionOf(state, timer) {
  if (isObject(timer) && END_ACTIONS.includes(timer.end_action)) {
    return timer.end_action;
  }
  if (state.auto_advance === true) {
    return "start_next";
  }
  return state.overtime === true ? "overtime" : null;
}

// Past zero the current timer counts on as "+MM:SS" when its end action says so; a chronometer
// without a target counts nothing else. Without a timer, the show's default.
export function countsOvertime(state, timer = findTimer(state)) {
  if (!isObject(timer)) {
    return state.overtime === true && state.auto_advance !== true;
  }
  if (kindOf(timer) === "countup" && numberOr(timer.duration_ms, 0) <= 0) {
    return true;
  }
  return reachesZero(timer) && endActionOf(state, timer) === "overtime";
}

// 0 when the timer does not count overtime.
export function overtimeMs(state, now, timer = findTimer(state)) {
  return countsOvertime(state, timer) ? liveOvertimeMs(startedTransport(state), now) : 0;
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

// The show's offset from UTC (the server's time zone), else the device's.
function utcOffsetOf(state, now) {
  return typeof state.utc_offset_ms === "number" ? state.utc_offset_ms : -new Date(now).getTimezoneOffset() * 60000;
}

function timeOfDayText(now, offset) {
  const seconds = Math.floor(((((now + offset) % 86400000) + 86400000) % 86400000) / 1000);
  return pad2(Math.floor(seconds / 3600)) + ":" + pad2(Math.floor(seconds / 60) % 60) + ":" + pad2(seconds % 60);
}

// What the big digits show at `now`, by the timer's kind (the window's rule, on the rows of
// tests/cases/timer_faces.json): digits, their colour band, whether they are hidden (a title card,
// or a timer at zero whose end action hides them) and the end text shown instead, and whether the
// timer counts past zero.
export function timerFace(state, timer, now) {
  const face = { digits: "", band: "normal", hidden: false, end_text: "", overtime: false };
  const kind = kindOf(timer);
  if (kind === "none") {
    return { ...face, hidden: true };
  }
  if (kind === "clock") {
    return { ...face, digits: timeOfDayText(now, utcOffsetOf(state, now)) };
  }
  const remaining = remainingMs(state, now);
  const overtime = overtimeMs(state, now, timer);
  if (reachesZero(timer) && remaining <= 0 && endActionOf(state, timer) === "hide") {
    return { ...face, hidden: true, end_text: typeof timer.end_text === "string" ? timer.end_text : "" };
  }
  const duration = numberOr(timer.duration_ms, 0);
  if (kind === "countup") {
    const past = duration > 0 && overtime > 0;
    const band = duration <= 0 ? "normal" : past ? "danger" : countdownColours(remaining, timer).digits;
    return { ...face, digits: countdownText(Math.max(0, duration - remaining) + overtime), band, overtime: past };
  }
  if (overtime > 0) {
    return { ...face, digits: overtimeText(overtime), band: "danger", overtime: true };
  }
  return { ...face, digits: countdownText(remaining), band: countdownColours(remaining, timer).digits };
}

// What the countdown shows at `now`: digits, the digits' and the bar's colours (null: left as
// they are), the bar's width, and, when the digits are hidden, the end text shown in their place.
export function countdownView(state, timer, now) {
  if (timer === null) {
    return { digits: "--:--", digitsColour: null, fillColour: null, width: "0%" };
  }
  const face = timerFace(state, timer, now);
  if (face.hidden) {
    return { digits: "", digitsColour: "normal", fillColour: "", width: "0%", endText: face.end_text };
  }
  if (face.overtime || face.band === "danger") {
    const remaining = remainingMs(state, now);
    const width = face.overtime ? "100%" : progressWidth(remaining, timer);
    return { digits: face.digits, digitsColour: "danger", fillColour: "danger", width };
  }
  const kind = kindOf(timer);
  if (kind === "clock" || (kind === "countup" && numberOr(timer.duration_ms, 0) <= 0)) {
    return { digits: face.digits, digitsColour: "normal", fillColour: "", width: "0%" };
  }
  const remaining = remainingMs(state, now);
  const colours = countdownColours(remaining, timer);
  return { digits: face.digits, digitsColour: colours.digits, fillColour: colours.fill,
    width: progressWidth(remaining, timer) };
}

// How long until a running countdown shows its next whole second (past zero, "+00:00" from the
// first millisecond, then each whole second); null when nothing will change by itself.
export function msUntilNextFlip(state, timer, now) {
  if (timer === null) {
    return null;
  }
  const kind = kindOf(timer);
  if (kind === "clock") {
    return 1000 - (((now % 1000) + 1000) % 1000);
  }
  if (kind === "none" || transportOf(state).running !== true) {
    return null;
  }
  const remaining = remainingMs(state, now);
  if (remaining > 0) {
    if (kind === "countup") {
      return 1000 - ((numberOr(timer.duration_ms, 0) - remaining) % 1000);
    }
    return remaining - Math.floor(remaining / 1000) * 1000;
  }
  if (!countsOvertime(state, timer)) {
    return null;
  }
  const overtime = overtimeMs(state, now, timer);
  if (overtime <= 0) {
    return 1;
  }
  const counted = overtime + (kind === "countup" ? Math.max(0, numberOr(timer.duration_ms, 0)) : 0);
  return 1000 - (counted % 1000);
}
