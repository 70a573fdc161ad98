// What the buttons show of the show at an instant: the variables' values and the facts the
// feedbacks read. Pure: the view (as the show's displays hold it), the running order and the
// server's time are passed in. The countdown, the schedule and the texts are the display page's own
// rules, imported from it, so a button and a screen never disagree.
import {
  countdownText,
  countdownView,
  findTimer,
  msUntilNextFlip,
  overtimeMs,
  remainingMs,
  showTimeText,
  transportOf,
} from "../../../services/server/web/countdown.mjs";
import { nextUp } from "../../../services/server/web/next_up.mjs";
import {
  lateByMs,
  scheduleInputs,
  scheduleView,
  showUtcOffsetOf,
  timeOfDayText,
} from "../../../services/server/web/schedule.mjs";
import { isObject, numberOr, pad2 } from "../../../services/server/web/values.mjs";

export const VARIABLES = [
  { variableId: "time_left", name: "Temps restant (mm:ss, +mm:ss en dépassement)" },
  { variableId: "time_left_hms", name: "Temps restant (hh:mm:ss, -hh:mm:ss en dépassement)" },
  { variableId: "time_left_s", name: "Temps restant en secondes" },
  { variableId: "time_left_signed_s", name: "Temps restant en secondes, négatif en dépassement" },
  { variableId: "elapsed", name: "Temps écoulé (mm:ss)" },
  { variableId: "elapsed_s", name: "Temps écoulé en secondes" },
  { variableId: "playback", name: "Lecture (running, paused, stopped)" },
  { variableId: "phase", name: "Phase (normal, warning, danger, overtime)" },
  { variableId: "current_title", name: "Timer courant : titre" },
  { variableId: "current_speaker", name: "Timer courant : intervenant" },
  { variableId: "current_duration", name: "Timer courant : durée" },
  { variableId: "current_position", name: "Timer courant : position" },
  { variableId: "current_id", name: "Timer courant : identifiant" },
  { variableId: "next_title", name: "Timer suivant : titre" },
  { variableId: "next_speaker", name: "Timer suivant : intervenant" },
  { variableId: "next_duration", name: "Timer suivant : durée" },
  { variableId: "next_position", name: "Timer suivant : position" },
  { variableId: "timer_count", name: "Nombre de timers" },
  { variableId: "projected_end", name: "Fin prévue (HH:MM)" },
  { variableId: "planned_end", name: "Fin au programme (HH:MM)" },
  { variableId: "plan", name: "Avance ou retard (texte)" },
  { variableId: "late_s", name: "Retard en secondes (négatif : avance)" },
  { variableId: "message_text", name: "Message : texte" },
  { variableId: "message_color", name: "Message : couleur (green, orange, red)" },
  { variableId: "message_visible", name: "Message affiché (true, false)" },
  { variableId: "time_of_day", name: "Heure du serveur (HH:MM:SS)" },
];

// "01:02:03" of a time, seconds cut.
function hmsText(ms) {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return pad2(Math.floor(seconds / 3600)) + ":" + pad2(Math.floor(seconds / 60) % 60) + ":" + pad2(seconds % 60);
}

function text(value) {
  return typeof value === "string" ? value : value === undefined || value === null ? "" : String(value);
}

// The position from 1 of a timer in the running order, or "" when it is not there.
function positionOf(timers, id) {
  if (!Array.isArray(timers) || typeof id !== "string") {
    return "";
  }
  const index = timers.findIndex((timer) => isObject(timer) && timer.id === id);
  return index < 0 ? "" : index + 1;
}

// running: counting; paused: stopped part way through (or past zero); stopped: at its start, or
// no timer.
export function playbackOf(view, timer, now) {
  if (timer === null) {
    return "stopped";
  }
  if (transportOf(view).running === true) {
    return "running";
  }
  const started = remainingMs(view, now) !== numberOr(timer.duration_ms, 0) || overtimeMs(view, now) > 0;
  return started ? "paused" : "stopped";
}

// The colour band the displays give the digits: normal, warning, danger (zero reached too) and
// overtime; "" without a timer.
export function phaseOf(view, timer, now) {
  if (timer === null) {
    return "";
  }
  const shown = countdownView(view, timer, now);
  if (shown.digits.startsWith("+")) {
    return "overtime";
  }
  return shown.digitsColour === "finished" ? "danger" : shown.digitsColour;
}

