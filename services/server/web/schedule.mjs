// Where the show stands against its plan, for the stage manager's panel: the projected end and the
// difference against the planned start. Pure: instants and the local time's offset are passed in.
import { showTimeText } from "./countdown.mjs";
import { isObject, numberOr } from "./values.mjs";

export const HALF_DAY_MS = 43200000;
const DAY_MS = 2 * HALF_DAY_MS;

// The planned start, every duration and those after the current timer: a lean display gets them as
// members, the whole state carries the running order itself.
export function scheduleInputs(state) {
  if (typeof state.after_ms === "number") {
    return { planned: state.planned_start, total: numberOr(state.total_ms, 0), after: state.after_ms };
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
