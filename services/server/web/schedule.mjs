// Where the show stands against its plan, for the stage manager's panel: the time of day, the
// projected end and the difference against the planned start. Pure: instants and the local time's
// offset are passed in. The show's clock is the server's and so is its time zone: a device set to
// another zone, or whose clock is wrong, still reads the show's times.
import { showTimeText } from "./countdown.mjs";
import { isObject, numberOr, pad2 } from "./values.mjs";

export const HALF_DAY_MS = 43200000;
const DAY_MS = 2 * HALF_DAY_MS;

// The planned start, every duration and those after the current timer: a lean display gets them as
// members, the whole state carries the running order itself. The members count only together: a
// whole state merged with a later change of the current timer holds "after_ms" without
// "total_ms", and a total taken for zero would put the plan a whole show late.
export function scheduleInputs(state) {
  if (typeof state.after_ms === "number" && typeof state.total_ms === "number") {
    return { planned: state.planned_start, total: state.total_ms, after: state.after_ms };
  }
  const timers = Array.isArray(state.timers) ? state.timers : [];
  let total = 0;
  let after = 0;
  let passed = false;
  for (const item of timers) {
    const duration = isObject(item) ? Math.max(0, numberOr(item.duration_ms, 0)) : 0;
    total += duration;
    if (passed) {
      after += duration;
    } else if (isObject(item) && item.id === state.current_id) {
      passed = true;
    }
  }
  return { planned: state.planned_start, total, after: passed ? after : total };
}

// "HH:MM" from 00:00 to 23:59 as minutes after midnight; anything else is null.
export function parseTimeOfDay(text) {
  const match = /^([01][0-9]|2[0-3]):([0-5][0-9])$/.exec(typeof text === "string" ? text : "");
  return match === null ? null : Number(match[1]) * 60 + Number(match[2]);
}

// The projected end less the planned end, the plan taken on the day that puts it nearest (never
// more than twelve hours late or early): late above zero. utcOffsetMs: local time less UTC.
// Null without a readable planned start.
export function lateByMs(plannedText, projectedEnd, total, utcOffsetMs) {
  const planned = parseTimeOfDay(plannedText);
  if (planned === null) {
    return null;
  }
  const wouldStart = projectedEnd + utcOffsetMs - total;
  const intoDay = ((wouldStart % DAY_MS) + DAY_MS) % DAY_MS;
  let plannedStart = wouldStart - intoDay + planned * 60000;
  if (plannedStart - wouldStart > HALF_DAY_MS) {
    plannedStart -= DAY_MS;
  } else if (wouldStart - plannedStart >= HALF_DAY_MS) {
    plannedStart += DAY_MS;
  }
  return wouldStart - plannedStart;
}

// "À l'heure" under a second either way, else "En retard de M:SS" / "En avance de M:SS", with the
// class that colours it.
export function planText(late) {
  if (Math.abs(late) < 1000) {
    return { text: "À l'heure", className: "early" };
  }
  return { text: (late > 0 ? "En retard de " : "En avance de ") + showTimeText(Math.abs(late)),
    className: late > 0 ? "late" : "early" };
}

// The show's offset from UTC at an instant (local less UTC): the server's, which its view carries,
// else the device's own (`deviceOffsetOf`), for a server that does not send it.
export function showUtcOffsetOf(state, deviceOffsetOf) {
  if (state !== null && typeof state.utc_offset_ms === "number" && Number.isFinite(state.utc_offset_ms)) {
    const offset = state.utc_offset_ms;
    return () => offset;
  }
  return deviceOffsetOf;
}

// "14:05:32" (withSeconds) or "14:05" of an instant at that offset from UTC, seconds cut.
export function timeOfDayText(instant, utcOffsetMs, withSeconds = true) {
  const intoDay = (((Math.floor((instant + utcOffsetMs) / 1000)) % 86400) + 86400) % 86400;
  const text = pad2(Math.floor(intoDay / 3600)) + ":" + pad2(Math.floor(intoDay / 60) % 60);
  return withSeconds ? text + ":" + pad2(intoDay % 60) : text;
}

// What the panel shows besides the time of day: the projected end (an instant, null when there is
// nothing to project) and the plan's text and class (empty without a plan).
export function scheduleView(state, hasTimer, remaining, now, utcOffsetOf) {
  const inputs = scheduleInputs(state);
  if (!(inputs.total > 0 || hasTimer)) {
    return { projectedEnd: null, plan: "", planClass: "" };
  }
  const projectedEnd = now + (hasTimer ? remaining : 0) + inputs.after;
  const late = lateByMs(inputs.planned, projectedEnd, inputs.total, utcOffsetOf(projectedEnd - inputs.total));
  if (late === null) {
    return { projectedEnd, plan: "", planClass: "" };
  }
  const plan = planText(late);
  return { projectedEnd, plan: plan.text, planClass: plan.className };
}

// The panel's texts at `now`, the server's time: the time of day, "Fin prévue HH:MM", the plan and
// its class, in the show's time zone. `state` may be null (nothing received yet): the time alone.
export function schedulePanel(state, hasTimer, remaining, now, deviceOffsetOf) {
  const utcOffsetOf = showUtcOffsetOf(state, deviceOffsetOf);
  const panel = { time: timeOfDayText(now, utcOffsetOf(now)), end: "", plan: "", planClass: "" };
  if (state === null) {
    return panel;
  }
  const figures = scheduleView(state, hasTimer, remaining, now, utcOffsetOf);
  if (figures.projectedEnd !== null) {
    panel.end = "Fin prévue " + timeOfDayText(figures.projectedEnd, utcOffsetOf(figures.projectedEnd), false);
  }
  panel.plan = figures.plan;
  panel.planClass = figures.planClass;
  return panel;
}