const deviceUtcOffsetOf = (instant) => -new Date(instant).getTimezoneOffset() * 60000;

// Every variable's value and the feedbacks' facts at `now`, the server's time. `view` may be null
// (nothing received yet); `timers` is the running order, or null while it is not known.
export function showValues(view, timers, now) {
  const utcOffsetOf = showUtcOffsetOf(view, deviceUtcOffsetOf);
  const values = Object.fromEntries(VARIABLES.map((variable) => [variable.variableId, ""]));
  values.time_of_day = timeOfDayText(now, utcOffsetOf(now));
  values.timer_count = Array.isArray(timers) ? timers.length : "";
  const facts = { playback: "stopped", phase: "", message: null, blackout: false, autoAdvance: false,
    overtime: false, currentId: null, currentPosition: null };
  if (view === null) {
    return { values, facts };
  }
  const timer = findTimer(view);
  const message = isObject(view.message) ? view.message : {};
  const shownMessage = message.visible === true;
  values.message_text = text(message.text);
  values.message_color = text(message.color);
  values.message_visible = shownMessage ? "true" : "false";
  facts.message = shownMessage ? text(message.color) : null;
  facts.blackout = view.blackout === true;
  facts.autoAdvance = view.auto_advance === true;
  facts.overtime = view.overtime === true;
  facts.playback = playbackOf(view, timer, now);
  facts.phase = phaseOf(view, timer, now);
  values.playback = facts.playback;
  values.phase = facts.phase;

  const remaining = timer === null ? 0 : remainingMs(view, now);
  if (timer !== null) {
    const overtime = overtimeMs(view, now);
    const duration = Math.max(0, numberOr(timer.duration_ms, 0));
    const elapsed = Math.max(0, duration - remaining) + overtime;
    values.time_left = countdownView(view, timer, now).digits;
    values.time_left_hms = overtime > 0 ? "-" + hmsText(overtime) : hmsText(remaining);
    values.time_left_s = Math.floor(remaining / 1000);
    values.time_left_signed_s = overtime > 0 ? -Math.floor(overtime / 1000) : Math.floor(remaining / 1000);
    values.elapsed = countdownText(elapsed);
    values.elapsed_s = Math.floor(elapsed / 1000);
    values.current_title = text(timer.title);
    values.current_speaker = text(timer.speaker);
    values.current_duration = showTimeText(duration);
    values.current_id = text(timer.id);
    facts.currentId = typeof timer.id === "string" ? timer.id : null;
    const position = positionOf(timers, timer.id);
    values.current_position = position;
    facts.currentPosition = position === "" ? null : position;
    const up = nextUp(view);
    if (up !== null) {
      values.next_title = up.title;
      values.next_speaker = up.speaker;
      values.next_duration = up.duration;
      values.next_position = position === "" ? "" : position + 1;
    }
  }

  const figures = scheduleView(view, timer !== null, remaining, now, utcOffsetOf);
  if (figures.projectedEnd !== null) {
    values.projected_end = timeOfDayText(figures.projectedEnd, utcOffsetOf(figures.projectedEnd), false);
    const inputs = scheduleInputs(view);
    const late = lateByMs(inputs.planned, figures.projectedEnd, inputs.total,
      utcOffsetOf(figures.projectedEnd - inputs.total));
    if (late !== null) {
      const plannedEnd = figures.projectedEnd - late;
      values.planned_end = timeOfDayText(plannedEnd, utcOffsetOf(plannedEnd), false);
      values.plan = figures.plan;
      values.late_s = Math.trunc(late / 1000);
    }
  }
  return { values, facts };
}

// How long until a value shown changes by itself: the countdown's next flip, or the next whole
// second of the time of day, whichever comes first.
export function msUntilNextChange(view, now) {
  const clockSecond = 1000 - (((now % 1000) + 1000) % 1000);
  if (view === null) {
    return clockSecond;
  }
  const flip = msUntilNextFlip(view, findTimer(view), now);
  return flip === null ? clockSecond : Math.min(flip, clockSecond);
}
